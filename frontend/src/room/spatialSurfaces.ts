// Open items shown in the room as free-standing screens: which items stand there, the cells a screen
// covers, its transform on the grid (where a new one goes: surfacePlace.ts), the page overlay laid into its plane, and the
// wheel events the room forwards to the readers on it.

import { boxRect, containerRect, type PlacementWorld } from "./placement";
import { segmentCrossesFootprint } from "./geometry";
import type { CellRect } from "./types";
import type { WorkspaceTransformDto } from "../client/workspaceRecords";

/** Every screen the room places for an open item has this size, in metres. */
export const SURFACE_WIDTH = 4.9;
export const SURFACE_HEIGHT = 3.55;

const EPSILON = 0.000001;
const HALF_PI = Math.PI / 2;

/** A screen's place: the open item's stored transform. */
export type SurfaceTransform = WorkspaceTransformDto;

/** The members of an open item that decide whether it stands in the room. */
export interface SurfaceItem {
  id: string;
  itemKind: string;
  presentationMode: string;
  lifecycleStatus: string;
  transform: SurfaceTransform | null;
}

export function isSpatialItem(item: Pick<SurfaceItem, "itemKind" | "presentationMode" | "lifecycleStatus">): boolean {
  return item.itemKind !== "expanded_folder" && item.presentationMode === "spatial" && item.lifecycleStatus === "open";
}

export interface SurfaceCell {
  gridX: number;
  gridZ: number;
  /** Quarter turns about the vertical axis, counter-clockwise, 0..3. */
  turns: number;
}

export const normaliseTurns = (turns: number): number => ((Math.round(turns) % 4) + 4) % 4;

/** The cells a screen of `width` metres covers: ceil(width) × 1, or 1 × ceil(width) after an odd turn. */
export function surfaceFootprint(width: number, turns: number): { x: number; z: number } {
  const long = Math.max(1, Math.ceil(width - EPSILON));
  return turns % 2 === 0 ? { x: long, z: 1 } : { x: 1, z: long };
}

export function surfaceRect(cell: SurfaceCell, width: number): CellRect {
  const size = surfaceFootprint(width, cell.turns);
  return { minX: cell.gridX, minZ: cell.gridZ, maxX: cell.gridX + size.x, maxZ: cell.gridZ + size.z };
}

/** The transform of a screen standing on a cell: the footprint's centre, half its height up. */
export function surfaceTransformFor(
  cell: SurfaceCell,
  gridWidth: number,
  gridDepth: number,
  width = SURFACE_WIDTH,
  height = SURFACE_HEIGHT,
): SurfaceTransform {
  const size = surfaceFootprint(width, cell.turns);
  return {
    x: cell.gridX + size.x / 2 - gridWidth / 2,
    y: height / 2,
    z: cell.gridZ + size.z / 2 - gridDepth / 2,
    rotationX: 0,
    rotationY: cell.turns * HALF_PI,
    rotationZ: 0,
    width,
    height,
  };
}

const near = (a: number, b: number) => Math.abs(a - b) <= EPSILON;

/** The cell of a stored transform, or null when the transform is not one a screen can stand at: every
 *  member finite, a whole quarter turn about y only, half its height up and exactly on the grid. */
export function surfaceCellOf(t: SurfaceTransform, gridWidth: number, gridDepth: number): SurfaceCell | null {
  const members = [t.x, t.y, t.z, t.rotationX, t.rotationY, t.rotationZ, t.width, t.height];
  if (!members.every(Number.isFinite) || !(t.width > 0) || !(t.height > 0)) return null;
  if (!near(t.rotationX, 0) || !near(t.rotationZ, 0) || !near(t.y, t.height / 2)) return null;
  const quarter = Math.round(t.rotationY / HALF_PI);
  if (quarter < 0 || quarter > 3 || !near(t.rotationY, quarter * HALF_PI)) return null;
  const size = surfaceFootprint(t.width, quarter);
  const gridX = t.x + gridWidth / 2 - size.x / 2;
  const gridZ = t.z + gridDepth / 2 - size.z / 2;
  if (!near(gridX, Math.round(gridX)) || !near(gridZ, Math.round(gridZ))) return null;
  return { gridX: Math.round(gridX), gridZ: Math.round(gridZ), turns: quarter };
}

