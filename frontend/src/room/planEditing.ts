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
