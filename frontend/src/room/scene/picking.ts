// What lies under a point of the canvas: the nearest door, wall segment, poster, folder view entry, box,
// container or ceiling light, or the ground.

import * as THREE from "three";
import type { Ray } from "../placement";
import type { FloorPoint } from "../types";

export type PickTarget =
  | { kind: "door"; segmentId: string; distance: number }
  | { kind: "wall"; segmentId: string; distance: number }
  | { kind: "poster"; posterId: string; segmentId: string; distance: number }
  | { kind: "entry"; entryId: string; entryKind: "directory" | "file"; distance: number }
  | { kind: "box"; id: string; distance: number }
  | { kind: "container"; id: string; distance: number }
  | { kind: "light"; id: string; distance: number }
  | { kind: "ground"; point: FloorPoint; distance: number }
  | { kind: "ceiling"; distance: number }
  | { kind: "surface"; itemId: string; distance: number };

interface PickData {
  kind?: string;
  segmentId?: string;
  triangleSegmentIds?: readonly string[];
  ids?: readonly string[];
  /** A single mesh that stands for one box (the return portal). */
  boxId?: string;
  /** A ceiling light's fixture parts carry the light's id. */
  lightId?: string;
  surface?: string;
  posterId?: string;
  /** Every part of a folder view entry's model carries it through its group. */
  entryId?: string;
  entryKind?: "directory" | "file";
  /** The open item whose screen this plane is, and the wheel target of the reader on it. */
  surfaceItemId?: string;
  wheelTargetId?: string | null;
  /** Parts a carried object cannot pass besides walls and doors (a cabinet's posts). */
  dropBlocker?: boolean;
}

/** The folder view entry whose model the object belongs to, found by walking up its parents. */
function entryOf(object: THREE.Object3D | null): PickData | null {
  for (let node = object; node; node = node.parent) {
    const data = node.userData as PickData;
    if (data.entryId && data.entryKind) return data;
  }
  return null;
}

const raycaster = new THREE.Raycaster();
const ndc = new THREE.Vector2();
const hits: THREE.Intersection[] = [];

function targetOf(hit: THREE.Intersection): PickTarget | null {
  const data = hit.object.userData as PickData;
  const entry = entryOf(hit.object);
  if (entry) return { kind: "entry", entryId: entry.entryId!, entryKind: entry.entryKind!, distance: hit.distance };
  if (data.kind === "door" && data.segmentId)
    return { kind: "door", segmentId: data.segmentId, distance: hit.distance };
  if (data.kind === "wall" && data.triangleSegmentIds && hit.faceIndex != null) {
    const id = data.triangleSegmentIds[hit.faceIndex];
    return id ? { kind: "wall", segmentId: id, distance: hit.distance } : null;
  }
  if ((data.kind === "box" || data.kind === "container") && data.ids && hit.instanceId != null) {
    const id = data.ids[hit.instanceId];
    return id ? { kind: data.kind, id, distance: hit.distance } : null;
  }
  if (data.kind === "poster" && data.posterId && data.segmentId)
    return { kind: "poster", posterId: data.posterId, segmentId: data.segmentId, distance: hit.distance };
  if (data.kind === "box" && data.boxId) return { kind: "box", id: data.boxId, distance: hit.distance };
  if (data.kind === "light" && data.lightId) return { kind: "light", id: data.lightId, distance: hit.distance };
  if (data.surface === "ground")
    return { kind: "ground", point: { x: hit.point.x, z: hit.point.z }, distance: hit.distance };
  if (data.surface === "ceiling") return { kind: "ceiling", distance: hit.distance };
  if (data.kind === "surface" && data.surfaceItemId)
    return { kind: "surface", itemId: data.surfaceItemId, distance: hit.distance };
  return null;
}

/** What a target names, so that two presses can be told to be on the same thing; null for the ground or
 *  the ceiling. */
export function pickedThing(target: PickTarget): string | null {
  switch (target.kind) {
    case "door":
    case "wall":
      return `${target.kind}:${target.segmentId}`;
    case "poster":
      return `poster:${target.posterId}`;
    case "surface":
      return `surface:${target.itemId}`;
    case "entry":
      return `entry:${target.entryKind}:${target.entryId}`;
    case "box":
    case "container":
    case "light":
      return `${target.kind}:${target.id}`;
    default:
      return null;
  }
}

/** Where a pointer event lies on the canvas, in normalised device coordinates (x, y in −1..1, y up). */
export function pointerNdc(canvas: HTMLElement, event: { clientX: number; clientY: number }): { x: number; y: number } {
  const rect = canvas.getBoundingClientRect();
  return {
    x: ((event.clientX - rect.left) / Math.max(1, rect.width)) * 2 - 1,
    y: -(((event.clientY - rect.top) / Math.max(1, rect.height)) * 2 - 1),
  };
}

/** The nearest pickable target at normalised device coordinates (x, y in −1..1). */
export function pickAt(scene: THREE.Object3D, camera: THREE.Camera, x: number, y: number): PickTarget | null {
  ndc.set(x, y);
  raycaster.setFromCamera(ndc, camera);
  hits.length = 0;
  raycaster.intersectObject(scene, true, hits);
  for (const hit of hits) {
    const target = targetOf(hit);
    if (target) return target;
  }
  return null;
}

/** The ray through normalised device coordinates, as plain numbers for the placement rules. */
export function rayAt(camera: THREE.Camera, x: number, y: number): Ray {
  ndc.set(x, y);
  raycaster.setFromCamera(ndc, camera);
  const { origin, direction } = raycaster.ray;
  return {
    origin: { x: origin.x, y: origin.y, z: origin.z },
    direction: { x: direction.x, y: direction.y, z: direction.z },
  };
}

/** The distance along that ray to the first wall, door or cabinet post, which a carried object cannot
 *  pass. */
export function dropBlockerDistance(scene: THREE.Object3D, camera: THREE.Camera, x: number, y: number): number {
  ndc.set(x, y);
  raycaster.setFromCamera(ndc, camera);
  hits.length = 0;
  raycaster.intersectObject(scene, true, hits);
  for (const hit of hits) {
    const data = hit.object.userData as PickData;
    if (data.kind === "wall" || data.kind === "door" || data.dropBlocker) return hit.distance;
  }
  return Infinity;
}

/** The wheel target of the first screen along the crosshair ray; any other pickable object met first
 *  ends the search. */
export function wheelTargetAt(scene: THREE.Object3D, camera: THREE.Camera): string | null {
  ndc.set(0, 0);
  raycaster.setFromCamera(ndc, camera);
  hits.length = 0;
  raycaster.intersectObject(scene, true, hits);
  for (const hit of hits) {
    const data = hit.object.userData as PickData;
    if (data.kind === "surface" && data.wheelTargetId) return data.wheelTargetId;
    if (targetOf(hit)) return null;
  }
  return null;
}
