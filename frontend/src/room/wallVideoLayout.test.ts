import { describe, expect, it } from "vitest";

import { projectedInView, videoPlaneSize } from "./wallVideoLayout";

describe("the wall video plane", () => {
  it.each([
    ["16:9 in a wide poster", 4, 1.8, "16_9", null, { width: 3.2, height: 1.8 }],
    ["16:9 in a tall poster", 1.6, 2.2, "16_9", null, { width: 1.6, height: 0.9 }],
    ["4:3", 4, 1.5, "4_3", null, { width: 2, height: 1.5 }],
    ["21:9", 2.1, 3, "21_9", null, { width: 2.1, height: 0.9 }],
    ["the source size", 4, 2, "source", { width: 1000, height: 1000 }, { width: 2, height: 2 }],
    ["the source before its size is known", 3.2, 3, "source", null, { width: 3.2, height: 1.8 }],
    ["missing settings", 3.2, 3, undefined, null, { width: 3.2, height: 1.8 }],
  ])("%s", (_, width, height, aspect, size, expected) => {
    const plane = videoPlaneSize(width, height, aspect, size);
    expect(plane.width).toBeCloseTo(expected.width);
    expect(plane.height).toBeCloseTo(expected.height);
  });

  it.each([
    [{ x: 0, y: 0, z: 0.5 }, true],
    [{ x: 1.05, y: -1.05, z: 1 }, true],
    [{ x: 1.06, y: 0, z: 0.5 }, false],
    [{ x: 0, y: 0, z: 1.2 }, false],
    [{ x: Number.NaN, y: 0, z: 0 }, false],
  ])("%o in view: %s", (point, inView) => {
    expect(projectedInView(point)).toBe(inView);
  });
});
