// Whether the walker may stand at a floor point: inside the room less its body radius, clear of boxes,
// containers, walls, windows and the doors that count as walls for this step.

import {
  BODY_RADIUS,
  boxFootprint,
  containerFootprint,
  insideRoomBounds,
  segmentCentre,
  segmentSpan,
} from "./geometry";
import type { FloorPoint, PlanSegment, RoomBox, StorageContainer } from "./types";

/** Half the wall thickness plus the body radius. */
export const WALL_CLEARANCE = 0.39;

/** A footprint in world metres. */
interface MetreRect {
  minX: number;
  maxX: number;
  minZ: number;
  maxZ: number;
}

interface SegmentLine {
  id: string;
  kind: PlanSegment["kind"];
  horizontal: boolean;
  /** The line's coordinate across the segment (z for horizontal, x for vertical). */
  across: number;
  alongStart: number;
  alongEnd: number;
}

export interface WalkableWorld {
  gridWidth: number;
  gridDepth: number;
  boxes: readonly Pick<RoomBox, "size" | "gridX" | "gridZ" | "rotationQuarterTurns">[];
  containers: readonly Pick<StorageContainer, "kind" | "gridX" | "gridZ" | "rotationQuarterTurns">[];
  segments: readonly PlanSegment[];
}

function boxRect(gridX: number, gridZ: number, size: { x: number; z: number }, w: number, d: number): MetreRect {
  const minX = gridX - w / 2;
  const minZ = gridZ - d / 2;
  return { minX, minZ, maxX: minX + size.x, maxZ: minZ + size.z };
}

function segmentLine(segment: PlanSegment, w: number, d: number): SegmentLine {
  const centre = segmentCentre(segment, w, d);
  const half = segmentSpan(segment) / 2;
  const horizontal = segment.orientation === "horizontal";
  const along = horizontal ? centre.x : centre.z;
  return {
    id: segment.id,
    kind: segment.kind,
    horizontal,
    across: horizontal ? centre.z : centre.x,
    alongStart: along - half,
    alongEnd: along + half,
  };
}

function insideGrownRect(p: FloorPoint, r: MetreRect): boolean {
  return (
    p.x > r.minX - BODY_RADIUS && p.x < r.maxX + BODY_RADIUS && p.z > r.minZ - BODY_RADIUS && p.z < r.maxZ + BODY_RADIUS
  );
}

function nearSegment(p: FloorPoint, line: SegmentLine): boolean {
  const across = line.horizontal ? p.z : p.x;
  const along = line.horizontal ? p.x : p.z;
  return (
    Math.abs(across - line.across) < WALL_CLEARANCE &&
    along > line.alongStart - BODY_RADIUS &&
    along < line.alongEnd + BODY_RADIUS
  );
}

function blocksWalker(line: SegmentLine, doorsAsWalls: ReadonlySet<string>): boolean {
  return line.kind !== "door" || doorsAsWalls.has(line.id);
}

const NO_DOORS: ReadonlySet<string> = new Set();

/** The walkability test without lookup maps: every object is examined. */
export function isWalkablePoint(
  p: FloorPoint,
  world: WalkableWorld,
  doorsAsWalls: ReadonlySet<string> = NO_DOORS,
): boolean {
  const { gridWidth: w, gridDepth: d } = world;
  if (!insideRoomBounds(p, w, d)) return false;
  for (const box of world.boxes) {
    if (insideGrownRect(p, boxRect(box.gridX, box.gridZ, boxFootprint(box.size, box.rotationQuarterTurns), w, d)))
      return false;
  }
  for (const c of world.containers) {
    if (insideGrownRect(p, boxRect(c.gridX, c.gridZ, containerFootprint(c.kind, c.rotationQuarterTurns), w, d)))
      return false;
  }
  for (const segment of world.segments) {
    const line = segmentLine(segment, w, d);
    if (blocksWalker(line, doorsAsWalls) && nearSegment(p, line)) return false;
  }
  return true;
}

/**
 * The same test through per-cell maps: each object is filed under the cells it covers, and a query looks
 * only at the 3 × 3 cells around the point. Rebuilt only when boxes, containers, segments or the grid change.
 */
export class WalkMap {
  private readonly rects: MetreRect[] = [];
  private readonly lines: SegmentLine[] = [];
  private readonly rectCells = new Map<number, number[]>();
  private readonly lineCells = new Map<number, number[]>();
  private rectStamp: number[] = [];
  private lineStamp: number[] = [];
  private stamp = 0;
  private readonly stride: number;

  constructor(private readonly world: WalkableWorld) {
    const { gridWidth: w, gridDepth: d } = world;
    this.stride = d + 4;
    const fileRect = (gridX: number, gridZ: number, size: { x: number; z: number }) => {
      const index = this.rects.length;
      this.rects.push(boxRect(gridX, gridZ, size, w, d));
      for (let x = gridX; x < gridX + size.x; x += 1)
        for (let z = gridZ; z < gridZ + size.z; z += 1) this.file(this.rectCells, x, z, index);
    };
    for (const box of world.boxes) fileRect(box.gridX, box.gridZ, boxFootprint(box.size, box.rotationQuarterTurns));
    for (const c of world.containers) fileRect(c.gridX, c.gridZ, containerFootprint(c.kind, c.rotationQuarterTurns));
    for (const segment of world.segments) {
      const index = this.lines.length;
      this.lines.push(segmentLine(segment, w, d));
      const span = segmentSpan(segment);
      for (let i = 0; i < span; i += 1) {
        if (segment.orientation === "horizontal") this.file(this.lineCells, segment.gridX + i, segment.gridZ, index);
        else this.file(this.lineCells, segment.gridX, segment.gridZ + i, index);
      }
    }
    this.rectStamp = new Array<number>(this.rects.length).fill(0);
    this.lineStamp = new Array<number>(this.lines.length).fill(0);
  }

  get gridWidth(): number {
    return this.world.gridWidth;
  }

  get gridDepth(): number {
    return this.world.gridDepth;
  }

  private key(x: number, z: number): number {
    return (x + 2) * this.stride + (z + 2);
  }

  private file(map: Map<number, number[]>, x: number, z: number, index: number): void {
    const key = this.key(x, z);
    const list = map.get(key);
    if (list) list.push(index);
    else map.set(key, [index]);
  }

  isWalkable(p: FloorPoint, doorsAsWalls: ReadonlySet<string> = NO_DOORS): boolean {
    const { gridWidth: w, gridDepth: d } = this.world;
    if (!insideRoomBounds(p, w, d)) return false;
    const cellX = Math.min(w - 1, Math.max(0, Math.floor(p.x + w / 2)));
    const cellZ = Math.min(d - 1, Math.max(0, Math.floor(p.z + d / 2)));
    this.stamp += 1;
    const stamp = this.stamp;
    for (let x = cellX - 1; x <= cellX + 1; x += 1) {
      for (let z = cellZ - 1; z <= cellZ + 1; z += 1) {
        const key = this.key(x, z);
        const rects = this.rectCells.get(key);
        if (rects) {
          for (const i of rects) {
            if (this.rectStamp[i] === stamp) continue;
            this.rectStamp[i] = stamp;
            if (insideGrownRect(p, this.rects[i] as MetreRect)) return false;
          }
        }
        const lines = this.lineCells.get(key);
        if (lines) {
          for (const i of lines) {
            if (this.lineStamp[i] === stamp) continue;
            this.lineStamp[i] = stamp;
            const line = this.lines[i] as SegmentLine;
            if (blocksWalker(line, doorsAsWalls) && nearSegment(p, line)) return false;
          }
        }
      }
    }
    return true;
  }
}
