// Where a wall poster hangs: the run of span-1 wall segments it covers, its size and height, and the side
// of the wall it faces.

import type { PlanSegment } from "./types";

export const POSTER_WALL_OFFSET = 0.088;

export interface PosterOnWall {
  id: string;
  segmentId: string;
  coveredSegmentIds: readonly string[];
  side: "negative" | "positive";
  heightMeters: number;
  verticalCenterMeters: number;
}

export interface PosterLayout {
  x: number;
  y: number;
  z: number;
  width: number;
  height: number;
  /** Turn about y that makes the face look into its side. */
  rotationY: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The poster's place, or null when its cells are not distinct, consecutive span-1 walls of one run (or
 *  hang on the outer side of a boundary wall). */
export function posterLayout(
  poster: PosterOnWall,
  segments: ReadonlyMap<string, PlanSegment>,
  gridWidth: number,
  gridDepth: number,
): PosterLayout | null {
  const ids = poster.coveredSegmentIds.length > 0 ? poster.coveredSegmentIds : [poster.segmentId];
  if (ids.length < 1 || ids.length > 8 || new Set(ids).size !== ids.length) return null;
  const cells = ids.map((id) => segments.get(id));
  if (cells.some((s) => !s || s.kind !== "wall" || s.span !== 1)) return null;
  const walls = cells as PlanSegment[];
  const first = walls[0]!;
  const horizontal = first.orientation === "horizontal";
  const line = (s: PlanSegment) => (horizontal ? s.gridZ : s.gridX);
  const along = (s: PlanSegment) => (horizontal ? s.gridX : s.gridZ);
  const boundary = (s: PlanSegment) => (s as { boundarySide?: string | null }).boundarySide ?? null;
  if (
    walls.some((s) => s.orientation !== first.orientation || line(s) !== line(first) || boundary(s) !== boundary(first))
  )
    return null;
  const positions = walls.map(along).sort((a, b) => a - b);
  if (positions.some((p, i) => i > 0 && p !== positions[i - 1]! + 1)) return null;
  const side = boundary(first);
  // A boundary poster hangs inside the room.
  const inner =
    side === "north" || side === "west" ? "positive" : side === "south" || side === "east" ? "negative" : null;
  if (inner && poster.side !== inner) return null;
  const span = ids.length;
  const height = clamp(poster.heightMeters, 0.8, 5);
  const y = clamp(poster.verticalCenterMeters, height / 2 + 0.2, 5.4 - height / 2 - 0.2);
  const middle = positions[0]! + span / 2;
  const sign = poster.side === "positive" ? 1 : -1;
  const width = Math.max(0.82, span - 0.18);
  if (horizontal)
    return {
      x: middle - gridWidth / 2,
      y,
      z: line(first) - gridDepth / 2 + sign * POSTER_WALL_OFFSET,
      width,
      height,
      rotationY: sign > 0 ? 0 : Math.PI,
    };
  return {
    x: line(first) - gridWidth / 2 + sign * POSTER_WALL_OFFSET,
    y,
    z: middle - gridDepth / 2,
    width,
    height,
    rotationY: sign > 0 ? Math.PI / 2 : -Math.PI / 2,
  };
}

/** The cells a poster's wall run borders, for the chunk window: each covered segment's line taken half a
 *  cell to either side. Null when a covered segment is unknown. */
export function posterCellRect(
  poster: Pick<PosterOnWall, "segmentId" | "coveredSegmentIds">,
  segments: ReadonlyMap<string, PlanSegment>,
): { minX: number; maxX: number; minZ: number; maxZ: number } | null {
  const ids = poster.coveredSegmentIds.length > 0 ? poster.coveredSegmentIds : [poster.segmentId];
  let rect: { minX: number; maxX: number; minZ: number; maxZ: number } | null = null;
  for (const id of ids) {
    const s = segments.get(id);
    if (!s) return null;
    const horizontal = s.orientation === "horizontal";
    const cell = horizontal
      ? { minX: s.gridX, maxX: s.gridX + 1, minZ: s.gridZ - 0.5, maxZ: s.gridZ + 0.5 }
      : { minX: s.gridX - 0.5, maxX: s.gridX + 0.5, minZ: s.gridZ, maxZ: s.gridZ + 1 };
    rect = rect
      ? {
          minX: Math.min(rect.minX, cell.minX),
          maxX: Math.max(rect.maxX, cell.maxX),
          minZ: Math.min(rect.minZ, cell.minZ),
          maxZ: Math.max(rect.maxZ, cell.maxZ),
        }
      : cell;
  }
  return rect;
}
