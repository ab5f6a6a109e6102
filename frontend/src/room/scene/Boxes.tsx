// Boxes and containers on the floor, drawn as instanced meshes (one draw call each), limited by the chunk
// window and the object limit.

import { useLayoutEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { BOX_LEVEL_HEIGHT, boxExtent, boxFootprint, containerFootprint, footprintCentre } from "../geometry";
import type { RoomBox, StorageContainer } from "../types";

export interface BoxPickData {
  kind: "box";
  ids: readonly string[];
}

export interface ContainerPickData {
  kind: "container";
  ids: readonly string[];
}

const unitBox = new THREE.BoxGeometry(1, 1, 1);
const GAP = 0.05;
const CABINET_LEVELS = 4;
const ORGANISER_HEIGHT = 0.32;

/** Centre and size of a box in metres. */
export function boxPlacement(box: RoomBox, gridWidth: number, gridDepth: number) {
  const footprint = boxFootprint(box.size, box.rotationQuarterTurns);
  const levels = boxExtent(box.size).levels;
  const centre = footprintCentre(box.gridX, box.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
  return {
    x: centre.x,
    y: (box.gridY + levels / 2) * BOX_LEVEL_HEIGHT,
    z: centre.z,
    sizeX: footprint.x,
    sizeY: levels * BOX_LEVEL_HEIGHT,
    sizeZ: footprint.z,
  };
}

export function BoxInstances({
  boxes,
  gridWidth,
  gridDepth,
  selectedId,
}: {
  boxes: readonly RoomBox[];
  gridWidth: number;
  gridDepth: number;
  selectedId: string | null;
}) {
  const mesh = useRef<THREE.InstancedMesh>(null);
  const pick = useMemo<BoxPickData>(() => ({ kind: "box", ids: boxes.map((b) => b.id) }), [boxes]);
  const capacity = Math.max(1, boxes.length);
  useLayoutEffect(() => {
    const target = mesh.current;
    if (!target) return;
    const matrix = new THREE.Matrix4();
    const position = new THREE.Vector3();
    const scale = new THREE.Vector3();
    const rotation = new THREE.Quaternion();
    const color = new THREE.Color();
    boxes.forEach((box, i) => {
      const p = boxPlacement(box, gridWidth, gridDepth);
      position.set(p.x, p.y, p.z);
      scale.set(p.sizeX - GAP, p.sizeY - GAP, p.sizeZ - GAP);
      matrix.compose(position, rotation, scale);
      target.setMatrixAt(i, matrix);
      color.set(box.color);
      if (box.id === selectedId) color.lerp(new THREE.Color("#ffffff"), 0.35);
      target.setColorAt(i, color);
    });
    target.count = boxes.length;
    target.instanceMatrix.needsUpdate = true;
    if (target.instanceColor) target.instanceColor.needsUpdate = true;
    target.computeBoundingSphere();
  }, [boxes, gridWidth, gridDepth, selectedId]);
  if (boxes.length === 0) return null;
  return (
    <instancedMesh
      key={capacity}
      ref={mesh}
      args={[unitBox, undefined, capacity]}
      castShadow
      receiveShadow
      userData={pick}
    >
      <meshStandardMaterial roughness={0.72} />
    </instancedMesh>
  );
}

export function ContainerInstances({
  containers,
  gridWidth,
  gridDepth,
  selectedId = null,
}: {
  containers: readonly StorageContainer[];
  gridWidth: number;
  gridDepth: number;
  selectedId?: string | null;
}) {
  const mesh = useRef<THREE.InstancedMesh>(null);
  const pick = useMemo<ContainerPickData>(
    () => ({ kind: "container", ids: containers.map((c) => c.id) }),
    [containers],
  );
  const capacity = Math.max(1, containers.length);
  useLayoutEffect(() => {
    const target = mesh.current;
    if (!target) return;
    const matrix = new THREE.Matrix4();
    const rotation = new THREE.Quaternion();
    const color = new THREE.Color();
    containers.forEach((c, i) => {
      const footprint = containerFootprint(c.kind, c.rotationQuarterTurns);
      const centre = footprintCentre(c.gridX, c.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
      const height = c.kind === "cabinet" ? CABINET_LEVELS * BOX_LEVEL_HEIGHT : ORGANISER_HEIGHT;
      matrix.compose(
        new THREE.Vector3(centre.x, height / 2, centre.z),
        rotation,
        new THREE.Vector3(footprint.x - GAP, height, footprint.z - GAP),
      );
      target.setMatrixAt(i, matrix);
      color.set(c.kind === "cabinet" ? "#5f4a37" : "#a96f2c");
      // A selected container glows.
      if (c.id === selectedId) color.lerp(new THREE.Color("#2F7664"), 0.55);
      target.setColorAt(i, color);
    });
    target.count = containers.length;
    target.instanceMatrix.needsUpdate = true;
    if (target.instanceColor) target.instanceColor.needsUpdate = true;
    target.computeBoundingSphere();
  }, [containers, gridWidth, gridDepth, selectedId]);
  if (containers.length === 0) return null;
  return (
    <instancedMesh
      key={capacity}
      ref={mesh}
      args={[unitBox, undefined, capacity]}
      castShadow
      receiveShadow
      userData={pick}
    >
      <meshStandardMaterial roughness={0.8} />
    </instancedMesh>
  );
}
