// The merged wall meshes, one per 16 × 16-cell chunk, and the window panes.

import { useEffect, useMemo } from "react";
import * as THREE from "three";
import { buildWallChunks, buildWindowPanes, type MergedGeometry } from "../wallGeometry";
import type { PlanSegment } from "../types";

export function toBufferGeometry(merged: MergedGeometry): THREE.BufferGeometry {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(merged.positions, 3));
  geometry.setAttribute("normal", new THREE.BufferAttribute(merged.normals, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(merged.colors, 3));
  geometry.setIndex(new THREE.BufferAttribute(merged.indices, 1));
  geometry.computeBoundingSphere();
  geometry.computeBoundingBox();
  return geometry;
}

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
  // Walls are matte (roughness 0.94): the diffuse model draws them at a fraction of the cost.
  const material = useMemo(() => new THREE.MeshLambertMaterial({ vertexColors: true }), []);
  useEffect(() => () => material.dispose(), [material]);
  return (
    <group>
      {chunks.map((chunk) => (
        <mesh
          key={chunk.key}
          geometry={chunk.geometry}
          material={material}
          castShadow
          receiveShadow
          userData={chunk.pick}
        />
      ))}
    </group>
  );
}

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
  if (!geometry) return null;
  return (
    <mesh
      geometry={geometry}
      userData={{ kind: "wall", triangleSegmentIds: merged.triangleSegmentIds } satisfies WallPickData}
    >
      <meshStandardMaterial
        key={transparent ? "clear" : "opaque"}
        color={exteriorColor}
        emissive={exteriorColor}
        emissiveIntensity={0.08 + 0.24 * daylight}
        metalness={0.08}
        roughness={0.18}
        transparent={transparent}
        opacity={transparent ? 0.44 : 1}
        depthWrite={!transparent}
      />
    </mesh>
  );
}
