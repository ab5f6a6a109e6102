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

export function useCullingView(pose: PlayerPose, gridWidth: number, gridDepth: number) {
  const [view, setView] = useState<CullingView>(() => ({
    chunk: chunkOriginKey(pose, gridWidth, gridDepth),
    point: { x: pose.x, z: pose.z },
  }));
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
