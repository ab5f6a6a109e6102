// The grid lines across the floor and the world's floor lines (both only with floor lines on).

import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { GRID_LINE_LOOK, GRID_LINE_Y, gridLinesGeometry } from "./roomMeshes";
import type { FloorLine } from "../types";

export function GridLines({ gridWidth, gridDepth }: { gridWidth: number; gridDepth: number }) {
  const geometry = useMemo(() => gridLinesGeometry(gridWidth, gridDepth), [gridWidth, gridDepth]);
  useEffect(() => () => geometry.dispose(), [geometry]);
  return (
    <lineSegments geometry={geometry} position={[0, GRID_LINE_Y, 0]} raycast={() => undefined}>
      <lineBasicMaterial {...GRID_LINE_LOOK} />
    </lineSegments>
  );
}

const bar = new THREE.BoxGeometry(1, 0.025, 0.1);

export function FloorLines({
  lines,
  gridWidth,
  gridDepth,
}: {
  lines: readonly FloorLine[];
  gridWidth: number;
  gridDepth: number;
}) {
  const mesh = useRef<THREE.InstancedMesh>(null);
  useLayoutEffect(() => {
    const target = mesh.current;
    if (!target) return;
    const matrix = new THREE.Matrix4();
    const rotation = new THREE.Quaternion();
    const up = new THREE.Vector3(0, 1, 0);
    const color = new THREE.Color();
    lines.forEach((line, i) => {
      const x0 = line.startGridX - gridWidth / 2;
      const z0 = line.startGridZ - gridDepth / 2;
      const x1 = line.endGridX - gridWidth / 2;
      const z1 = line.endGridZ - gridDepth / 2;
      const length = Math.hypot(x1 - x0, z1 - z0);
      rotation.setFromAxisAngle(up, -Math.atan2(z1 - z0, x1 - x0));
      matrix.compose(
        new THREE.Vector3((x0 + x1) / 2, 0.015, (z0 + z1) / 2),
        rotation,
        new THREE.Vector3(Math.max(length, 0.001), 1, 1),
      );
      target.setMatrixAt(i, matrix);
      target.setColorAt(i, color.set(line.color));
    });
    target.count = lines.length;
    target.instanceMatrix.needsUpdate = true;
    if (target.instanceColor) target.instanceColor.needsUpdate = true;
    target.computeBoundingSphere();
  }, [lines, gridWidth, gridDepth]);
  if (lines.length === 0) return null;
  return (
    <instancedMesh key={lines.length} ref={mesh} args={[bar, undefined, lines.length]} raycast={() => undefined}>
      <meshStandardMaterial roughness={0.82} />
    </instancedMesh>
  );
}
