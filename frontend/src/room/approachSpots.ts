// Where the player is brought to stand in front of a box or a poster (quick search's "go there"): a
// free spot beside the object, facing it, or failing that the nearest walkable spot around it.

import { arrivalPose, type WalkableTest } from "./arrival";
import { boxFootprint, footprintCentre } from "./geometry";
import type { FloorPoint, PlayerPose, RoomBox } from "./types";

/** The gap between a box's side and the player's standing point. */
export const BOX_APPROACH_GAP = 1.15;
export const POSTER_APPROACH_DISTANCE = 1.4;
/** Program posters are watched from further away, so the docked window fits the view. */
export const PROGRAM_POSTER_APPROACH_DISTANCE = 5;

/** The yaw that looks from `from` towards `to` (the walker looks along (−sin yaw, −cos yaw)). */
export function yawTowards(from: FloorPoint, to: FloorPoint): number {
  return Math.atan2(-(to.x - from.x), -(to.z - from.z));
}

/** The spot in front of a box: the nearest of its four sides where the player fits. */
export function boxApproachSpot(
  box: Pick<RoomBox, "size" | "gridX" | "gridZ" | "rotationQuarterTurns">,
  player: FloorPoint,
  fits: WalkableTest,
  gridWidth: number,
  gridDepth: number,
): PlayerPose {
  const footprint = boxFootprint(box.size, box.rotationQuarterTurns);
  const centre = footprintCentre(box.gridX, box.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
  const alongX = footprint.x / 2 + BOX_APPROACH_GAP;
  const alongZ = footprint.z / 2 + BOX_APPROACH_GAP;
  const candidates: FloorPoint[] = [
    { x: centre.x, z: centre.z + alongZ },
    { x: centre.x, z: centre.z - alongZ },
    { x: centre.x + alongX, z: centre.z },
    { x: centre.x - alongX, z: centre.z },
  ];
  const distance = (p: FloorPoint) => (p.x - player.x) ** 2 + (p.z - player.z) ** 2;
  candidates.sort((a, b) => distance(a) - distance(b));
  const spot =
    candidates.find((p) => fits(p.x, p.z)) ??
    arrivalPose({ x: centre.x, z: centre.z, yaw: 0 }, gridWidth, gridDepth, fits);
  return { x: spot.x, z: spot.z, yaw: yawTowards(spot, centre) };
}

/** A poster's place on its wall: its centre on the floor plane and the unit direction it faces. */
export interface PosterPlace {
  centre: FloorPoint;
  facing: FloorPoint;
  program: boolean;
}

/**
 * The spot in front of a poster, looking straight at it; where the player does not fit there, the
 * nearest walkable spot, facing the poster's centre. Nothing when the poster's place is unknown.
 */
export function posterApproachSpot(
  place: PosterPlace | null,
  fits: WalkableTest,
  gridWidth: number,
  gridDepth: number,
): PlayerPose | null {
  if (!place) return null;
  const length = Math.hypot(place.facing.x, place.facing.z);
  if (!(length > 0) || !Number.isFinite(place.centre.x) || !Number.isFinite(place.centre.z)) return null;
  const nx = place.facing.x / length;
  const nz = place.facing.z / length;
  const reach = place.program ? PROGRAM_POSTER_APPROACH_DISTANCE : POSTER_APPROACH_DISTANCE;
  const front = { x: place.centre.x + nx * reach, z: place.centre.z + nz * reach };
  if (fits(front.x, front.z)) return { ...front, yaw: Math.atan2(nx, nz) };
  const spot = arrivalPose({ ...front, yaw: 0 }, gridWidth, gridDepth, fits);
  return { x: spot.x, z: spot.z, yaw: yawTowards(spot, place.centre) };
}
