// The room's walkability test over the store's records of the shown world: the same segments (inner
// and outer walls) and footprints the walker itself is stopped by.

import { isWalkablePoint, worldSegments } from "../room";
import type { WalkableTest } from "../room/arrival";
import type { BoxDto, FloorPlanDto, WorldDto } from "./records";

/** The shown world's wall segments: its drawn walls and its outer walls in their colours. */
export function shownRoomSegments(room: WorldDto, floorPlan: FloorPlanDto) {
  return worldSegments(room, floorPlan);
}

export function walkableIn(room: WorldDto, floorPlan: FloorPlanDto, boxes: BoxDto[]): WalkableTest {
  const segments = shownRoomSegments(room, floorPlan);
  const world = {
    gridWidth: room.gridWidth,
    gridDepth: room.gridDepth,
    boxes,
    containers: floorPlan.cabinets ?? [],
    segments,
  };
  return (x, z) => isWalkablePoint({ x, z }, world);
}
