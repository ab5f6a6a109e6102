// The room's walkability test over the store's records of the shown world: the same segments (inner
// and outer walls) and footprints the walker itself is stopped by.

import { isWalkablePoint, roomSegments, type PlanSegment, type RoomBox, type StorageContainer } from "../room";
import type { WalkableTest } from "../store/arrival";
import type { BoxDto, FloorPlanDto, WorldDto } from "../store/records";

export function walkableIn(room: WorldDto, floorPlan: FloorPlanDto, boxes: BoxDto[]): WalkableTest {
  const colour = (side: string) => String(room[`boundary${side}Color`] ?? "");
  const segments = roomSegments(
    floorPlan.roomId || room.id,
    room.gridWidth,
    room.gridDepth,
    { north: colour("North"), south: colour("South"), west: colour("West"), east: colour("East") },
    (floorPlan.segments ?? []) as PlanSegment[],
    (floorPlan.boundarySegments ?? []) as PlanSegment[],
  );
  const world = {
    gridWidth: room.gridWidth,
    gridDepth: room.gridDepth,
    boxes: boxes as unknown as RoomBox[],
    containers: (floorPlan.cabinets ?? []) as StorageContainer[],
    segments,
  };
  return (x, z) => isWalkablePoint({ x, z }, world);
}
