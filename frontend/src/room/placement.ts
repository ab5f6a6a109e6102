// Where boxes and storage containers may stand: the placement, support and container-fit rules, the
// contents a turned container carries, the free place beside a container and the drop target under a
// ray. Pure, so the scene, the application view and the plan editor share one answer.

import {
  BOX_LEVEL_HEIGHT,
  WALL_HEIGHT as CEILING_HEIGHT,
  boundaryInnerFace,
  boxExtent,
  boxFootprint,
  containerFootprint,
  footprintRect,
  normaliseQuarterTurns,
  segmentCrossesFootprint,
  segmentSpan,
  sideSeenFrom,
  type SegmentSide,
} from "./geometry";
import type { BoundarySide, BoxSize, CellRect, FloorPoint, PlanSegment, RoomBox, StorageContainer } from "./types";

/** A box's top may not pass this level. */
export const MAX_STACK_LEVEL = 5;
export const CABINET_SHELVES = 4;
/** How far before a drop blocker a box aimed at it is shown. */
export const BLOCKED_STANDOFF = 0.45;
const BLOCKER_TOLERANCE = 0.02;
const CABINET_HEIGHT = CABINET_SHELVES * BOX_LEVEL_HEIGHT;

export type PlacementReason = "none" | "bounds" | "height" | "occupied" | "wall" | "cabinet" | "unsupported";

export interface PlacementWorld {
  gridWidth: number;
  gridDepth: number;
  boxes: readonly RoomBox[];
  containers: readonly StorageContainer[];
  segments: readonly Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">[];
}

export interface BoxPosition {
  gridX: number;
  gridY: number;
  gridZ: number;
  rotationQuarterTurns: number;
}

type Placed = Pick<RoomBox, "size" | "gridX" | "gridY" | "gridZ" | "rotationQuarterTurns">;

const finiteOr0 = (v: number) => (Number.isFinite(v) ? v : 0);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function boxRect(box: Placed): CellRect {
  return footprintRect(box.gridX, box.gridZ, boxFootprint(box.size, box.rotationQuarterTurns));
}

