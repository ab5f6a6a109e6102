// What the walker's keys and clicks act on in the scene: the target of a context menu, and the boxes in
// view that Tab steps through.

import * as THREE from "three";
import { sideSeenFrom } from "../geometry";
import { defaultPlacement } from "../placement";
import { pickAt, rayAt } from "./picking";
import type { WalkerControllerProps } from "./walkerProps";

/** The context menu for what lies at normalised device coordinates: a folder view entry, a box, a
 *  container, the floor (with a new item's place), a poster, a wall, window or door (with the side it
 *  is seen from) or the ceiling. */
export function openContextAt(
  p: WalkerControllerProps,
  scene: THREE.Object3D,
  camera: THREE.Camera,
  x: number,
  y: number,
): void {
  if (p.busy || p.readOnly) return;
  const target = pickAt(scene, camera, x, y);
  if (target?.kind === "entry") {
    p.onContext?.({ target: "managedEntry", entryId: target.entryId, entryKind: target.entryKind });
  } else if (target?.kind === "box") {
    p.onSelectCabinet?.(null);
    p.onContext?.({ target: "box", boxId: target.id });
  } else if (target?.kind === "container") {
    p.onSelect?.(null);
    p.onSelectCabinet?.(target.id);
    p.onContext?.({ target: "cabinet", cabinetId: target.id });
  } else if (target?.kind === "ground") {
    p.onSelect?.(null);
    p.onSelectCabinet?.(null);
    p.onContext?.({ target: "floor", placement: defaultPlacement(rayAt(camera, x, y), p.placementWorld) });
  } else if (target?.kind === "poster") {
    p.onPosterContext?.(target.posterId);
  } else if (target?.kind === "wall" || target?.kind === "door") {
    const segment = p.segments.find((s) => s.id === target.segmentId);
    if (segment) p.onSegmentClick?.(segment.id, sideSeenFrom(segment, camera.position, p.gridWidth, p.gridDepth));
  } else if (target?.kind === "ceiling") {
    p.onCeilingClick?.();
  }
}

const tabFrustum = new THREE.Frustum();
const tabMatrix = new THREE.Matrix4();
const tabSphere = new THREE.Sphere();

/** The boxes at least partly in view, in list order. */
export function boxesInView(
  camera: THREE.Camera,
  spheres: WalkerControllerProps["boxSpheres"],
  skip: string | null,
): string[] {
  camera.updateMatrixWorld();
  tabMatrix.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  tabFrustum.setFromProjectionMatrix(tabMatrix);
  const ids: string[] = [];
  for (const s of spheres) {
    if (s.id === skip) continue;
    tabSphere.center.set(s.x, s.y, s.z);
    tabSphere.radius = s.radius;
    if (tabFrustum.intersectsSphere(tabSphere)) ids.push(s.id);
  }
  return ids;
}
