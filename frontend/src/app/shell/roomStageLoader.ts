// The room's code (the 3D engine among it) is fetched and compiled while the picker shows, so that "Open
// world" waits for the world, not for the scripts; and the page's graphics driver is loaded then too.

import { useEffect } from "react";

export const loadRoomStage = () => import("../RoomStage");

let roomPreload: Promise<unknown> | null = null;

/** The page's first WebGL context loads and sets up the graphics driver (with Mesa's software renderer
 *  about 30 ms of the page's thread), which the room's canvas would otherwise pay for after the click. A
 *  context made and let go at once does that; the room makes its own. */
function loadGraphicsDriver(): void {
  try {
    const context = document.createElement("canvas").getContext("webgl2");
    context?.getExtension("WEBGL_lose_context")?.loseContext();
  } catch {
    // No WebGL here: the room says so itself when it opens.
  }
}

/** Starts loading the room's code once the page is idle; once per page. */
function preloadRoomWhenIdle(): void {
  if (roomPreload) return;
  roomPreload = new Promise((resolve) => {
    const start = () => {
      loadGraphicsDriver();
      resolve(loadRoomStage().catch(() => undefined));
    };
    if (typeof requestIdleCallback === "function") requestIdleCallback(start, { timeout: 1000 });
    else setTimeout(start, 200);
  });
}

/** While the world picker shows, the room's code loads behind it. */
export function usePreloadRoomWhilePicking(pickerShown: boolean): void {
  useEffect(() => {
    if (pickerShown) preloadRoomWhenIdle();
  }, [pickerShown]);
}