function rectsOverlap(a: CellRect, b: CellRect): boolean {
  return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

function rectInside(inner: CellRect, outer: CellRect): boolean {
  return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minZ >= outer.minZ && inner.maxZ <= outer.maxZ;
}

const levelsOf = (box: Pick<RoomBox, "size">) => boxExtent(box.size).levels;

/** A grid position from arbitrary numbers: rounded, non-finite values 0, kept inside the room. */
export function clampBoxPosition(
  size: BoxSize,
  turns: number,
  gridX: number,
  gridY: number,
  gridZ: number,
  gridWidth: number,
  gridDepth: number,
): BoxPosition {
  const rotationQuarterTurns = normaliseQuarterTurns(turns);
  const footprint = boxFootprint(size, rotationQuarterTurns);
  return {
    gridX: clamp(Math.round(finiteOr0(gridX)), 0, Math.max(0, gridWidth - footprint.x)),
    gridY: clamp(Math.round(finiteOr0(gridY)), 0, MAX_STACK_LEVEL - boxExtent(size).levels),
    gridZ: clamp(Math.round(finiteOr0(gridZ)), 0, Math.max(0, gridDepth - footprint.z)),
    rotationQuarterTurns,
  };
}

export function containerRect(container: Pick<StorageContainer, "kind" | "gridX" | "gridZ" | "rotationQuarterTurns">) {
  return footprintRect(
    container.gridX,
    container.gridZ,
    containerFootprint(container.kind, container.rotationQuarterTurns),
  );
}

/** Whether a box at its place is content of the container: organiser boxes take any floor box inside;
 *  cabinets only normal boxes in their row on shelves 0..3. */
export function fitsInContainer(box: Placed, container: StorageContainer): boolean {
  const rect = boxRect(box);
  const area = containerRect(container);
  if (!rectInside(rect, area)) return false;
  if (container.kind === "box") return box.gridY === 0;
  return box.size === "normal" && box.gridY >= 0 && box.gridY < CABINET_SHELVES;
}

/** The one container the box overlaps and fits in, or null. */
export function containerOf(box: Placed, containers: readonly StorageContainer[]): StorageContainer | null {
  const rect = boxRect(box);
  for (const container of containers) {
    if (rectsOverlap(rect, containerRect(container)) && fitsInContainer(box, container)) return container;
  }
  return null;
}

export function contentsOf(container: StorageContainer, boxes: readonly RoomBox[]): RoomBox[] {
  return boxes.filter((box) => {
    const rect = boxRect(box);
    return rectsOverlap(rect, containerRect(container)) && fitsInContainer(box, container);
  });
}

/** Whether another box, not inside a container, rests on this one: such a box cannot be dragged. */
export function supportsOthers(box: RoomBox, boxes: readonly RoomBox[], containers: readonly StorageContainer[]) {
  const rect = boxRect(box);
  const top = box.gridY + levelsOf(box);
  return boxes.some(
    (other) =>
      other.id !== box.id &&
      other.gridY === top &&
      rectsOverlap(rect, boxRect(other)) &&
      containerOf(other, containers) === null,
  );
}

/** On the floor, carrying nothing and in no container: what the clean-up selection takes. */
export function isLooseBox(box: RoomBox, boxes: readonly RoomBox[], containers: readonly StorageContainer[]) {
  return box.gridY === 0 && !supportsOthers(box, boxes, containers) && containerOf(box, containers) === null;
}

function volumesOverlap(a: Placed, b: Placed): boolean {
  if (!rectsOverlap(boxRect(a), boxRect(b))) return false;
  return a.gridY < b.gridY + levelsOf(b) && b.gridY < a.gridY + levelsOf(a);
}

/** Checks a box (by id, size) at a candidate position; the first failing rule names the reason. */
export function boxPlacementReason(
  box: Pick<RoomBox, "id" | "size">,
  at: BoxPosition,
  world: PlacementWorld,
): PlacementReason {
  const candidate: Placed = { size: box.size, ...at };
  const rect = boxRect(candidate);
  const levels = levelsOf(candidate);
  if (at.gridX < 0 || at.gridY < 0 || at.gridZ < 0 || rect.maxX > world.gridWidth || rect.maxZ > world.gridDepth)
    return "bounds";
  if (at.gridY + levels > MAX_STACK_LEVEL) return "height";
  const others = world.boxes.filter((other) => other.id !== box.id);
  if (others.some((other) => volumesOverlap(candidate, other))) return "occupied";
  if (world.segments.some((segment) => segmentCrossesFootprint(segment, rect))) return "wall";
  const overlapped = world.containers.filter((c) => rectsOverlap(rect, containerRect(c)));
  if (overlapped.length > 0 && !(overlapped.length === 1 && fitsInContainer(candidate, overlapped[0]!)))
    return "cabinet";
  if (at.gridY > 0 && overlapped.length === 0) {
    for (let x = rect.minX; x < rect.maxX; x += 1) {
      for (let z = rect.minZ; z < rect.maxZ; z += 1) {
        const cell = { minX: x, minZ: z, maxX: x + 1, maxZ: z + 1 };
        const held = others.some(
          (other) =>
            rectsOverlap(cell, boxRect(other)) &&
            other.gridY <= at.gridY - 1 &&
            other.gridY + levelsOf(other) > at.gridY - 1,
        );
        if (!held) return "unsupported";
      }
    }
  }
  return "none";
}

/**
 * Where a container's contents go when it moves to (gridX, gridZ) and turns by `addedTurns`: each box
 * keeps its offset in the container's own frame and turns along.
 */
export function carriedContents(
  container: StorageContainer,
  target: { gridX: number; gridZ: number; rotationQuarterTurns: number },
  boxes: readonly RoomBox[],
): RoomBox[] {
  const d = normaliseQuarterTurns(target.rotationQuarterTurns - container.rotationQuarterTurns);
  const { x: X, z: Z } = containerFootprint(container.kind, container.rotationQuarterTurns);
  return contentsOf(container, boxes).map((box) => {
    const dx = box.gridX - container.gridX;
    const dz = box.gridZ - container.gridZ;
    const { x: bx, z: bz } = boxFootprint(box.size, box.rotationQuarterTurns);
    const offsets: [number, number][] = [
      [dx, dz],
      [Z - dz - bz, dx],
      [X - dx - bx, Z - dz - bz],
      [dz, X - dx - bx],
    ];
    const [ox, oz] = offsets[d]!;
    return {
      ...box,
      gridX: target.gridX + ox,
      gridZ: target.gridZ + oz,
      rotationQuarterTurns: normaliseQuarterTurns(box.rotationQuarterTurns + d),
    };
  });
}

/** Checks a container at a candidate place; when it moves, its carried contents must fit there too. */
export function containerPlacementReason(
  container: StorageContainer,
  target: { gridX: number; gridZ: number; rotationQuarterTurns: number },
  world: PlacementWorld,
  moving: boolean,
): PlacementReason {
  const moved: StorageContainer = { ...container, ...target };
  const rect = containerRect(moved);
  if (rect.minX < 0 || rect.minZ < 0 || rect.maxX > world.gridWidth || rect.maxZ > world.gridDepth) return "bounds";
  const contents = moving ? new Set(contentsOf(container, world.boxes).map((b) => b.id)) : new Set<string>();
  if (world.boxes.some((box) => !contents.has(box.id) && rectsOverlap(rect, boxRect(box)))) return "occupied";
  if (world.containers.some((other) => other.id !== container.id && rectsOverlap(rect, containerRect(other))))
    return "cabinet";
  if (world.segments.some((segment) => segmentCrossesFootprint(segment, rect))) return "wall";
  if (!moving) return "none";
  const carried = carriedContents(container, target, world.boxes);
  const staying = world.boxes.filter((box) => !contents.has(box.id));
  const containers = world.containers.map((c) => (c.id === container.id ? moved : c));
  for (const box of carried) {
    const reason = boxPlacementReason(box, box, { ...world, boxes: [...staying, ...carried], containers });
    if (reason !== "none") return reason;
  }
  return "none";
}

/** A free floor place beside a container for a box taken out of it, or null. */
export function freePlaceBeside(
  container: StorageContainer,
  box: RoomBox,
  world: PlacementWorld,
  reference: { gridX: number; gridZ: number } = { gridX: container.gridX, gridZ: container.gridZ },
): BoxPosition | null {
  const area = containerRect(container);
  const { x: bx, z: bz } = boxFootprint(box.size, box.rotationQuarterTurns);
  const only = { ...world, containers: [container] };
  for (const gap of [2, 1]) {
    const candidates = [
      { gridX: area.minX - gap - bx, gridZ: box.gridZ },
      { gridX: area.maxX + gap, gridZ: box.gridZ },
      { gridX: box.gridX, gridZ: area.minZ - gap - bz },
      { gridX: box.gridX, gridZ: area.maxZ + gap },
    ].sort(
      (a, b) =>
        (a.gridX - reference.gridX) ** 2 +
        (a.gridZ - reference.gridZ) ** 2 -
        ((b.gridX - reference.gridX) ** 2 + (b.gridZ - reference.gridZ) ** 2),
    );
    for (const c of candidates) {
      const at = { ...c, gridY: 0, rotationQuarterTurns: box.rotationQuarterTurns };
      if (boxPlacementReason(box, at, only) === "none") return at;
    }
  }
  return null;
}

/** The lowest cell of a box of this size and turn whose footprint is centred nearest a metre point. */
export function snapBoxToPoint(
  size: BoxSize,
  turns: number,
  point: FloorPoint,
  level: number,
  gridWidth: number,
  gridDepth: number,
): BoxPosition {
  const footprint = boxFootprint(size, turns);
  return clampBoxPosition(
    size,
    turns,
    point.x + gridWidth / 2 - footprint.x / 2,
    level,
    point.z + gridDepth / 2 - footprint.z / 2,
    gridWidth,
    gridDepth,
  );
}

export interface Ray {
  origin: { x: number; y: number; z: number };
  direction: { x: number; y: number; z: number };
}

export interface BoxPreview extends BoxPosition {
  boxId: string;
  valid: boolean;
  reason: PlacementReason;
}

function planeHit(ray: Ray, y: number): { distance: number; point: FloorPoint } | null {
  if (Math.abs(ray.direction.y) < 1e-9) return null;
  const t = (y - ray.origin.y) / ray.direction.y;
  if (!(t > 0)) return null;
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z);
  return { distance: t * len, point: { x: ray.origin.x + t * ray.direction.x, z: ray.origin.z + t * ray.direction.z } };
}

