// Room geometry shared by the scene, the walker and the other views: grid and metre conversions,
// footprints of boxes and containers, wall segments and the outer wall.

import type {
  BoundarySide,
  BoundaryWallColors,
  BoxSize,
  CellRect,
  ContainerKind,
  DoorSide,
  FloorPoint,
  PlanSegment,
  RoomWorldView,
} from "./types";

export const DEFAULT_GRID_SIZE = 200;
export const WALL_HEIGHT = 5.4;
export const WALL_THICKNESS = 0.14;
export const BOX_LEVEL_HEIGHT = 0.88;
export const CHUNK_CELLS = 16;

const gridOr = (size: number | undefined): number => size ?? DEFAULT_GRID_SIZE;

export function gridToMetreX(gridX: number, gridWidth?: number): number {
  return gridX - gridOr(gridWidth) / 2;
}

export function gridToMetreZ(gridZ: number, gridDepth?: number): number {
  return gridZ - gridOr(gridDepth) / 2;
}

/** The centre of a footprint of sizeX × sizeZ cells whose lowest cell is (gridX, gridZ). */
export function footprintCentre(
  gridX: number,
  gridZ: number,
  sizeX: number,
  sizeZ: number,
  gridWidth?: number,
  gridDepth?: number,
): FloorPoint {
  return {
    x: gridX + sizeX / 2 - gridOr(gridWidth) / 2,
    z: gridZ + sizeZ / 2 - gridOr(gridDepth) / 2,
  };
}

/** The lowest cell of a footprint of sizeX × sizeZ cells centred near a metre point. */
export function footprintCellAt(
  point: FloorPoint,
  sizeX: number,
  sizeZ: number,
  gridWidth?: number,
  gridDepth?: number,
): { gridX: number; gridZ: number } {
  return {
    gridX: Math.round(point.x + gridOr(gridWidth) / 2 - sizeX / 2),
    gridZ: Math.round(point.z + gridOr(gridDepth) / 2 - sizeZ / 2),
  };
}

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

/** The cell that contains a metre point, clamped into the grid. */
export function cellAt(point: FloorPoint, gridWidth?: number, gridDepth?: number): { cellX: number; cellZ: number } {
  const w = gridOr(gridWidth);
  const d = gridOr(gridDepth);
  return {
    cellX: clamp(Math.floor(point.x + w / 2), 0, w - 1),
    cellZ: clamp(Math.floor(point.z + d / 2), 0, d - 1),
  };
}

export function normaliseQuarterTurns(turns: number): number {
  if (!Number.isFinite(turns)) return 0;
  return ((Math.round(turns) % 4) + 4) % 4;
}

/** The rotation about y of an object turned by q quarter turns (clockwise seen from above). */
export function quarterTurnAngle(turns: number): number {
  return -normaliseQuarterTurns(turns) * (Math.PI / 2);
}

/** Cells along x, stack levels and cells along z of an unturned box. */
export const BOX_EXTENTS: Readonly<Record<BoxSize, { x: number; levels: number; z: number }>> = {
  normal: { x: 1, levels: 1, z: 1 },
  wide: { x: 2, levels: 1, z: 1 },
  deep: { x: 1, levels: 1, z: 2 },
  high: { x: 1, levels: 2, z: 1 },
  large: { x: 2, levels: 2, z: 1 },
};

export interface Footprint {
  x: number;
  z: number;
}

export function boxExtent(size: BoxSize): { x: number; levels: number; z: number } {
  return BOX_EXTENTS[size] ?? BOX_EXTENTS.normal;
}

/** The cells a box covers on the floor after its turn. */
export function boxFootprint(size: BoxSize, quarterTurns: number): Footprint {
  const e = boxExtent(size);
  return normaliseQuarterTurns(quarterTurns) % 2 === 1 ? { x: e.z, z: e.x } : { x: e.x, z: e.z };
}

