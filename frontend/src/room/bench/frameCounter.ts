// The frames the page drew, read by measure.mjs as `window.__roomBench.count`: the room canvas's own count
// of drawn frames where it keeps one (the room draws on demand, so animation frames may pass undrawn), else
// every animation frame (the baseline page draws on each).

import { SCENE_ELEMENT_ID } from "../RoomScene";

export function exposeFrameCounter(): void {
  let ticks = 0;
  const tick = () => {
    ticks += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const frames = {
    get count(): number {
      const canvas = document.getElementById(SCENE_ELEMENT_ID) as (HTMLElement & { drawnFrames?: number }) | null;
      return canvas?.drawnFrames ?? ticks;
    },
  };
  (window as unknown as { __roomBench: typeof frames }).__roomBench = frames;
}