function insideRect(point: FloorPoint, rect: CellRect, gridWidth: number, gridDepth: number) {
  const gx = point.x + gridWidth / 2;
  const gz = point.z + gridDepth / 2;
  return gx >= rect.minX && gx <= rect.maxX && gz >= rect.minZ && gz <= rect.maxZ;
}

/** The entry distance of a ray into an axis-aligned box, or null. */
function rayBoxEntry(ray: Ray, min: number[], max: number[]): number | null {
  const o = [ray.origin.x, ray.origin.y, ray.origin.z];
  const d = [ray.direction.x, ray.direction.y, ray.direction.z];
  let near = 0;
  let far = Infinity;
  for (let i = 0; i < 3; i += 1) {
    if (Math.abs(d[i]!) < 1e-12) {
      if (o[i]! < min[i]! || o[i]! > max[i]!) return null;
      continue;
    }
    let t1 = (min[i]! - o[i]!) / d[i]!;
    let t2 = (max[i]! - o[i]!) / d[i]!;
    if (t1 > t2) [t1, t2] = [t2, t1];
    near = Math.max(near, t1);
    far = Math.min(far, t2);
    if (near > far) return null;
  }
  return near;
}

type Candidate = { distance: number; position: BoxPosition };

/** The cabinet slots the ray meets (against each cabinet's box from the floor to its top shelf): the
 *  slot along the cabinet and the shelf by the hit height, with the distance of the hit. */
