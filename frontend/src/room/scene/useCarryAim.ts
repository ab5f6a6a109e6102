// Each drawn frame of a carry: where the moving object is aimed (the crosshair in look mode, else the
// pointer) and the preview that follows from it, shown only when it changes.

import { useFrame } from "@react-three/fiber";
import type { RefObject } from "react";
import type * as THREE from "three";
import {
  nearestCoveredCell,
  sameBoxPreview,
  sameContainerPreview,
  sameLightPreview,
  sameWallTarget,
} from "../carrying";
import { isLookModeActive } from "../lookMode";
import {
  boxDropTarget,
  cabinetSlotsUnderRay,
  carriedContents,
  containerDropTarget,
  lightDropTarget,
  posterMoveTarget,
  wallMountTarget,
  type PlacementWorld,
  type Ray,
} from "../placement";
import type { StorageContainer } from "../types";
import type { CarryingProps } from "./carryProps";
import type { CarrySession, CarryShown } from "./carrySession";
import { dropBlockerDistance, pickAt, rayAt } from "./picking";

function containerPreviewAt(
  container: StorageContainer,
  turns: number,
  ray: Ray,
  blocker: number,
  world: PlacementWorld,
) {
  const target = containerDropTarget(container, turns, ray, blocker, world);
  if (!target) return null;
  return { containerId: container.id, ...target, contents: carriedContents(container, target, world.boxes) };
}

export function useCarryAim(
  latest: RefObject<CarryingProps>,
  session: CarrySession,
  shown: CarryShown,
  three: { canvas: HTMLCanvasElement; camera: THREE.Camera; scene: THREE.Scene },
) {
  const { canvas, camera, scene } = three;
  useFrame(() => {
    const p = latest.current;
    const boxId = p.carryBoxId ?? p.dragBoxId;
    const cabinetId = p.carryCabinetId ?? p.dragCabinetId;
    const lightId = session.dragLightId;
    const entry = session.entryDrag;
    const posterId = session.dragPosterId;
    if (!boxId && !cabinetId && !lightId && !entry && !posterId) return;
    const look = isLookModeActive(canvas);
    const x = look ? 0 : session.pointer.x;
    const y = look ? 0 : session.pointer.y;
    const ray = rayAt(camera, x, y);
    const blocker = dropBlockerDistance(scene, camera, x, y);
    if (posterId) {
      const poster = p.posters.find((candidate) => candidate.id === posterId);
      const aimed = poster ? pickAt(scene, camera, x, y) : null;
      // On a wall (or a poster hanging on it), the poster's own move target; elsewhere a source poster's
      // box looks for its place.
      let hoveredId = aimed?.kind === "wall" ? aimed.segmentId : null;
      if (aimed?.kind === "poster") {
        // Over a poster, the wall cell it covers where the crosshair meets it.
        const hit = {
          x: ray.origin.x + ray.direction.x * aimed.distance,
          z: ray.origin.z + ray.direction.z * aimed.distance,
        };
        hoveredId = nearestCoveredCell(
          p.posters.find((candidate) => candidate.id === aimed.posterId),
          aimed.segmentId,
          hit,
          p.walls,
          p.world.gridWidth,
          p.world.gridDepth,
        );
      }
      const hovered = hoveredId ? p.walls.find((segment) => segment.id === hoveredId) : undefined;
      const target =
        poster && hovered
          ? posterMoveTarget(
              poster,
              hovered,
              p.walls,
              p.posters,
              { x: camera.position.x, z: camera.position.z },
              p.world.gridWidth,
              p.world.gridDepth,
            )
          : null;
      if (!sameWallTarget(session.posterTarget, target)) {
        session.posterTarget = target;
        shown.setPosterTarget(target);
      }
      const box = poster?.sourceBox;
      const next = box && !target ? boxDropTarget(box, session.turns, ray, p.world, blocker) : null;
      if (!sameBoxPreview(session.preview.box, next)) {
        session.preview.box = next;
        shown.setBoxPreview(next);
      }
    } else if (entry) {
      const aimed = pickAt(scene, camera, x, y);
      const targetId =
        aimed?.kind === "entry" && aimed.entryKind === "directory" && aimed.entryId !== entry.entryId
          ? aimed.entryId
          : null;
      if (targetId !== entry.targetId) {
        session.entryDrag = { ...entry, targetId };
        p.onEntryDragChange(session.entryDrag);
      }
    } else if (boxId) {
      const box = p.world.boxes.find((b) => b.id === boxId);
      // A managed box aimed at another managed folder box goes into it; no placement is previewed then.
      const aimed = box ? pickAt(scene, camera, x, y) : null;
      const target =
        box?.managed && aimed?.kind === "box" && aimed.id !== boxId
          ? p.world.boxes.find((b) => b.id === aimed.id && b.managed && b.sourceKind === "directory")
          : undefined;
      const targetId = target?.id ?? null;
      if (targetId !== session.moveTargetId) {
        session.moveTargetId = targetId;
        shown.setMoveTargetId(targetId);
      }
      // Aimed at a wall, with no cabinet slot in the way, the box would be mounted on it.
      const hovered =
        box && !targetId && aimed?.kind === "wall" && cabinetSlotsUnderRay(ray, p.world).length === 0
          ? p.walls.find((s) => s.id === aimed.segmentId)
          : undefined;
      const mount = hovered
        ? wallMountTarget(
            box!.id,
            hovered,
            p.walls,
            p.posters,
            { x: camera.position.x, z: camera.position.z },
            p.world.gridWidth,
            p.world.gridDepth,
          )
        : null;
      if (!sameWallTarget(session.mount, mount)) {
        session.mount = mount;
        shown.setMountPreview(mount);
      }
      const next = box && !targetId && !mount ? boxDropTarget(box, session.turns, ray, p.world, blocker) : null;
      if (!sameBoxPreview(session.preview.box, next)) {
        session.preview.box = next;
        shown.setBoxPreview(next);
      }
    } else if (lightId) {
      const next = lightDropTarget(lightId, ray, p.lights, p.world.gridWidth, p.world.gridDepth);
      if (!sameLightPreview(session.preview.light, next)) {
        session.preview.light = next;
        shown.setLightPreview(next);
      }
    } else if (cabinetId) {
      const container = p.world.containers.find((c) => c.id === cabinetId);
      const next = container ? containerPreviewAt(container, session.turns, ray, blocker, p.world) : null;
      if (!sameContainerPreview(session.preview.container, next)) {
        session.preview.container = next;
        shown.setContainerPreview(next);
      }
    }
  });
}
