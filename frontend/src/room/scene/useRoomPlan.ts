// What the room's parts read of its plan, derived once per change of the world: the segments with the
// outer wall, the doors and their locks, the containers, the walk map, the posters and the placement
// world that carried and dropped objects are placed in.

import { useMemo } from "react";
import { worldSegments } from "../geometry";
import type { PlacementWorld } from "../placement";
import type { DoorSide, PlanSegment, RoomWorldView } from "../types";
import { WalkMap } from "../walkability";
import type { RoomPoster } from "./WallPosters";

export interface RoomPlan {
  segments: readonly PlanSegment[];
  segmentsById: ReadonlyMap<string, PlanSegment>;
  doors: readonly PlanSegment[];
  locks: ReadonlyMap<string, DoorSide>;
  containers: PlacementWorld["containers"];
  walkMap: WalkMap;
  unlocked: ReadonlySet<string>;
  boxNames: ReadonlyMap<string, string>;
  posters: readonly RoomPoster[];
  placementWorld: PlacementWorld;
}

export function useRoomPlan(
  world: RoomWorldView,
  unlockedDoorIds: ReadonlySet<string> | readonly string[] | undefined,
): RoomPlan {
  const { room, floorPlan, boxes } = world;
  const gridWidth = room.gridWidth;
  const gridDepth = room.gridDepth;
  const segments = useMemo(
    () => worldSegments(room, floorPlan),
    // The segments change only with these members of the room and its plan.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new room or plan object with the same members keeps them
    [
      floorPlan.roomId,
      floorPlan.segments,
      floorPlan.boundarySegments,
      room.id,
      gridWidth,
      gridDepth,
      room.boundaryNorthColor,
      room.boundarySouthColor,
      room.boundaryWestColor,
      room.boundaryEastColor,
    ],
  );
  const doors = useMemo(() => segments.filter((s) => s.kind === "door"), [segments]);
  const locks = useMemo(
    () => new Map<string, DoorSide>(floorPlan.doorLocks.map((l) => [l.segmentId, l.lockedSide])),
    [floorPlan.doorLocks],
  );
  const containers = useMemo(() => floorPlan.cabinets ?? [], [floorPlan.cabinets]);
  const walkMap = useMemo(
    () => new WalkMap({ gridWidth, gridDepth, boxes, containers, segments }),
    [gridWidth, gridDepth, boxes, containers, segments],
  );
  const unlocked = useMemo(() => new Set(unlockedDoorIds ?? []), [unlockedDoorIds]);
  const boxNames = useMemo(() => new Map(boxes.map((b) => [b.id, b.name])), [boxes]);
  const posters = useMemo(
    () => ((floorPlan as { wallPosters?: readonly RoomPoster[] }).wallPosters ?? []) as readonly RoomPoster[],
    [floorPlan],
  );
  const segmentsById = useMemo(() => new Map(segments.map((s) => [s.id, s])), [segments]);
  const placementWorld = useMemo(
    () => ({ gridWidth, gridDepth, boxes, containers, segments }),
    [gridWidth, gridDepth, boxes, containers, segments],
  );
  return { segments, segmentsById, doors, locks, containers, walkMap, unlocked, boxNames, posters, placementWorld };
}