export function cabinetSlotsUnderRay(
  ray: Ray,
  world: Pick<PlacementWorld, "gridWidth" | "gridDepth" | "containers">,
): { distance: number; cell: { gridX: number; gridY: number; gridZ: number } }[] {
  const { gridWidth: W, gridDepth: D } = world;
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z) || 1;
  const slots = [];
  for (const container of world.containers) {
    if (container.kind !== "cabinet") continue;
    const rect = containerRect(container);
    const t = rayBoxEntry(
      ray,
      [rect.minX - W / 2, 0, rect.minZ - D / 2],
      [rect.maxX - W / 2, CABINET_HEIGHT, rect.maxZ - D / 2],
    );
    if (t === null) continue;
    const hit = {
      x: ray.origin.x + t * ray.direction.x,
      y: ray.origin.y + t * ray.direction.y,
      z: ray.origin.z + t * ray.direction.z,
    };
    const odd = normaliseQuarterTurns(container.rotationQuarterTurns) % 2 === 1;
    const along = odd ? hit.z + D / 2 - rect.minZ : hit.x + W / 2 - rect.minX;
    const slot = clamp(Math.floor(along), 0, CABINET_SHELVES - 1);
    const level = clamp(Math.floor(hit.y / BOX_LEVEL_HEIGHT), 0, CABINET_SHELVES - 1);
    slots.push({
      distance: t * len,
      cell: {
        gridX: odd ? rect.minX : rect.minX + slot,
        gridY: level,
        gridZ: odd ? rect.minZ + slot : rect.minZ,
      },
    });
  }
  return slots;
}

/**
 * The preview of a carried or dragged box under a ray: the nearest floor, box top, container level or
 * cabinet slot before the first drop blocker wins; with none but a blocker ahead, the box stands 0.45 m
 * before the blocker and is blocked (`wall`); with neither there is no preview.
 */
