// The moving and see-through parts of doors: the leaf on its hinge (with handles when decorations are on),
// the portal sheet and glow, the invisible sheet that makes the opening pickable, and the labels.

import { useFrame } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { segmentCentre } from "../geometry";
import type { DoorState } from "../walker";
import type { PlanSegment } from "../types";
import { acquireDoorLabelTexture, releaseDoorLabelTexture } from "./labelTextures";
import { useShared } from "./useShared";

export interface DoorPickData {
  kind: "door";
  segmentId: string;
}

const LEAF = { width: 1.88, height: 3.08, depth: 0.11, hinge: -0.94, centreY: 1.56 };

let shared: ReturnType<typeof buildShared> | null = null;

function buildShared() {
  return {
    leaf: new THREE.BoxGeometry(LEAF.width, LEAF.height, LEAF.depth),
    leafMaterial: new THREE.MeshStandardMaterial({ color: "#826344", roughness: 0.76 }),
    backplate: new THREE.BoxGeometry(0.18, 0.46, 0.035),
    rose: new THREE.CylinderGeometry(0.09, 0.09, 0.03, 20).rotateX(Math.PI / 2),
    lever: new THREE.BoxGeometry(0.3, 0.035, 0.035),
    keyCylinder: new THREE.CylinderGeometry(0.022, 0.022, 0.02, 12).rotateX(Math.PI / 2),
    keyBit: new THREE.BoxGeometry(0.008, 0.03, 0.021),
    brass: new THREE.MeshStandardMaterial({ color: "#b99752", metalness: 0.72, roughness: 0.28 }),
    roseMaterial: new THREE.MeshStandardMaterial({ color: "#d0af63", metalness: 0.72, roughness: 0.28 }),
    leverMaterial: new THREE.MeshStandardMaterial({ color: "#c3a058", metalness: 0.72, roughness: 0.28 }),
    keyMaterial: new THREE.MeshStandardMaterial({ color: "#30291f", metalness: 0.4, roughness: 0.5 }),
    sheet: new THREE.PlaneGeometry(1.76, 2.99),
    portalSheet: new THREE.PlaneGeometry(1.72, 3.01),
    label: new THREE.PlaneGeometry(1.84, 0.46),
  };
}

/** Door parts are shared by every door of every world and live as long as the page. */
function doorParts() {
  shared ??= buildShared();
  return shared;
}

function Handles({ face }: { face: 1 | -1 }) {
  const parts = doorParts();
  // 0.23 m from the free edge, at 1.15 m above the floor, on the face's side of the leaf.
  const x = LEAF.width / 2 - 0.23;
  const y = 1.15 - LEAF.centreY;
  const z = face * (LEAF.depth / 2 + 0.0175);
  return (
    <group position={[x, y, z]}>
      <mesh geometry={parts.backplate} material={parts.brass} castShadow />
      <mesh geometry={parts.rose} material={parts.roseMaterial} position={[0, 0.08, face * 0.03]} />
      <mesh geometry={parts.lever} material={parts.leverMaterial} position={[-0.13, 0.08, face * 0.06]} />
      <mesh geometry={parts.keyCylinder} material={parts.keyMaterial} position={[0, -0.13, face * 0.025]} />
      <mesh geometry={parts.keyBit} material={parts.keyMaterial} position={[0, -0.13, face * 0.036]} />
    </group>
  );
}

function DoorLabel({ text }: { text: string }) {
  const parts = doorParts();
  const texture = useShared(text, acquireDoorLabelTexture, releaseDoorLabelTexture);
  const material = useMemo(
    () =>
      texture &&
      new THREE.MeshBasicMaterial({
        map: texture,
        transparent: true,
        depthWrite: false,
        polygonOffset: true,
        polygonOffsetFactor: -4,
        polygonOffsetUnits: -4,
      }),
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
