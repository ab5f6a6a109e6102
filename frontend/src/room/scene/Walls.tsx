// The walls: one merged mesh drawn, and one unseen mesh per 16 × 16-cell chunk that picking rays test
// (a ray tests only the chunks whose bounds it meets); and the window panes.

import { useEffect, useMemo } from "react";
import { buildWallChunks, buildWalls, buildWindowPanes } from "../wallGeometry";
import { toBufferGeometry, WALL_MATERIAL, windowPaneMaterial } from "./roomMeshes";
import type { PlanSegment } from "../types";

/** What a picked wall triangle tells: its segment, by the triangle's index. */
export interface WallPickData {
  kind: "wall";
  triangleSegmentIds: readonly string[];
}

export function Walls({
  segments,
  gridWidth,
  gridDepth,
}: {
  segments: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
}) {
  const chunks = useMemo(() => {
    return buildWallChunks(segments, gridWidth, gridDepth).map((chunk) => ({
      key: chunk.key,
      geometry: toBufferGeometry(chunk),
      pick: { kind: "wall", triangleSegmentIds: chunk.triangleSegmentIds } satisfies WallPickData,
    }));
  }, [segments, gridWidth, gridDepth]);
  useEffect(() => () => chunks.forEach((chunk) => chunk.geometry.dispose()), [chunks]);
  const drawn = useMemo(
    () => toBufferGeometry(buildWalls(segments, gridWidth, gridDepth)),
    [segments, gridWidth, gridDepth],
  );
  useEffect(() => () => drawn.dispose(), [drawn]);
  // Walls are matte (roughness 0.94): the diffuse model draws them at a fraction of the cost.
  const material = useMemo(() => WALL_MATERIAL(), []);
  useEffect(() => () => material.dispose(), [material]);
  return (
    <group>
      <mesh geometry={drawn} material={material} castShadow receiveShadow raycast={noPick} />
      {chunks.map((chunk) => (
        <mesh key={chunk.key} geometry={chunk.geometry} material={material} visible={false} userData={chunk.pick} />
      ))}
    </group>
  );
}

const noPick = () => undefined;

export function WindowPanes({
  segments,
  gridWidth,
  gridDepth,
  exteriorColor,
  daylight,
  transparent,
}: {
  segments: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  exteriorColor: string;
  daylight: number;
  transparent: boolean;
}) {
  const merged = useMemo(() => buildWindowPanes(segments, gridWidth, gridDepth), [segments, gridWidth, gridDepth]);
  const geometry = useMemo(() => (merged.indices.length > 0 ? toBufferGeometry(merged) : null), [merged]);
  useEffect(() => () => geometry?.dispose(), [geometry]);
  const material = useMemo(
    () => windowPaneMaterial(exteriorColor, daylight, transparent),
    [exteriorColor, daylight, transparent],
  );
  useEffect(() => () => material.dispose(), [material]);
  if (!geometry) return null;
  return (
    <mesh
      geometry={geometry}
      material={material}
      userData={{ kind: "wall", triangleSegmentIds: merged.triangleSegmentIds } satisfies WallPickData}
    />
  );
}