export type SurfaceReason = "none" | "bounds" | "occupied" | "wall";

export interface SurfaceWorld extends PlacementWorld {
  /** The footprints of the other screens in the room. */
  surfaces: readonly CellRect[];
}

const overlaps = (a: CellRect, b: CellRect) => a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;

export function surfacePlacementReason(cell: SurfaceCell, width: number, world: SurfaceWorld): SurfaceReason {
  const rect = surfaceRect(cell, width);
  if (rect.minX < 0 || rect.minZ < 0 || rect.maxX > world.gridWidth || rect.maxZ > world.gridDepth) return "bounds";
  if (
    world.boxes.some((box) => overlaps(boxRect(box), rect)) ||
    world.containers.some((container) => overlaps(containerRect(container), rect)) ||
    world.surfaces.some((other) => overlaps(other, rect))
  )
    return "occupied";
  if (world.segments.some((segment) => segmentCrossesFootprint(segment, rect))) return "wall";
  return "none";
}

/** How the player sees the room: the vertical field of view in degrees and the window's width over its
 *  height. */
export interface ViewShape {
  fieldOfView: number;
  aspect: number;
}

/** Where a screen is drawn: at its stored transform (`scale` 1), or, opened where the floor before the
 *  player is shorter than its reading distance, nearer the eye and shrunk towards it by `scale`, so that
 *  it fills the same part of the view as it would at the reading distance. `width` and `height` stay the
 *  stored ones, the size its page is laid out at; drawn, they are `scale` times that. */
export type DrawnSurface = SurfaceTransform & { scale: number };

/** A new screen's place: the cell the core stores, and where its screen is drawn. */
export interface SurfacePlace {
  cell: SurfaceCell;
  drawn: DrawnSurface;
}

/** How a page overlay is laid out on a screen of w × h metres. */
export interface OverlayLayout {
  pixelWidth: number;
  pixelHeight: number;
  /** Metres per pixel. */
  scale: number;
  pdfPageWidth: number;
}

export function overlayLayout(width: number, height: number): OverlayLayout {
  const pixelWidth = Math.min(2048, Math.max(720, Math.round(180 * width)));
  const scale = width / pixelWidth;
  return {
    pixelWidth,
    pixelHeight: Math.round(height / scale),
    scale,
    pdfPageWidth: Math.min(1360, Math.max(680, pixelWidth - 48)),
  };
}

/** Stacking order of the overlays, nearest first: 70 for the nearest down to 30 for the farthest. */
export function overlayStacking(count: number): number[] {
  if (count <= 0) return [];
  if (count === 1) return [70];
  return Array.from({ length: count }, (_, i) => Math.round(70 - (40 * i) / (count - 1)));
}

export interface SpatialWheelDetail {
  targetId: string;
  deltaY: number;
  ctrlKey: boolean;
}

/** The detail of a forwarded wheel event, or null when it is not of the expected shape. */
export function spatialWheelDetail(detail: unknown): SpatialWheelDetail | null {
  if (typeof detail !== "object" || detail === null) return null;
  const { targetId, deltaY, ctrlKey } = detail as Record<string, unknown>;
  if (typeof targetId !== "string" || targetId === "") return null;
  if (typeof deltaY !== "number" || !Number.isFinite(deltaY) || typeof ctrlKey !== "boolean") return null;
  return { targetId, deltaY, ctrlKey };
}

export const wallDocumentWheelTarget = (posterId: string) => `document:wall:${posterId}`;
export const looseDocumentWheelTarget = (itemId: string) => `document:loose:${itemId}`;

/** The caption under a surface preview. */
export function surfacePreviewCaption(
  valid: boolean,
  width: number,
  turns: number,
  translate: (key: string) => string,
): string {
  const size = surfaceFootprint(width, turns);
  const label = translate(valid ? "workspaceSession.validPlacement" : "workspaceSession.blockedPlacement");
  return `${label} · ${size.x} × ${size.z}`;
}
