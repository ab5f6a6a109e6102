// What moves and what stands: the carried or dragged box, or a moving container with its contents, is
// drawn as moving at its old place, and the return portal box is drawn as its ring; the rest of the drawn
// boxes and containers stand as they are.

import { useMemo } from "react";
import { contentsOf } from "../placement";
import type { RoomBox, StorageContainer } from "../types";

export function useMovingObjects({
  movingId,
  movingCabinetId,
  returnPortalId,
  boxes,
  containers,
  drawnBoxes,
  drawnIds,
}: {
  movingId: string | null;
  movingCabinetId: string | null;
  returnPortalId: string | null;
  boxes: readonly RoomBox[];
  containers: readonly StorageContainer[];
  drawnBoxes: readonly RoomBox[];
  drawnIds: ReadonlySet<string>;
}) {
  // A moving container's contents move with it and are drawn as moving too.
  const movingIds = useMemo(() => {
    const ids = new Set<string>(movingId ? [movingId] : []);
    const container = movingCabinetId ? containers.find((c) => c.id === movingCabinetId) : undefined;
    if (container) for (const box of contentsOf(container, boxes)) ids.add(box.id);
    return ids;
  }, [movingId, movingCabinetId, containers, boxes]);
  const standingBoxes = useMemo(
    () =>
      movingIds.size > 0 || returnPortalId
        ? drawnBoxes.filter((b) => !movingIds.has(b.id) && b.id !== returnPortalId)
        : drawnBoxes,
    [drawnBoxes, movingIds, returnPortalId],
  );
  const returnPortalBox = returnPortalId ? boxes.find((b) => b.id === returnPortalId) : undefined;
  const movingBoxes = useMemo(() => boxes.filter((b) => movingIds.has(b.id)), [boxes, movingIds]);
  // The carried or dragged container is drawn only as its preview.
  const drawnContainers = useMemo(
    () => containers.filter((c) => drawnIds.has(c.id) && c.id !== movingCabinetId),
    [containers, drawnIds, movingCabinetId],
  );
  return { movingIds, standingBoxes, returnPortalBox, movingBoxes, drawnContainers };
}
