import { describe, expect, it } from "vitest";

import { doorWalkOffsets, doorWalkTarget, playerSideOfDoor } from "./doorWalk";

describe("door-walk offsets", () => {
  it.each([
    [0, 1, [0]],
    [0.3, 1, [0.1, 0]],
    [0, 2, [0, 0.25, -0.25, 0.5, -0.5]],
    [-2, 2, [-0.6, -0.5, -0.25, 0, 0.25, 0.5]],
    [0.4, 2, [0.4, 0.5, 0.25, 0, -0.25, -0.5]],
  ])("from %d on a door of span %d", (offset, span, expected) => {
    expect(doorWalkOffsets(offset, span).map((v) => Math.round(v * 1000) / 1000)).toEqual(expected);
  });
});

describe("the place beyond a door", () => {
  const door = { gridX: 10, gridZ: 10, orientation: "horizontal" as const, span: 2 };
  it("lies 1.15 m beyond on the far side, on the player's line where it can", () => {
    const far = doorWalkTarget(door, { x: -8.8, z: -15 }, 20, 20, () => true)!;
    expect(far.x).toBeCloseTo(0.4);
    expect(far.z).toBeCloseTo(1.15);
    expect(doorWalkTarget(door, { x: 1.3, z: -15 }, 20, 20, () => true)).toEqual({ x: 1.3, z: 1.15 });
  });

  it("steps further out and across when nearer places are blocked, and gives null when all are", () => {
    const blockedUntil = (z: number) => (x: number, zz: number) => zz >= z && x === 1.25;
    expect(doorWalkTarget(door, { x: 1, z: -5 }, 20, 20, blockedUntil(1.7))).toEqual({ x: 1.25, z: 1.75 });
    expect(doorWalkTarget(door, { x: 1, z: 5 }, 20, 20, (_x, z) => z === -2.35)).toEqual({ x: 1, z: -2.35 });
    expect(doorWalkTarget(door, { x: 1, z: 5 }, 20, 20, () => false)).toBeNull();
  });

  it("tells the player's side", () => {
    expect(playerSideOfDoor(door, { x: 0, z: -1 }, 20, 20)).toBe("negative");
    expect(playerSideOfDoor({ gridX: 4, gridZ: 0, orientation: "vertical" }, { x: -5, z: 0 }, 20, 20)).toBe("positive");
  });
});
