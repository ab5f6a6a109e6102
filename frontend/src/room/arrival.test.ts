import { describe, expect, it } from "vitest";

import { arrivalPose } from "./arrival";

const blocked = (cells: [number, number][]) => {
  const set = new Set(cells.map(([x, z]) => `${x},${z}`));
  return (x: number, z: number) => !set.has(`${x},${z}`);
};

describe("arrivalPose", () => {
  it.each([
    ["a walkable wish is taken as it is", { x: 2.5, z: -1, yaw: 1 }, blocked([]), { x: 2.5, z: -1, yaw: 1 }],
    [
      "a blocked wish moves to the first ring cell, walked column by column from the smallest offset",
      { x: 0, z: 0, yaw: 2 },
      blocked([
        [0, 0],
        [-1, -1],
        [-1, 0],
      ]),
      { x: -1, z: 1, yaw: 2 },
    ],
    [
      "the inner cells of a ring are never tried again",
      { x: 0, z: 0, yaw: 0 },
      (x: number, z: number) => Math.abs(x) >= 2 || Math.abs(z) >= 2,
      { x: -2, z: -2, yaw: 0 },
    ],
  ])("%s", (_name, wished, walkable, expected) => {
    expect(arrivalPose(wished, 20, 20, walkable)).toEqual(expected);
  });

  it("without a wish starts at x 0 and z = min(10, depth / 2 - 1)", () => {
    const tried: string[] = [];
    const walkable = (x: number, z: number) => (tried.push(`${x},${z}`), true);
    expect(arrivalPose(null, 40, 30, walkable)).toEqual({ x: 0, z: 10, yaw: 0 });
    expect(arrivalPose(null, 40, 12, walkable)).toEqual({ x: 0, z: 5, yaw: 0 });
  });

  it("gives the centre when no place within the rings is walkable", () => {
    const tried: number[] = [];
    const result = arrivalPose({ x: 3, z: 3, yaw: 1 }, 6, 4, (x) => (tried.push(x), false));
    expect(result).toEqual({ x: 0, z: 0, yaw: 0 });
    // Rings up to ceil(max(6, 4) / 2) = 3: 1 + 8 + 16 + 24 candidates.
    expect(tried).toHaveLength(49);
  });
});
