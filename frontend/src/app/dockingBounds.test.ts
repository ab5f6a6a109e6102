import { describe, expect, it } from "vitest";

import { dockingBounds } from "./dockingBounds";

describe("docking bounds below the portal bar", () => {
  it.each([
    [1280, 800, 64, { x: 256, y: 216, width: 768, height: 432 }],
    [1920, 1080, 64, { x: 400, y: 257, width: 1120, height: 630 }],
    [800, 600, 60, { x: 160, y: 195, width: 480, height: 270 }],
    [720, 480, 40, { x: 144, y: 139, width: 432, height: 243 }],
  ])("a %d × %d window with the bar ending at %d", (w, h, bar, bounds) => {
    expect(dockingBounds(w, h, bar)).toEqual(bounds);
  });

  it.each([
    [560, 480, 40],
    [1280, 400, 200],
    [1280, 800, 800],
    [0, 800, 64],
    [Number.NaN, 800, 64],
  ])("a %d × %d window with the bar at %d has no docking area", (w, h, bar) => {
    expect(dockingBounds(w, h, bar)).toBeNull();
  });
});
