// Where a screen being moved would stand: the floor point its ray meets (4 m ahead when the ray misses
// the floor), or just before a wall or cabinet post that stands nearer, which blocks the place; valid
// where the screen's footprint is free of the room's bounds, objects, walls and the other screens.

import type { PlacementWorld, Ray } from "./placement";
import {
  surfaceCellOf,
  surfaceFootprint,
  surfacePlacementReason,
  surfaceRect,
  type SurfaceCell,
  type SurfaceTransform,
} from "./spatialSurfaces";

/** A blocker this little nearer than the floor point still counts as the floor point. */
const BLOCKER_TOLERANCE = 0.02;
/** How far before a blocker the screen stops. */
const BLOCKED_STANDOFF = 0.45;
/** Where a ray that misses the floor puts the screen: this far ahead along the floor. */
const MISSED_FLOOR_REACH = 4;

export interface SurfaceMoveTarget {
  cell: SurfaceCell;
  valid: boolean;
  width: number;
  height: number;
}

export function surfaceMoveTarget(
  ray: Ray,
  /** The distance along the ray to the first wall, door or cabinet post. */
  blocker: number,
  moving: { id: string; transform: SurfaceTransform },
  turns: number,
  surfaces: readonly { id: string; transform: SurfaceTransform }[],
  world: PlacementWorld,
): SurfaceMoveTarget {
  const { width, height } = moving.transform;
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z) || 1;
  let point: { x: number; z: number };
  let distance = Infinity;
  if (ray.direction.y < -1e-9) {
    const t = -ray.origin.y / ray.direction.y;
    point = { x: ray.origin.x + t * ray.direction.x, z: ray.origin.z + t * ray.direction.z };
    distance = t * len;
  } else {
    const flat = Math.hypot(ray.direction.x, ray.direction.z) || 1;
    point = {
      x: ray.origin.x + (MISSED_FLOOR_REACH * ray.direction.x) / flat,
      z: ray.origin.z + (MISSED_FLOOR_REACH * ray.direction.z) / flat,
    };
  }
  let blocked = false;
  if (Number.isFinite(blocker) && blocker + BLOCKER_TOLERANCE < distance) {
    const reach = Math.max(0, blocker - BLOCKED_STANDOFF) / len;
    point = { x: ray.origin.x + reach * ray.direction.x, z: ray.origin.z + reach * ray.direction.z };
    blocked = true;
  }
  const size = surfaceFootprint(width, turns);
  const cell = {
    gridX: Math.round(point.x + world.gridWidth / 2 - size.x / 2),
    gridZ: Math.round(point.z + world.gridDepth / 2 - size.z / 2),
    turns,
  };
  const others = surfaces
    .filter((other) => other.id !== moving.id)
    .map((other) => surfaceCellOf(other.transform, world.gridWidth, world.gridDepth))
    .filter((c): c is SurfaceCell => c !== null)
    .map((c) => surfaceRect(c, width));
  const valid = !blocked && surfacePlacementReason(cell, width, { ...world, surfaces: others }) === "none";
  return { cell, valid, width, height };
}
