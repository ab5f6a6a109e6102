// The room's code (the 3D engine among it) is fetched and compiled while the picker shows, so that "Open
// world" waits for the world, not for the scripts; and the room's renderer is made then too, which loads the
// page's graphics driver and warms the context the room will draw in.

import { useEffect } from "react";

import { whenIdle } from "../../client/whenIdle";

export const loadRoomStage = () => import("../RoomStage");

let roomPreload: Promise<unknown> | null = null;

/** Starts loading the room's code once the page is idle; once per page. */
function preloadRoomWhenIdle(): void {
  if (roomPreload) return;
  roomPreload = new Promise((resolve) => {
    whenIdle(() =>
      resolve(
        loadRoomStage()
          // The room's renderer and context too (the page's first context also loads the graphics driver).
          .then((stage) => whenIdle(stage.prepareRoomRenderer))
          .catch(() => undefined),
      ),
    );
  });
}

/** While the world picker shows, the room's code loads behind it. */
export function usePreloadRoomWhilePicking(pickerShown: boolean): void {
  useEffect(() => {
    if (pickerShown) preloadRoomWhenIdle();
  }, [pickerShown]);
}