export function boxDropTarget(
  box: Pick<RoomBox, "id" | "size">,
  turns: number,
  ray: Ray,
  world: PlacementWorld,
  blockerDistance: number = Infinity,
): BoxPreview | null {
  const { gridWidth: W, gridDepth: D } = world;
  const rotationQuarterTurns = normaliseQuarterTurns(turns);
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z) || 1;
  const candidates: Candidate[] = [];
  const addPlane = (y: number, level: number, rect: CellRect | null) => {
    const hit = planeHit(ray, y);
    if (!hit) return;
    if (
      rect ? !insideRect(hit.point, rect, W, D) : !insideRect(hit.point, { minX: 0, minZ: 0, maxX: W, maxZ: D }, W, D)
    )
      return;
    candidates.push({
      distance: hit.distance,
      position: snapBoxToPoint(box.size, rotationQuarterTurns, hit.point, level, W, D),
    });
  };
  addPlane(0, 0, null);
  for (const other of world.boxes) {
    if (other.id === box.id) continue;
    const top = other.gridY + levelsOf(other);
    addPlane(top * BOX_LEVEL_HEIGHT, top, boxRect(other));
  }
  for (const container of world.containers) {
    const rect = containerRect(container);
    for (let k = 0; k < CABINET_SHELVES; k += 1) addPlane(k * BOX_LEVEL_HEIGHT, k, rect);
  }
  for (const slot of cabinetSlotsUnderRay(ray, world))
    candidates.push({ distance: slot.distance, position: { ...slot.cell, rotationQuarterTurns } });
  const limit = blockerDistance + BLOCKER_TOLERANCE;
  let best: Candidate | null = null;
  for (const c of candidates) if (c.distance <= limit && (!best || c.distance < best.distance)) best = c;
  if (!best) {
    if (!Number.isFinite(blockerDistance)) return null;
    const reach = Math.max(0, blockerDistance - BLOCKED_STANDOFF) / len;
    const point = { x: ray.origin.x + reach * ray.direction.x, z: ray.origin.z + reach * ray.direction.z };
    return {
      boxId: box.id,
      ...snapBoxToPoint(box.size, rotationQuarterTurns, point, 0, W, D),
      valid: false,
      reason: "wall",
    };
  }
  const reason = boxPlacementReason(box, best.position, world);
  return { boxId: box.id, ...best.position, valid: reason === "none", reason };
}

/** The cell and level for a new item under a ray (no blocker limit), else 4 m ahead on the floor. */
export function defaultPlacement(ray: Ray, world: PlacementWorld): { gridX: number; gridY: number; gridZ: number } {
  const target = boxDropTarget({ id: "", size: "normal" }, 0, ray, world);
  if (target) return { gridX: target.gridX, gridY: target.gridY, gridZ: target.gridZ };
  const flat = Math.hypot(ray.direction.x, ray.direction.z) || 1;
  const point = { x: ray.origin.x + (4 * ray.direction.x) / flat, z: ray.origin.z + (4 * ray.direction.z) / flat };
  const at = snapBoxToPoint("normal", 0, point, 0, world.gridWidth, world.gridDepth);
  return { gridX: at.gridX, gridY: 0, gridZ: at.gridZ };
}

export interface LightPreview {
  lightId: string;
  gridX: number;
  gridZ: number;
  valid: boolean;
}

/**
 * Where a dragged ceiling light would go: the grid point where the ray meets the ceiling (only a ray
 * pointing upwards does), valid when no other light stands there.
 */
