// The room's code (the 3D engine among it) is fetched and compiled while the picker shows, so that "Open
// world" waits for the world, not for the scripts.

import { useEffect } from "react";

export const loadRoomStage = () => import("../RoomStage");

let roomPreload: Promise<unknown> | null = null;

/** Starts loading the room's code once the page is idle; once per page. */
function preloadRoomWhenIdle(): void {
  if (roomPreload) return;
  roomPreload = new Promise((resolve) => {
    const start = () => resolve(loadRoomStage().catch(() => undefined));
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
