// Which boxes, containers and posters the room draws: those in the chunk window around the culling point
// up to the object limit, with the selected, busy and playing objects always among them.

import { useMemo } from "react";
import { boxCullCandidate, chunkWindow, containerCullCandidate, cullObjects, posterCullCandidate } from "../culling";
import type { CullCandidate } from "../culling";
import { posterCellRect } from "../posterLayout";
import { useGraphics } from "../sceneSettings";
import type { FloorPoint, PlanSegment, PlayerPose, RoomBox, StorageContainer } from "../types";
import { boxPlacement } from "./boxMeshes";
import { useCullingView } from "./CullingTracker";
import type { RoomPoster } from "./WallPosters";

export function useDrawnObjects({
  pose,
  gridWidth,
  gridDepth,
  boxes,
  containers,
  posters,
  segmentsById,
  priorityIds,
  placed = null,
}: {
  pose: PlayerPose;
  gridWidth: number;
  gridDepth: number;
  boxes: readonly RoomBox[];
  containers: readonly StorageContainer[];
  posters: readonly RoomPoster[];
  segmentsById: ReadonlyMap<string, PlanSegment>;
  /** The selected, busy and playing objects' ids, drawn whatever the window and the limit. */
  priorityIds: readonly (string | null | undefined)[];
  /** A placement asked for and not yet taken (an arrival or a teleport). */
  placed?: { id: number | string; pose: FloorPoint } | null;
}) {
  const graphics = useGraphics();
  const { view, setView } = useCullingView(pose, gridWidth, gridDepth, placed);
  const [selectedId, busyId, playingId] = priorityIds;
  const priority = useMemo(
    () => new Set([selectedId, busyId, playingId].filter((id): id is string => Boolean(id))),
    [selectedId, busyId, playingId],
  );
  const drawnIds = useMemo(() => {
    const window = chunkWindow(view.point, graphics.renderDistanceChunks, gridWidth, gridDepth);
    const candidates: CullCandidate[] = [];
    for (const box of boxes) candidates.push(boxCullCandidate(box, gridWidth, gridDepth, priority.has(box.id)));
    for (const c of containers) candidates.push(containerCullCandidate(c, gridWidth, gridDepth));
    for (const poster of posters) {
      const rect = posterCellRect(poster, segmentsById);
      if (rect) candidates.push(posterCullCandidate(poster, rect, gridWidth, gridDepth, priority.has(poster.id)));
    }
    return cullObjects(candidates, {
      window,
      camera: view.point,
      maxRenderedObjects: graphics.maxRenderedObjects,
      postersEnabled: graphics.postersEnabled,
    });
  }, [
    boxes,
    containers,
    posters,
    segmentsById,
    view.point,
    graphics.renderDistanceChunks,
    graphics.maxRenderedObjects,
    graphics.postersEnabled,
    gridWidth,
    gridDepth,
    priority,
  ]);
  const drawnBoxes = useMemo(() => boxes.filter((b) => drawnIds.has(b.id)), [boxes, drawnIds]);
  const drawnPosters = useMemo(() => posters.filter((p) => drawnIds.has(p.id)), [posters, drawnIds]);
  // The drawn boxes with their bounding spheres, in list order, for Tab selection.
  const boxSpheres = useMemo(
    () =>
      drawnBoxes.map((box) => {
        const p = boxPlacement(box, gridWidth, gridDepth);
        return { id: box.id, x: p.x, y: p.y, z: p.z, radius: Math.hypot(p.sizeX, p.sizeY, p.sizeZ) / 2 };
      }),
    [drawnBoxes, gridWidth, gridDepth],
  );
  return { view, setView, drawnIds, drawnBoxes, drawnPosters, boxSpheres };
}