export function lightDropTarget(
  lightId: string,
  ray: Ray,
  lights: readonly { id: string; gridX: number; gridZ: number }[],
  gridWidth: number,
  gridDepth: number,
): LightPreview | null {
  if (!(ray.direction.y > 1e-9)) return null;
  const t = (CEILING_HEIGHT - ray.origin.y) / ray.direction.y;
  if (!(t > 0) || !Number.isFinite(t)) return null;
  const x = ray.origin.x + t * ray.direction.x;
  const z = ray.origin.z + t * ray.direction.z;
  const gridX = clamp(Math.round(finiteOr0(x) + gridWidth / 2), 0, gridWidth);
  const gridZ = clamp(Math.round(finiteOr0(z) + gridDepth / 2), 0, gridDepth);
  const valid = !lights.some((light) => light.id !== lightId && light.gridX === gridX && light.gridZ === gridZ);
  return { lightId, gridX, gridZ, valid };
}

/**
 * Where a dragged container's footprint goes: it follows the ray's floor point, snapped and kept inside
 * the room; a floor point beyond the first drop blocker puts it 0.45 m before the blocker, blocked.
 */
export function containerDropTarget(
  container: StorageContainer,
  turns: number,
  ray: Ray,
  blockerDistance: number,
  world: PlacementWorld,
): { gridX: number; gridZ: number; rotationQuarterTurns: number; valid: boolean; reason: PlacementReason } | null {
  const hit = planeHit(ray, 0);
  if (!hit) return null;
  const footprint = containerFootprint(container.kind, turns);
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z) || 1;
  let point = hit.point;
  let blocked = false;
  if (hit.distance > blockerDistance + BLOCKER_TOLERANCE) {
    const reach = Math.max(0, blockerDistance - BLOCKED_STANDOFF) / len;
    point = { x: ray.origin.x + reach * ray.direction.x, z: ray.origin.z + reach * ray.direction.z };
    blocked = true;
  }
  const target = {
    gridX: clamp(
      Math.round(point.x + world.gridWidth / 2 - footprint.x / 2),
      0,
      Math.max(0, world.gridWidth - footprint.x),
    ),
    gridZ: clamp(
      Math.round(point.z + world.gridDepth / 2 - footprint.z / 2),
      0,
      Math.max(0, world.gridDepth - footprint.z),
    ),
    rotationQuarterTurns: normaliseQuarterTurns(turns),
  };
  const reason: PlacementReason = blocked ? "wall" : containerPlacementReason(container, target, world, true);
  return { ...target, valid: reason === "none", reason };
}

/** The cells a poster covers on its side of the wall, as the wall records name them. */
export interface WallFaceHolder {
  id?: string;
  segmentId: string;
  coveredSegmentIds?: readonly string[] | null;
  side: string;
}

export const MOUNT_RUN_CELLS = 8;

export interface WallMountPreview {
  boxId: string;
  /** The hovered segment, which the mount command is sent for. */
  segmentId: string;
  side: SegmentSide;
  /** The run's cells the mounted source would cover, in order along the wall. */
  cellIds: string[];
  valid: boolean;
}

type RunSegment = Pick<PlanSegment, "id" | "kind" | "gridX" | "gridZ" | "orientation" | "span"> & {
  boundarySide?: string | null;
};

/** The run of span-1 wall cells that a hovered wall cell belongs to, seen from the side a poster would
 *  face: the inner side at the outer wall, else the side the walker stands; `free` tells the cells of
 *  that run no poster covers on that side (one poster may be left out, the one being moved). */
function wallRun(
  hovered: RunSegment,
  segments: readonly RunSegment[],
  posters: readonly WallFaceHolder[],
  viewer: FloorPoint,
  gridWidth: number,
  gridDepth: number,
  ignoredPosterId: string | null = null,
) {
  const boundary = (hovered.boundarySide ?? null) as BoundarySide | null;
  const side: SegmentSide = boundary
    ? boundaryInnerFace(boundary)
    : sideSeenFrom(hovered, viewer, gridWidth, gridDepth);
  const horizontal = hovered.orientation === "horizontal";
  const line = (s: RunSegment) => (horizontal ? s.gridZ : s.gridX);
  const along = (s: RunSegment) => (horizontal ? s.gridX : s.gridZ);
  const byPosition = new Map<number, RunSegment>();
  for (const s of segments) {
    if (
      s.kind === "wall" &&
      segmentSpan(s) === 1 &&
      s.orientation === hovered.orientation &&
      line(s) === line(hovered) &&
      (s.boundarySide ?? null) === boundary &&
      !byPosition.has(along(s))
    )
      byPosition.set(along(s), s);
  }
  const taken = new Set<string>();
  for (const poster of posters) {
    if (poster.side !== side || (ignoredPosterId !== null && poster.id === ignoredPosterId)) continue;
    const covered = poster.coveredSegmentIds?.length ? poster.coveredSegmentIds : [poster.segmentId];
    for (const id of covered) taken.add(id);
  }
  const free = (position: number) => {
    const cell = byPosition.get(position);
    return cell !== undefined && !taken.has(cell.id);
  };
  return { side, at: along(hovered), byPosition, free };
}

