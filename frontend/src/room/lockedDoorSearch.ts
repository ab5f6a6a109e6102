// The locked door that stands between the walker and a teleport target: a breadth-first search over the
// cell edges the segments cover.

import { cellAt, segmentSpan } from "./geometry";
import type { DoorLock, DoorSide, FloorPoint, PlanSegment } from "./types";

interface EdgeBarrier {
  blocked: boolean;
  door: PlanSegment | null;
}

/** Edge keys: "v:x:z" is the vertical line x between cells (x − 1, z) and (x, z); "h:x:z" likewise along z. */
function barrierMap(segments: readonly PlanSegment[]): Map<string, EdgeBarrier> {
  const edges = new Map<string, EdgeBarrier>();
  for (const segment of segments) {
    const span = segmentSpan(segment);
    for (let i = 0; i < span; i += 1) {
      const key =
        segment.orientation === "horizontal"
          ? `h:${segment.gridX + i}:${segment.gridZ}`
          : `v:${segment.gridX}:${segment.gridZ + i}`;
      const edge = edges.get(key) ?? { blocked: false, door: null };
      if (segment.kind === "door") edge.door ??= segment;
      else edge.blocked = true;
      edges.set(key, edge);
    }
  }
  return edges;
}

interface Step {
  dx: number;
  dz: number;
  /** The side of the crossed segment the move comes from. */
  from: DoorSide;
}

const STEPS: readonly Step[] = [
  { dx: 1, dz: 0, from: "negative" },
  { dx: -1, dz: 0, from: "positive" },
  { dx: 0, dz: 1, from: "negative" },
  { dx: 0, dz: -1, from: "positive" },
];

function edgeKey(x: number, z: number, step: Step): string {
  if (step.dx === 1) return `v:${x + 1}:${z}`;
  if (step.dx === -1) return `v:${x}:${z}`;
  if (step.dz === 1) return `h:${x}:${z + 1}`;
  return `h:${x}:${z}`;
}

export interface LockedDoorQuery {
  gridWidth: number;
  gridDepth: number;
  segments: readonly PlanSegment[];
  doorLocks: readonly DoorLock[];
  unlockedDoorIds: ReadonlySet<string>;
}

/** The id of the locked door between start and target, or null when none stops the walker. */
export function blockingLockedDoor(start: FloorPoint, target: FloorPoint, query: LockedDoorQuery): string | null {
  const { gridWidth: w, gridDepth: d } = query;
  const edges = barrierMap(query.segments);
  const locks = new Map(query.doorLocks.map((lock) => [lock.segmentId, lock.lockedSide]));
  const index = (x: number, z: number) => z * w + x;
  const inside = (x: number, z: number) => x >= 0 && z >= 0 && x < w && z < d;

  const targetCell = cellAt(target, w, d);
  const distance = new Int32Array(w * d).fill(-1);
  const queue = new Int32Array(w * d);
  let head = 0;
  let tail = 0;
  distance[index(targetCell.cellX, targetCell.cellZ)] = 0;
  queue[tail++] = index(targetCell.cellX, targetCell.cellZ);
  while (head < tail) {
    const cell = queue[head++] as number;
    const x = cell % w;
    const z = Math.floor(cell / w);
    for (const step of STEPS) {
      const nx = x + step.dx;
      const nz = z + step.dz;
      if (!inside(nx, nz) || distance[index(nx, nz)] !== -1) continue;
      const edge = edges.get(edgeKey(x, z, step));
      if (edge?.blocked) continue;
      distance[index(nx, nz)] = (distance[cell] as number) + 1;
      queue[tail++] = index(nx, nz);
    }
  }

  const startCell = cellAt(start, w, d);
  const startIndex = index(startCell.cellX, startCell.cellZ);
  if (distance[startIndex] === -1) return null;

  const seen = new Uint8Array(w * d);
  const noted = new Map<string, number>();
  head = 0;
  tail = 0;
  seen[startIndex] = 1;
  queue[tail++] = startIndex;
  const targetIndex = index(targetCell.cellX, targetCell.cellZ);
  while (head < tail) {
    const cell = queue[head++] as number;
    if (cell === targetIndex) return null;
    const x = cell % w;
    const z = Math.floor(cell / w);
    for (const step of STEPS) {
      const nx = x + step.dx;
      const nz = z + step.dz;
      if (!inside(nx, nz)) continue;
      const next = index(nx, nz);
      if (seen[next]) continue;
      const edge = edges.get(edgeKey(x, z, step));
      if (edge?.blocked) continue;
      const door = edge?.door;
      if (door) {
        const lockedSide = locks.get(door.id);
        const locked = lockedSide !== undefined && !query.unlockedDoorIds.has(door.id) && lockedSide === step.from;
        if (locked) {
          const behind = distance[next] as number;
          if (behind >= 0) {
            const best = noted.get(door.id);
            if (best === undefined || behind < best) noted.set(door.id, behind);
          }
          continue;
        }
      }
      seen[next] = 1;
      queue[tail++] = next;
    }
  }

  let answer: string | null = null;
  let answerDistance = Number.POSITIVE_INFINITY;
  for (const [id, behind] of noted) {
    if (behind < answerDistance || (behind === answerDistance && answer !== null && id < answer)) {
      answer = id;
      answerDistance = behind;
    }
  }
  return answer;
}
