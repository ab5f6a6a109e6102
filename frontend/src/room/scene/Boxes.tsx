// Boxes and containers on the floor, limited by the chunk window and the object limit. A box is drawn
// from the parts of its shape (a lidded folder box, or a file's shape by its kind); parts alike in shape,
// colour and look share one instanced mesh, so the draw calls grow with the kinds shown, not the boxes.

import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { useRenderScheduler } from "../sceneSettings";
import * as THREE from "three";
import { EMPHASIS_COLOUR, emphasisFrame } from "../boxAppearance";
import { boxExtent, quarterTurnAngle } from "../geometry";
import type { RoomBox, StorageContainer } from "../types";
import {
  boxPartGroups,
  boxPlacement,
  containerPartGroups,
  emphasisedBoxIds,
  fillPartInstances,
  partGeometry,
  partMaterial,
  setPartGlows,
  unitBox,
  PART_GEOMETRIES,
  type BoxDrawState,
  type BoxPickData,
  type ContainerPickData,
  type PartGroup,
} from "./boxMeshes";

const NO_EMPHASIS: ReadonlySet<string> = new Set();

function PartInstances({
  group,
  pickKind = "box",
  emphasised = NO_EMPHASIS,
}: {
  group: PartGroup;
  pickKind?: "box" | "container";
  emphasised?: ReadonlySet<string>;
}) {
  const mesh = useRef<THREE.InstancedMesh>(null);
  const scheduler = useRenderScheduler();
  const { part, look, instances } = group;
  const pick = useMemo<(BoxPickData | ContainerPickData) & { dropBlocker?: boolean }>(
    () => ({ kind: pickKind, ids: instances.map((i) => i.boxId), dropBlocker: group.dropBlocker }),
    [instances, pickKind, group.dropBlocker],
  );
  const ownColour = part.colour === "box" && pickKind === "box";
  // Parts glowing in their box's colour take their strength per instance.
  const instanceGlow = ownColour && part.emissive?.colour === "box";
  const geometry = useMemo(
    () => partGeometry(part, instanceGlow, instances.length),
    // The geometry follows the part's shape only (a part object made again keeps it).
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see above
    [part.shape, instanceGlow, instances.length],
  );
  useEffect(
    () => () => {
      if (geometry !== PART_GEOMETRIES[part.shape]) geometry.dispose();
    },
    [geometry, part.shape],
  );
  // The group's key names everything the material is made from.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const material = useMemo(() => partMaterial(group, ownColour, instanceGlow), [group.key, ownColour, instanceGlow]);
  useEffect(() => () => material.dispose(), [material]);
  useLayoutEffect(() => {
    if (mesh.current) fillPartInstances(mesh.current, instances, ownColour);
  }, [instances, ownColour]);
  // Emphasis changes only this attribute.
  useLayoutEffect(() => {
    if (setPartGlows(geometry, instances, emphasised)) scheduler.requestRender();
  }, [geometry, instances, emphasised, scheduler]);
  return (
    <instancedMesh
      key={instances.length}
      ref={mesh}
      args={[geometry, material, instances.length]}
      castShadow={look.castShadow}
      receiveShadow
      userData={pick}
    />
  );
}

// One outline and one material for every emphasis frame, kept for the page's life: a frame comes and goes
// with each selection and each box the aim passes over, and the last frame's material disposed with it took
// its program along, which the next frame linked again inside the frame that drew it.
const EMPHASIS_EDGES = new THREE.EdgesGeometry(unitBox);
const EMPHASIS_MATERIAL = new THREE.LineBasicMaterial({ color: EMPHASIS_COLOUR });

/** The emphasis frame around the selected and clean-up-selected boxes. */
function EmphasisFrames({
  boxes,
  gridWidth,
  gridDepth,
  ids,
}: {
  boxes: readonly RoomBox[];
  gridWidth: number;
  gridDepth: number;
  ids: ReadonlySet<string>;
}) {
  return (
    <>
      {boxes
        .filter((box) => ids.has(box.id))
        .map((box) => {
          const p = boxPlacement(box, gridWidth, gridDepth);
          const e = boxExtent(box.size);
          const [sx, sy, sz] = emphasisFrame(box.sourceKind);
          const lid = Math.min(0.09, 0.12 * p.sizeY);
          const bodyHeight = box.sourceKind === "file" ? p.sizeY : Math.max(0.12, p.sizeY - lid);
          const drop = box.sourceKind === "file" ? 0 : lid / 2;
          return (
            <lineSegments
              key={box.id}
              position={[p.x, p.y - drop, p.z]}
              rotation={[0, quarterTurnAngle(box.rotationQuarterTurns), 0]}
              scale={[e.x * sx, bodyHeight * sy, e.z * sz]}
              raycast={() => null}
              geometry={EMPHASIS_EDGES}
              material={EMPHASIS_MATERIAL}
              dispose={null}
            />
          );
        })}
    </>
  );
}

export function BoxInstances({
  boxes,
  gridWidth,
  gridDepth,
  selectedId,
  hoveredId = null,
  moveTargetId = null,
  busyId = null,
  cleanupIds,
  openBoxId = null,
  decorations = true,
  transparency = true,
}: {
  boxes: readonly RoomBox[];
  gridWidth: number;
  gridDepth: number;
} & BoxDrawState) {
  const groups = useMemo(
    () =>
      boxPartGroups(boxes, gridWidth, gridDepth, {
        busyId,
        cleanupIds,
        openBoxId,
        decorations,
        transparency,
      }),
    [boxes, gridWidth, gridDepth, busyId, cleanupIds, openBoxId, decorations, transparency],
  );
  // The move target has its frame from the carry preview; it glows here with the others.
  const framed = useMemo(
    () => emphasisedBoxIds({ selectedId, hoveredId, cleanupIds }),
    [selectedId, hoveredId, cleanupIds],
  );
  const emphasised = useMemo(
    () => (moveTargetId ? emphasisedBoxIds({ selectedId, hoveredId, cleanupIds, moveTargetId }) : framed),
    [framed, selectedId, hoveredId, cleanupIds, moveTargetId],
  );
  if (boxes.length === 0) return null;
  return (
    <>
      {groups.map((group) => (
        <PartInstances key={group.key} group={group} emphasised={emphasised} />
      ))}
      <EmphasisFrames boxes={boxes} gridWidth={gridWidth} gridDepth={gridDepth} ids={framed} />
    </>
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
  const groups = useMemo(
    () => containerPartGroups(containers, gridWidth, gridDepth, selectedId),
    [containers, gridWidth, gridDepth, selectedId],
  );
  return (
    <>
      {groups.map((group) => (
        <PartInstances key={group.key} group={group} pickKind="container" />
      ))}
    </>
  );
}
