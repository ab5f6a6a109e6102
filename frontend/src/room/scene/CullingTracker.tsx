// Which chunk the camera stands in and the point the culling distances are measured from, followed every
// frame; the room's state changes only when either moves on.

import { useFrame } from "@react-three/fiber";
import { useState } from "react";
import { chunkOriginKey, refreshedCullingPoint } from "../culling";
import type { FloorPoint, PlayerPose } from "../types";

export interface CullingView {
  chunk: string;
  point: FloorPoint;
  /** The last cell the tracker looked at, so that it recomputes only on leaving it. */
  cellX?: number;
  cellZ?: number;
}

const viewFrom = (at: FloorPoint, gridWidth: number, gridDepth: number): CullingView => ({
  chunk: chunkOriginKey(at, gridWidth, gridDepth),
  point: { x: at.x, z: at.z },
});

/** The culling window, from where the walker stands; a new placement (`placed`, a world's arrival or a
 *  teleport) moves it as it is rendered, so that the first frame drawn there draws what is near it, not the
 *  window of the pose left (which the tracker would only move after that frame, drawing it all again). */
export function useCullingView(
  pose: PlayerPose,
  gridWidth: number,
  gridDepth: number,
  placed: { id: number | string; pose: FloorPoint } | null = null,
) {
  const [view, setView] = useState<CullingView>(() => viewFrom(placed?.pose ?? pose, gridWidth, gridDepth));
  const [placedId, setPlacedId] = useState<number | string | null>(placed?.id ?? null);
  if (placed && placed.id !== placedId) {
    setPlacedId(placed.id);
    setView(viewFrom(placed.pose, gridWidth, gridDepth));
  }
  return { view, setView };
}

export function CullingTracker({
  pose,
  gridWidth,
  gridDepth,
  onChange,
  current,
}: {
  pose: PlayerPose;
  gridWidth: number;
  gridDepth: number;
  current: CullingView;
  onChange: (next: CullingView) => void;
}) {
  useFrame(() => {
    // The chunk key is a new string only when the camera crosses into another chunk.
    const cellX = Math.floor(pose.x + gridWidth / 2);
    const cellZ = Math.floor(pose.z + gridDepth / 2);
    if (
      cellX === current.cellX &&
      cellZ === current.cellZ &&
      Math.hypot(pose.x - current.point.x, pose.z - current.point.z) < 1
    )
      return;
    current.cellX = cellX;
    current.cellZ = cellZ;
    const chunk = chunkOriginKey(pose, gridWidth, gridDepth);
    // A new chunk also refreshes the distance point, so the window is placed from where the camera is now.
    const point = chunk !== current.chunk ? { x: pose.x, z: pose.z } : refreshedCullingPoint(current.point, pose);
    if (chunk !== current.chunk || point !== current.point) onChange({ chunk, point });
  });
  return null;
}
