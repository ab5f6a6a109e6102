// What the room draws: the chunk window around the camera, the object limit with its priority objects,
// and the nearest lights that may cast shadows.

import { CHUNK_CELLS, boxFootprint, cellAt, containerFootprint, footprintCentre, footprintRect } from "./geometry";
import type { CellRect, FloorPoint, RoomBox, StorageContainer } from "./types";

const VALID_DISTANCES = new Set([1, 3, 5, 7]);

/** The chunk window of a render distance around the camera, clamped to the grid. */
export function chunkWindow(
  camera: FloorPoint,
  renderDistanceChunks: number,
  gridWidth: number,
  gridDepth: number,
): CellRect {
  const distance = VALID_DISTANCES.has(renderDistanceChunks) ? renderDistanceChunks : 3;
  const half = Math.floor(distance / 2);
  const { cellX, cellZ } = cellAt(camera, gridWidth, gridDepth);
  const originX = Math.floor(cellX / CHUNK_CELLS) * CHUNK_CELLS;
  const originZ = Math.floor(cellZ / CHUNK_CELLS) * CHUNK_CELLS;
  return {
    minX: Math.max(0, originX - CHUNK_CELLS * half),
    minZ: Math.max(0, originZ - CHUNK_CELLS * half),
    maxX: Math.min(gridWidth, originX + CHUNK_CELLS * (half + 1)),
    maxZ: Math.min(gridDepth, originZ + CHUNK_CELLS * (half + 1)),
  };
}

/** The key of the camera's chunk, which decides when the window must be replaced. */
export function chunkOriginKey(camera: FloorPoint, gridWidth: number, gridDepth: number): string {
  const { cellX, cellZ } = cellAt(camera, gridWidth, gridDepth);
  return `${Math.floor(cellX / CHUNK_CELLS)}\u0000${Math.floor(cellZ / CHUNK_CELLS)}`;
}

/** Whether a footprint overlaps the window's interior (touching edges do not count). */
export function overlapsWindow(rect: CellRect, window: CellRect): boolean {
  return rect.minX < window.maxX && rect.maxX > window.minX && rect.minZ < window.maxZ && rect.maxZ > window.minZ;
}

/** "mounted": a file or folder hung on a wall; like a box it is drawn whether posters are on or off. */
export type CullKind = "box" | "cabinet" | "poster" | "mounted";

export interface CullCandidate {
  id: string;
  kind: CullKind;
  /** The footprint that decides whether the object is in the chunk window. */
  rect: CellRect;
  /** The floor point the distance to the camera is measured to. */
  centre: FloorPoint;
  priority: boolean;
}

export interface CullOptions {
  window: CellRect;
  camera: FloorPoint;
  maxRenderedObjects: number | null;
  postersEnabled: boolean;
}

/** A box as the culling sees it: its footprint and the floor point its distance is measured to. */
export function boxCullCandidate(box: RoomBox, gridWidth: number, gridDepth: number, priority: boolean): CullCandidate {
  const footprint = boxFootprint(box.size, box.rotationQuarterTurns);
  return {
    id: box.id,
    kind: "box",
    rect: footprintRect(box.gridX, box.gridZ, footprint),
    centre: footprintCentre(box.gridX, box.gridZ, footprint.x, footprint.z, gridWidth, gridDepth),
    priority,
  };
}

/** A storage container as the culling sees it; it is never a priority object. */
export function containerCullCandidate(
  container: StorageContainer,
  gridWidth: number,
  gridDepth: number,
): CullCandidate {
  const footprint = containerFootprint(container.kind, container.rotationQuarterTurns);
  return {
    id: container.id,
    kind: "cabinet",
    rect: footprintRect(container.gridX, container.gridZ, footprint),
    centre: footprintCentre(container.gridX, container.gridZ, footprint.x, footprint.z, gridWidth, gridDepth),
    priority: false,
  };
}

/** A wall poster as the culling sees it, from the cells it covers: a mounted source counts as a mounted
 *  object, any other as a poster; its distance is measured to the middle of those cells. */
export function posterCullCandidate(
  poster: { id: string; kind?: string },
  rect: CellRect,
  gridWidth: number,
  gridDepth: number,
  priority: boolean,
): CullCandidate {
  return {
    id: poster.id,
    kind: poster.kind === "source" ? "mounted" : "poster",
    rect,
    centre: { x: (rect.minX + rect.maxX) / 2 - gridWidth / 2, z: (rect.minZ + rect.maxZ) / 2 - gridDepth / 2 },
    priority,
  };
}

const KIND_ORDER: Readonly<Record<CullKind, number>> = { box: 0, cabinet: 1, poster: 2, mounted: 2 };

/**
 * The ids of the objects to draw: every priority object, then the nearest candidates in the window up
 * to the object limit (ties by kind, then list order). Posters other than priority ones need posters on;
 * mounted files and folders do not.
 */
export function cullObjects(objects: readonly CullCandidate[], options: CullOptions): Set<string> {
  const drawn = new Set<string>();
  const candidates: { object: CullCandidate; order: number; distance: number }[] = [];
  objects.forEach((object, order) => {
    if (object.priority) {
      drawn.add(object.id);
      return;
    }
    if (object.kind === "poster" && !options.postersEnabled) return;
    if (!overlapsWindow(object.rect, options.window)) return;
    const dx = object.centre.x - options.camera.x;
    const dz = object.centre.z - options.camera.z;
    candidates.push({ object, order, distance: dx * dx + dz * dz });
  });
  if (options.maxRenderedObjects === null) {
    for (const c of candidates) drawn.add(c.object.id);
    return drawn;
  }
  candidates.sort(
    (a, b) => a.distance - b.distance || KIND_ORDER[a.object.kind] - KIND_ORDER[b.object.kind] || a.order - b.order,
  );
  const room = Math.max(0, options.maxRenderedObjects - drawn.size);
  for (const c of candidates.slice(0, room)) drawn.add(c.object.id);
  return drawn;
}

/** The camera point used for culling distances moves only after the camera has moved 1 m or more. */
export function refreshedCullingPoint(last: FloorPoint | null, camera: FloorPoint): FloorPoint {
  if (last && Math.hypot(camera.x - last.x, camera.z - last.z) < 1) return last;
  return { x: camera.x, z: camera.z };
}

/**
 * Which lights cast shadows: the first `maxShadowLights` by distance from their point to the camera, ties
 * by list order. Writes the answer into `out` (one flag per light) and the distances into `scratch`, so
 * the frame loop allocates nothing: the nearest untaken light is taken once per shadow, with no sort (its
 * comparator and the engine's merge buffer would be garbage every frame) for the dozen lights a room has.
 */
export function rankShadowLights(
  lightPoints: readonly FloorPoint[],
  camera: FloorPoint,
  maxShadowLights: number,
  out: boolean[],
  scratch: number[] = [],
): boolean[] {
  const count = lightPoints.length;
  out.length = count;
  scratch.length = count;
  for (let i = 0; i < count; i += 1) {
    const p = lightPoints[i] as FloorPoint;
    scratch[i] = (p.x - camera.x) ** 2 + (p.z - camera.z) ** 2;
    out[i] = false;
  }
  const limit = Math.max(0, Math.min(count, Math.floor(maxShadowLights)));
  for (let r = 0; r < limit; r += 1) {
    let nearest = -1;
    for (let i = 0; i < count; i += 1) {
      if (out[i]) continue;
      if (nearest < 0 || (scratch[i] as number) < (scratch[nearest] as number)) nearest = i;
    }
    out[nearest] = true;
  }
  return out;
}
