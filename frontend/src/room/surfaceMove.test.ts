import { describe, expect, it } from "vitest";
import type { PlacementWorld, Ray } from "./placement";
import { surfaceTransformFor } from "./spatialSurfaces";
import { surfaceMoveTarget } from "./surfaceMove";

const world: PlacementWorld = { gridWidth: 20, gridDepth: 20, boxes: [], containers: [], segments: [] };
const screenAt = (id: string, gridX: number, gridZ: number) => ({
  id,
  transform: surfaceTransformFor({ gridX, gridZ, turns: 0 }, 20, 20),
});
// From eye height at the room's middle, looking ahead (−z) and down at 45°: the floor lies 1.65 m ahead.
const down: Ray = { origin: { x: 0, y: 1.65, z: 0 }, direction: { x: 0, y: -Math.SQRT1_2, z: -Math.SQRT1_2 } };
const centreOf = (target: ReturnType<typeof surfaceMoveTarget>) =>
  surfaceTransformFor(target.cell, 20, 20, target.width, target.height);

describe("where a moved screen would stand", () => {
  const moving = screenAt("s", 0, 0);

  it("stands on the floor point the ray meets, free of everything", () => {
    const target = surfaceMoveTarget(down, Infinity, moving, 0, [moving], world);
    expect(target.valid).toBe(true);
    expect(Math.abs(centreOf(target).z + 1.65)).toBeLessThanOrEqual(0.5);
    expect(Math.abs(centreOf(target).x)).toBeLessThanOrEqual(0.5);
    expect({ width: target.width, height: target.height }).toEqual({
      width: moving.transform.width,
      height: moving.transform.height,
    });
  });

  it("stands 4 m ahead when the ray misses the floor", () => {
    const up: Ray = { origin: { x: 0, y: 1.65, z: 0 }, direction: { x: 0, y: 0.3, z: -1 } };
    const target = surfaceMoveTarget(up, Infinity, moving, 0, [moving], world);
    expect(Math.abs(centreOf(target).z + 4)).toBeLessThanOrEqual(0.5);
  });

  it("stops before a nearer wall, and that place is blocked", () => {
    const target = surfaceMoveTarget(down, 1.2, moving, 0, [moving], world);
    expect(target.valid).toBe(false);
    // 0.45 m before the wall along the ray: 0.75 m along it, about 0.53 m ahead.
    expect(Math.abs(centreOf(target).z + 0.53)).toBeLessThanOrEqual(0.5);
  });

  it("takes a blocker at the floor point as the floor point", () => {
    const atFloor = Math.hypot(1.65, 1.65) - 0.01;
    expect(surfaceMoveTarget(down, atFloor, moving, 0, [moving], world).valid).toBe(true);
  });

  it("may not stand on another screen, but may stand where it stands itself", () => {
    const free = surfaceMoveTarget(down, Infinity, moving, 0, [moving], world);
    const other = { id: "o", transform: surfaceTransformFor(free.cell, 20, 20) };
    expect(surfaceMoveTarget(down, Infinity, moving, 0, [moving, other], world).valid).toBe(false);
    const itself = { id: "s", transform: other.transform };
    expect(surfaceMoveTarget(down, Infinity, itself, 0, [itself], world).valid).toBe(true);
  });

  it("turns with the session's turn", () => {
    expect(surfaceMoveTarget(down, Infinity, moving, 1, [moving], world).cell.turns).toBe(1);
  });
});
