// Walking through a door with a double click: the first walkable place just beyond it, as close to the
// player's own line through the door as the door's width allows.

import { sideSeenFrom } from "./geometry";
import type { PlanSegment } from "./types";

export const DOOR_WALK_DISTANCES = [1.15, 1.45, 1.75, 2.05, 2.35] as const;
const OFFSET_STEP = 0.25;

/** Offsets along the door to try: the player's own (clamped to ± (span / 2 − 0.4), never below 0), then
 *  0 and quarter-metre steps up to that limit on both sides, nearest to the clamped offset first. */
export function doorWalkOffsets(playerOffset: number, span: number): number[] {
  const limit = Math.max(0, span / 2 - 0.4);
  const own = Math.min(limit, Math.max(-limit, playerOffset));
  const offsets = [0];
  for (let step = OFFSET_STEP; step <= limit + 1e-9; step += OFFSET_STEP) offsets.push(step, -step);
  const rest = offsets
    .filter((offset) => Math.abs(offset - own) > 1e-9)
    .sort((a, b) => Math.abs(a - own) - Math.abs(b - own));
  return [own, ...rest];
}

export interface DoorWalk {
  x: number;
  z: number;
}

/** The place beyond the door from the player, or null when none is walkable. */
export function doorWalkTarget(
  door: Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">,
  player: { x: number; z: number },
  gridWidth: number,
  gridDepth: number,
  walkable: (x: number, z: number) => boolean,
): DoorWalk | null {
  const horizontal = door.orientation === "horizontal";
  const span = door.span ?? 1;
  // The door's centre and line in world metres.
  const startAlong = horizontal ? door.gridX - gridWidth / 2 : door.gridZ - gridDepth / 2;
  const centre = startAlong + span / 2;
  const line = horizontal ? door.gridZ - gridDepth / 2 : door.gridX - gridWidth / 2;
  const playerAlong = horizontal ? player.x : player.z;
  const playerAcross = horizontal ? player.z : player.x;
  const beyond = playerAcross < line ? 1 : -1;
  for (const distance of DOOR_WALK_DISTANCES) {
    for (const offset of doorWalkOffsets(playerAlong - centre, span)) {
      const along = centre + offset;
      const across = line + beyond * distance;
      const place = horizontal ? { x: along, z: across } : { x: across, z: along };
      if (walkable(place.x, place.z)) return place;
    }
  }
  return null;
}

/** The side of the door the player stands on. */
export const playerSideOfDoor = sideSeenFrom;
