// The moving and see-through parts of doors: the leaf on its hinge (with handles when decorations are on),
// the portal sheet and glow, the invisible sheet that makes the opening pickable, and the labels.

import { useFrame } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { segmentCentre } from "../geometry";
import type { DoorState } from "../walker";
import type { PlanSegment } from "../types";
import { DOOR_LABEL_MATERIAL, LEAF, doorHandleParts, doorParts } from "./roomMeshes";
import { acquireDoorLabelTexture, releaseDoorLabelTexture } from "./labelTextures";
import { useShared } from "./useShared";

export interface DoorPickData {
  kind: "door";
  segmentId: string;
}

function Handles({ face }: { face: 1 | -1 }) {
  const handles = doorHandleParts(face);
  return (
    <group position={handles.position}>
      {handles.parts.map((part, i) => (
        <mesh
          key={i}
          geometry={part.geometry}
          material={part.material}
          position={part.position}
          castShadow={part.castShadow}
        />
      ))}
    </group>
  );
}

function DoorLabel({ text }: { text: string }) {
  const parts = doorParts();
  const texture = useShared(text, acquireDoorLabelTexture, releaseDoorLabelTexture);
  const material = useMemo(
    () => texture && new THREE.MeshBasicMaterial({ map: texture, ...DOOR_LABEL_MATERIAL }),
    [texture],
  );
  useEffect(() => () => material?.dispose(), [material]);
  const noPick = () => undefined;
  if (!material) return null;
  return (
    <>
      <mesh geometry={parts.label} material={material} position={[0, 3.59, 0.076]} raycast={noPick} />
      <mesh
        geometry={parts.label}
        material={material}
        position={[0, 3.59, -0.076]}
        rotation-y={Math.PI}
        raycast={noPick}
      />
    </>
  );
}

function Door({
  segment,
  gridWidth,
  gridDepth,
  states,
  decorations,
  labels,
}: {
  segment: PlanSegment;
  gridWidth: number;
  gridDepth: number;
  states: ReadonlyMap<string, DoorState>;
  decorations: boolean;
  labels: boolean;
}) {
  const parts = doorParts();
  const hinge = useRef<THREE.Group>(null);
  const centre = segmentCentre(segment, gridWidth, gridDepth);
  const internet = Boolean(segment.internetTargetUrl);
  const portal = internet || Boolean(segment.portalTargetRoomId);
  const pick: DoorPickData = { kind: "door", segmentId: segment.id };
  const sheetMaterial = useMemo(
    () =>
      portal
        ? new THREE.MeshBasicMaterial({
            color: internet ? "#38bdf8" : "#8b5cf6",
            transparent: true,
            opacity: 0.2,
            side: THREE.DoubleSide,
            // One plane shows one side at a time: drawn once, not back faces then front faces (for which
            // three.js looks the program up twice a frame).
            forceSinglePass: true,
            depthWrite: false,
          })
        : null,
    [portal, internet],
  );
  useEffect(() => () => sheetMaterial?.dispose(), [sheetMaterial]);

  useFrame(() => {
    const angle = states.get(segment.id)?.angle ?? 0;
    if (hinge.current && hinge.current.rotation.y !== angle) hinge.current.rotation.y = angle;
  });

  return (
    <group position={[centre.x, 0, centre.z]} rotation-y={segment.orientation === "vertical" ? -Math.PI / 2 : 0}>
      <group ref={hinge} position={[LEAF.hinge, 0, 0]}>
        <group position={[-LEAF.hinge, LEAF.centreY, 0]}>
          <mesh geometry={parts.leaf} material={parts.leafMaterial} castShadow receiveShadow userData={pick} />
          {decorations && (
            <>
              <Handles face={1} />
              <Handles face={-1} />
            </>
          )}
        </group>
      </group>
      <mesh geometry={parts.sheet} position={[0, 2.99 / 2, 0]} visible={false} userData={pick} />
      {sheetMaterial && (
        <>
          <mesh geometry={parts.portalSheet} material={sheetMaterial} position={[0, 3.01 / 2, 0]} userData={pick} />
          <pointLight color={internet ? "#7dd3fc" : "#a78bfa"} intensity={1.1} distance={5} position={[0, 2.2, 0]} />
        </>
      )}
      {labels && segment.label ? <DoorLabel text={segment.label} /> : null}
    </group>
  );
}

export function Doors({
  doors,
  gridWidth,
  gridDepth,
  states,
  decorations,
  labels,
}: {
  doors: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  states: ReadonlyMap<string, DoorState>;
  decorations: boolean;
  labels: boolean;
}) {
  return (
    <group>
      {doors.map((door) => (
        <Door
          key={door.id}
          segment={door}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
          states={states}
          decorations={decorations}
          labels={labels}
        />
      ))}
    </group>
  );
}
