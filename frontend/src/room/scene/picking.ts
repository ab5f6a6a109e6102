// What lies under a point of the canvas: the nearest door, wall segment, poster, box, container or ceiling light,
// or the ground.

import * as THREE from "three";
import type { Ray } from "../placement";
import type { FloorPoint } from "../types";

export type PickTarget =
  | { kind: "door"; segmentId: string; distance: number }
  | { kind: "wall"; segmentId: string; distance: number }
  | { kind: "poster"; posterId: string; segmentId: string; distance: number }
  | { kind: "box"; id: string; distance: number }
  | { kind: "container"; id: string; distance: number }
  | { kind: "light"; id: string; distance: number }
  | { kind: "ground"; point: FloorPoint; distance: number }
  | { kind: "ceiling"; distance: number };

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
}

const raycaster = new THREE.Raycaster();
const ndc = new THREE.Vector2();
const hits: THREE.Intersection[] = [];

function targetOf(hit: THREE.Intersection): PickTarget | null {
  const data = hit.object.userData as PickData;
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
  return null;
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

/** The distance along that ray to the first wall or door, which a carried object cannot pass. */
export function dropBlockerDistance(scene: THREE.Object3D, camera: THREE.Camera, x: number, y: number): number {
  ndc.set(x, y);
  raycaster.setFromCamera(ndc, camera);
  hits.length = 0;
  raycaster.intersectObject(scene, true, hits);
  for (const hit of hits) {
    const kind = (hit.object.userData as PickData).kind;
    if (kind === "wall" || kind === "door") return hit.distance;
  }
  return Infinity;
}