/** An organiser box covers 4 × 4 cells whatever its turn; a cabinet 4 × 1, or 1 × 4 after an odd turn. */
export function containerFootprint(kind: ContainerKind, quarterTurns: number): Footprint {
  if (kind === "box") return { x: 4, z: 4 };
  return normaliseQuarterTurns(quarterTurns) % 2 === 1 ? { x: 1, z: 4 } : { x: 4, z: 1 };
}

export function footprintRect(gridX: number, gridZ: number, footprint: Footprint): CellRect {
  return { minX: gridX, minZ: gridZ, maxX: gridX + footprint.x, maxZ: gridZ + footprint.z };
}

export function segmentSpan(segment: Pick<PlanSegment, "span">): number {
  return segment.span ?? 1;
}

export function segmentCentre(
  segment: Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">,
  gridWidth?: number,
  gridDepth?: number,
): FloorPoint {
  const span = segmentSpan(segment);
  const w = gridOr(gridWidth);
  const d = gridOr(gridDepth);
  return segment.orientation === "horizontal"
    ? { x: segment.gridX + span / 2 - w / 2, z: segment.gridZ - d / 2 }
    : { x: segment.gridX - w / 2, z: segment.gridZ + span / 2 - d / 2 };
}

/** The two sides of a segment, named as the door and poster records name them. */
export type SegmentSide = DoorSide;

/** Which side of a segment a metre point lies on; a point on the line counts as positive. */
export function segmentSide(
  segment: Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">,
  point: FloorPoint,
  gridWidth?: number,
  gridDepth?: number,
): SegmentSide {
  const centre = segmentCentre(segment, gridWidth, gridDepth);
  const across = segment.orientation === "horizontal" ? point.z - centre.z : point.x - centre.x;
  return across >= 0 ? "positive" : "negative";
}

export const BOUNDARY_SIDES: readonly BoundarySide[] = ["north", "south", "west", "east"];

function boundaryCell(side: BoundarySide, index: number, gridWidth: number, gridDepth: number) {
  switch (side) {
    case "north":
      return { orientation: "horizontal" as const, gridX: index, gridZ: 0 };
    case "south":
      return { orientation: "horizontal" as const, gridX: index, gridZ: gridDepth };
    case "west":
      return { orientation: "vertical" as const, gridX: 0, gridZ: index };
    case "east":
      return { orientation: "vertical" as const, gridX: gridWidth, gridZ: index };
  }
}

/** The face of a boundary wall that looks into the room. */
export function boundaryInnerFace(side: BoundarySide): SegmentSide {
  return side === "north" || side === "west" ? "positive" : "negative";
}

function storedBoundaryIndex(segment: PlanSegment): number | null {
  const side = segment.boundarySide;
  if (!side || segment.kind !== "wall" || segmentSpan(segment) !== 1) return null;
  const index = side === "north" || side === "south" ? segment.gridX : segment.gridZ;
  return Number.isInteger(index) ? index : null;
}

/**
 * The outer wall, one span-1 wall segment per cell along each side in the order north, south, west, east,
 * coloured by the side colours. A stored boundary segment that matches its cell exactly lends the cell its
 * id and revision; its own colours are not used.
 */
export function buildBoundarySegments(
  roomId: string,
  gridWidth: number,
  gridDepth: number,
  colors: BoundaryWallColors,
  stored: readonly PlanSegment[] = [],
): PlanSegment[] {
  const lent = new Map<string, PlanSegment>();
  for (const segment of stored) {
    const index = storedBoundaryIndex(segment);
    if (index === null || !segment.boundarySide) continue;
    const limit = segment.boundarySide === "north" || segment.boundarySide === "south" ? gridWidth : gridDepth;
    if (index < 0 || index >= limit) continue;
    const cell = boundaryCell(segment.boundarySide, index, gridWidth, gridDepth);
    if (segment.orientation !== cell.orientation || segment.gridX !== cell.gridX || segment.gridZ !== cell.gridZ)
      continue;
    const key = `${segment.boundarySide}:${index}`;
    if (!lent.has(key)) lent.set(key, segment);
  }
  const list: PlanSegment[] = [];
  for (const side of BOUNDARY_SIDES) {
    const count = side === "north" || side === "south" ? gridWidth : gridDepth;
    const color = colors[side];
    for (let i = 0; i < count; i += 1) {
      const cell = boundaryCell(side, i, gridWidth, gridDepth);
      const source = lent.get(`${side}:${i}`);
      list.push({
        id: source ? source.id : `${roomId}:boundary:${side}:${i}`,
        revision: source ? source.revision : 1,
        gridX: cell.gridX,
        gridZ: cell.gridZ,
        orientation: cell.orientation,
        kind: "wall",
        span: 1,
        color,
        negativeColor: color,
        positiveColor: color,
        boundarySide: side,
        label: null,
      });
    }
  }
  return list;
}

