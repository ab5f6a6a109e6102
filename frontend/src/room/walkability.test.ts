import { describe, expect, it } from "vitest";
import { WalkMap, isWalkablePoint, type WalkableWorld } from "./walkability";
import { segment } from "./testWorlds";

const world: WalkableWorld = {
  gridWidth: 20,
  gridDepth: 20,
  boxes: [{ size: "wide", gridX: 12, gridZ: 12, rotationQuarterTurns: 1 }],
  containers: [{ kind: "cabinet", gridX: 2, gridZ: 15, rotationQuarterTurns: 0 }],
  segments: [
    segment({ id: "wall", gridX: 5, gridZ: 10, orientation: "horizontal", span: 4 }),
    segment({ id: "window", gridX: 4, gridZ: 3, orientation: "vertical", kind: "window" }),
    segment({ id: "door", gridX: 14, gridZ: 4, orientation: "vertical", kind: "door", span: 2 }),
  ],
};

describe("walkability", () => {
  const map = new WalkMap(world);
  const both = (p: { x: number; z: number }, doors?: ReadonlySet<string>) => {
    const plain = isWalkablePoint(p, world, doors);
    expect(map.isWalkable(p, doors)).toBe(plain);
    return plain;
  };

  it.each([
    ["the middle of the floor", { x: 0, z: -5 }, true],
    ["the room edge less the body radius", { x: 9.68, z: -5 }, true],
    ["past the room edge less the body radius", { x: 9.69, z: -5 }, false],
    // The turned wide box covers x 2..3, z 2..4 in metres.
    ["inside a box", { x: 2.5, z: 3 }, false],
    ["within the body radius of a box", { x: 1.7, z: 3 }, false],
    ["exactly on the grown edge of a box", { x: 1.68, z: 3 }, true],
    ["beside a cabinet", { x: -8, z: 5.5 }, false],
    ["within wall clearance", { x: -3, z: 0.38 }, false],
    ["exactly at wall clearance", { x: -3, z: 0.39 }, true],
    ["past the wall end by less than the body radius", { x: -5.31, z: 0 }, false],
    ["past the wall end by the body radius", { x: -5.32, z: 0 }, true],
    ["next to a window", { x: -6.2, z: -6.5 }, false],
    ["in an open doorway", { x: 4, z: -5 }, true],
  ])("%s: %s", (_name, p, expected) => {
    expect(both(p)).toBe(expected);
  });

  it("treats a door in the given set as a wall", () => {
    expect(both({ x: 4, z: -5 }, new Set(["door"]))).toBe(false);
  });

  it("agrees with the plain test across the whole room", () => {
    for (let x = -10; x <= 10; x += 0.37) for (let z = -10; z <= 10; z += 0.41) both({ x, z }, new Set(["door"]));
  });
});
