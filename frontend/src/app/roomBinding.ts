// The room's walkability test over the store's records of the shown world: the same segments (inner
// and outer walls) and footprints the walker itself is stopped by.

import { isWalkablePoint, roomSegments } from "../room";
import type { WalkableTest } from "../store/arrival";
import type { BoxDto, FloorPlanDto, WorldDto } from "../store/records";

export function walkableIn(room: WorldDto, floorPlan: FloorPlanDto, boxes: BoxDto[]): WalkableTest {
  const segments = roomSegments(
    floorPlan.roomId || room.id,
    room.gridWidth,
    room.gridDepth,
    {
      north: room.boundaryNorthColor,
      south: room.boundarySouthColor,
      west: room.boundaryWestColor,
      east: room.boundaryEastColor,
    },
    floorPlan.segments ?? [],
    floorPlan.boundarySegments ?? [],
  );
  const world = {
    gridWidth: room.gridWidth,
    gridDepth: room.gridDepth,
    boxes,
    containers: floorPlan.cabinets ?? [],
    segments,
  };
  return (x, z) => isWalkablePoint({ x, z }, world);
}