/** The segments the room walks: the inner segments followed by the outer wall. */
export function roomSegments(
  roomId: string,
  gridWidth: number,
  gridDepth: number,
  colors: BoundaryWallColors,
  inner: readonly PlanSegment[],
  storedBoundary: readonly PlanSegment[] = [],
): PlanSegment[] {
  return [...inner, ...buildBoundarySegments(roomId, gridWidth, gridDepth, colors, storedBoundary)];
}

/** Every segment of a world's room: its plan's own and the outer wall, coloured as the room says. */
export function worldSegments(
  room: Pick<
    RoomWorldView["room"],
    "id" | "gridWidth" | "gridDepth" | `boundary${"North" | "South" | "West" | "East"}Color`
  >,
  floorPlan: { roomId?: string; segments?: readonly PlanSegment[]; boundarySegments?: readonly PlanSegment[] },
): PlanSegment[] {
  return roomSegments(
    floorPlan.roomId || room.id,
    room.gridWidth,
    room.gridDepth,
    {
      north: room.boundaryNorthColor,
      south: room.boundarySouthColor,
      west: room.boundaryWestColor,
      east: room.boundaryEastColor,
    },
    floorPlan.segments ?? [],
    floorPlan.boundarySegments ?? [],
  );
}

/** Whether a segment runs through the inside of a footprint; segments on its border do not count. */
export function segmentCrossesFootprint(
  segment: Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">,
  rect: CellRect,
): boolean {
  const span = segmentSpan(segment);
  if (segment.orientation === "horizontal") {
    return (
      segment.gridZ > rect.minZ &&
      segment.gridZ < rect.maxZ &&
      segment.gridX < rect.maxX &&
      segment.gridX + span > rect.minX
    );
  }
  return (
    segment.gridX > rect.minX &&
    segment.gridX < rect.maxX &&
    segment.gridZ < rect.maxZ &&
    segment.gridZ + span > rect.minZ
  );
}

export const BODY_RADIUS = 0.32;

/** Whether a metre point lies inside the room less the walker's body radius. */
export function insideRoomBounds(point: FloorPoint, gridWidth: number, gridDepth: number): boolean {
  return Math.abs(point.x) <= gridWidth / 2 - BODY_RADIUS && Math.abs(point.z) <= gridDepth / 2 - BODY_RADIUS;
}

/** Whether an event target is an editable field, where the room's keys never act. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as { tagName?: unknown }).tagName !== "string") return false;
  const element = target as HTMLElement;
  const tag = element.tagName.toUpperCase();
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return element.isContentEditable === true;
}

/** The side of a segment that a point of the room (the eye, the player) lies on. */
export function sideSeenFrom(
  segment: Pick<PlanSegment, "gridX" | "gridZ" | "orientation">,
  point: { x: number; z: number },
  gridWidth: number,
  gridDepth: number,
): DoorSide {
  const line = segment.orientation === "horizontal" ? segment.gridZ - gridDepth / 2 : segment.gridX - gridWidth / 2;
  const across = segment.orientation === "horizontal" ? point.z : point.x;
  return across < line ? "negative" : "positive";
}
