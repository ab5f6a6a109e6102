// Rules the floor plan editor shares with the room: the wall line a drag draws, zoom and pan steps,
// segment keys and point clamping.

import { segmentSpan } from "./geometry";
import type { PlanSegment, SegmentKind, SegmentOrientation } from "./types";

export interface GridPoint {
  x: number;
  z: number;
}

export interface CellEdge {
  gridX: number;
  gridZ: number;
  orientation: SegmentOrientation;
  span: 1;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/**
 * The span-1 cell edges of a wall line dragged from `start` to `end`: the dominant axis decides the
 * orientation (|dx| ≥ |dz| is horizontal), the row is the start's, clamped into the grid.
 */
export function rasteriseWallLine(start: GridPoint, end: GridPoint, gridWidth: number, gridDepth: number): CellEdge[] {
  const edges: CellEdge[] = [];
  if (Math.abs(end.x - start.x) >= Math.abs(end.z - start.z)) {
    const row = clamp(start.z, 0, gridDepth);
    for (let x = Math.max(0, Math.min(start.x, end.x)); x < Math.min(gridWidth, Math.max(start.x, end.x)); x += 1) {
      edges.push({ gridX: x, gridZ: row, orientation: "horizontal", span: 1 });
    }
  } else {
    const column = clamp(start.x, 0, gridWidth);
    for (let z = Math.max(0, Math.min(start.z, end.z)); z < Math.min(gridDepth, Math.max(start.z, end.z)); z += 1) {
      edges.push({ gridX: column, gridZ: z, orientation: "vertical", span: 1 });
    }
  }
  return edges;
}

export const EDITOR_ZOOM_MIN = 0.05;
export const EDITOR_ZOOM_MAX = 2.5;
export const EDITOR_PAN_PIXELS = 64;

export function editorZoom(zoom: number, step: number): number {
  return clamp(zoom + step * 0.25, EDITOR_ZOOM_MIN, EDITOR_ZOOM_MAX);
}

/** The zoom step of a key: "=" +1 and "-" −1 unless Shift, Ctrl or Meta is held; otherwise 0. */
export function editorZoomStep(event: Pick<KeyboardEvent, "code" | "shiftKey" | "ctrlKey" | "metaKey">): number {
  if (event.shiftKey || event.ctrlKey || event.metaKey) return 0;
  if (event.code === "Equal") return 1;
  if (event.code === "Minus") return -1;
  return 0;
}

/** The pan of an arrow key in pixels, or null for other keys. */
export function editorPan(code: string): { dx: number; dy: number } | null {
  switch (code) {
    case "ArrowLeft":
      return { dx: -EDITOR_PAN_PIXELS, dy: 0 };
    case "ArrowRight":
      return { dx: EDITOR_PAN_PIXELS, dy: 0 };
    case "ArrowUp":
      return { dx: 0, dy: -EDITOR_PAN_PIXELS };
    case "ArrowDown":
      return { dx: 0, dy: EDITOR_PAN_PIXELS };
    default:
      return null;
  }
}

export function segmentEditorKey(segment: Pick<PlanSegment, "gridX" | "gridZ" | "orientation">): string {
  return `${segment.gridX}:${segment.gridZ}:${segment.orientation}`;
}

export function isOpeningKind(kind: SegmentKind): boolean {
  return kind === "door" || kind === "window";
}

/** A segment's anchor point kept inside the grid: along its run so that its whole span fits. */
export function clampSegmentAnchor(
  point: GridPoint,
  segment: Pick<PlanSegment, "orientation" | "span">,
  gridWidth: number,
  gridDepth: number,
): GridPoint {
  const span = segmentSpan(segment);
  return segment.orientation === "horizontal"
    ? { x: clamp(point.x, 0, gridWidth - span), z: clamp(point.z, 0, gridDepth) }
    : { x: clamp(point.x, 0, gridWidth), z: clamp(point.z, 0, gridDepth - span) };
}

export function clampFreePoint(point: GridPoint, gridWidth: number, gridDepth: number): GridPoint {
  return { x: clamp(point.x, 0, gridWidth), z: clamp(point.z, 0, gridDepth) };
}

export interface WallSection {
  gridX: number;
  gridZ: number;
  orientation: SegmentOrientation;
}

interface Obstacle {
  gridX: number;
  gridZ: number;
  width: number;
  depth: number;
}

/**
 * The sections of a wall dragged from `start` to `current`, each marked invalid when a segment already
 * covers that edge (a wide door or window covers every edge of its span) or when it cuts through an object.
 */
export function wallPath(
  start: GridPoint,
  current: GridPoint,
  gridWidth: number,
  gridDepth: number,
  segments: readonly Pick<PlanSegment, "gridX" | "gridZ" | "orientation" | "span">[],
  obstacles: readonly Obstacle[],
): { sections: WallSection[]; invalid: boolean[] } {
  const covered = new Set<string>();
  for (const segment of segments) {
    const span = segmentSpan(segment);
    for (let i = 0; i < span; i += 1) {
      const horizontal = segment.orientation === "horizontal";
      covered.add(
        segmentEditorKey({
          gridX: segment.gridX + (horizontal ? i : 0),
          gridZ: segment.gridZ + (horizontal ? 0 : i),
          orientation: segment.orientation,
        }),
      );
    }
  }
  const sections = rasteriseWallLine(start, current, gridWidth, gridDepth).map(({ gridX, gridZ, orientation }) => ({
    gridX,
    gridZ,
    orientation,
  }));
  const cuts = (s: WallSection, o: Obstacle) =>
    s.orientation === "horizontal"
      ? o.gridZ < s.gridZ && s.gridZ < o.gridZ + o.depth && s.gridX < o.gridX + o.width && s.gridX + 1 > o.gridX
      : o.gridX < s.gridX && s.gridX < o.gridX + o.width && s.gridZ < o.gridZ + o.depth && s.gridZ + 1 > o.gridZ;
  const invalid = sections.map((s) => covered.has(segmentEditorKey(s)) || obstacles.some((o) => cuts(s, o)));
  return { sections, invalid };
}

/** The zoom after a wheel step: exponential in deltaY, within 5–250 %. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clamp(zoom * Math.exp(-deltaY * 0.0015), EDITOR_ZOOM_MIN, EDITOR_ZOOM_MAX);
}

/**
 * The zoom at which the whole plan (`cellsWide` × `cellsDeep` cells of `cellUnits` each) fits the viewport
 * with a small margin, within 5–250 %; 1 while the viewport has no size yet.
 */
export function fittedZoom(
  viewportWidth: number,
  viewportHeight: number,
  cellsWide: number,
  cellsDeep: number,
  cellUnits: number,
): number {
  if (!(viewportWidth > 0 && viewportHeight > 0 && cellsWide > 0 && cellsDeep > 0)) return 1;
  const fit = Math.min(viewportWidth / (cellsWide * cellUnits), viewportHeight / (cellsDeep * cellUnits)) * 0.95;
  return clamp(fit, EDITOR_ZOOM_MIN, EDITOR_ZOOM_MAX);
}

/** Where the plan's near edge lands in the viewport (pixels, negative when scrolled past) after a zoom
 * that keeps the plan point at `anchor` in the viewport under it. */
export function anchoredEdge(edge: number, anchor: number, oldZoom: number, newZoom: number): number {
  return anchor - ((anchor - edge) * newZoom) / oldZoom;
}

/** Along one axis: the space before and after the plan and the scroll that put the plan's near edge at
 * `edge` in a viewport `view` pixels long. A plan smaller than its view, or moved past its view's edge by
 * a zoom, gets the space it needs so that the zoom's anchor holds still. */
export function planPlacement(edge: number, view: number, plan: number) {
  const before = Math.max(0, edge);
  const scroll = Math.max(0, -edge);
  const after = Math.max(0, scroll + view - before - plan);
  return { before, after, scroll };
}

/** A position within the drawn plan (pixels from its corner) in unrounded grid coordinates, clamped. */
export function planPointAt(
  offsetX: number,
  offsetY: number,
  drawnWidth: number,
  drawnDepth: number,
  gridWidth: number,
  gridDepth: number,
): GridPoint {
  return clampFreePoint(
    { x: (offsetX / drawnWidth) * gridWidth, z: (offsetY / drawnDepth) * gridDepth },
    gridWidth,
    gridDepth,
  );
}

export function snapPoint(point: GridPoint, gridWidth: number, gridDepth: number): GridPoint {
  return clampFreePoint({ x: Math.round(point.x), z: Math.round(point.z) }, gridWidth, gridDepth);
}

/** The cells worth drawing: those in the viewport plus a margin of 4 on every side. */
export function visibleCells(
  scrollLeft: number,
  scrollTop: number,
  viewportWidth: number,
  viewportHeight: number,
  cellPixels: number,
  gridWidth: number,
  gridDepth: number,
): { minX: number; minZ: number; maxX: number; maxZ: number } {
  const margin = 4;
  return {
    minX: clamp(Math.floor(scrollLeft / cellPixels) - margin, 0, gridWidth),
    minZ: clamp(Math.floor(scrollTop / cellPixels) - margin, 0, gridDepth),
    maxX: clamp(Math.ceil((scrollLeft + viewportWidth) / cellPixels) + margin, 0, gridWidth),
    maxZ: clamp(Math.ceil((scrollTop + viewportHeight) / cellPixels) + margin, 0, gridDepth),
  };
}

/** Before the viewport is measured the first 64 × 64 cells are drawn. */
export const FIRST_VISIBLE_CELLS = 64;