/**
 * Where a box carried to a wall would be mounted: on the run's inner side at the outer wall, else on the
 * side the walker stands; the widest stretch of at most 8 consecutive free cells of the hovered run that
 * holds the hovered cell, centred on it as far as the free cells allow. Invalid when the hovered cell
 * itself is taken; null when the hovered segment is no span-1 wall (only those make runs).
 */
export function wallMountTarget(
  boxId: string,
  hovered: RunSegment,
  segments: readonly RunSegment[],
  posters: readonly WallFaceHolder[],
  viewer: FloorPoint,
  gridWidth: number,
  gridDepth: number,
): WallMountPreview | null {
  if (hovered.kind !== "wall" || segmentSpan(hovered) !== 1) return null;
  const { side, at, byPosition, free } = wallRun(hovered, segments, posters, viewer, gridWidth, gridDepth);
  if (!free(at)) return { boxId, segmentId: hovered.id, side, cellIds: [hovered.id], valid: false };
  let low = at;
  while (at - low < MOUNT_RUN_CELLS - 1 && free(low - 1)) low -= 1;
  let high = at;
  while (high - at < MOUNT_RUN_CELLS - 1 && free(high + 1)) high += 1;
  const n = Math.min(MOUNT_RUN_CELLS, high - low + 1);
  const start = clamp(at - Math.floor((n - 1) / 2), low, high - n + 1);
  const cellIds: string[] = [];
  for (let p = start; p < start + n; p += 1) cellIds.push(byPosition.get(p)!.id);
  return { boxId, segmentId: hovered.id, side, cellIds, valid: true };
}

export interface PosterMovePreview {
  posterId: string;
  /** The hovered cell: the poster's new anchor. */
  segmentId: string;
  side: SegmentSide;
  /** The poster keeps its width: the cells it covers now. */
  span: number;
  /** The cells it would cover from the anchor on, as far as the run goes. */
  cellIds: string[];
  valid: boolean;
}

/**
 * Where a dragged poster would hang: anchored on the hovered wall cell, facing the run's inner side at the
 * outer wall or else the walker's side, over as many cells as it covers now; valid when the anchor and the
 * next span − 1 cells along the run exist and no other poster covers them on that side. Null when the
 * hovered segment is no span-1 wall.
 */
export function posterMoveTarget(
  poster: WallFaceHolder & { id: string },
  hovered: RunSegment,
  segments: readonly RunSegment[],
  posters: readonly WallFaceHolder[],
  viewer: FloorPoint,
  gridWidth: number,
  gridDepth: number,
): PosterMovePreview | null {
  if (hovered.kind !== "wall" || segmentSpan(hovered) !== 1) return null;
  const span = Math.max(1, poster.coveredSegmentIds?.length ?? 0);
  const { side, at, byPosition, free } = wallRun(hovered, segments, posters, viewer, gridWidth, gridDepth, poster.id);
  const cellIds: string[] = [];
  let valid = true;
  for (let p = at; p < at + span; p += 1) {
    const cell = byPosition.get(p);
    if (cell) cellIds.push(cell.id);
    if (!free(p)) valid = false;
  }
  return { posterId: poster.id, segmentId: hovered.id, side, span, cellIds, valid };
}
