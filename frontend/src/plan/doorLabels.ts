// Which side of its door each door label goes to on a top-down plan: inside the room the door belongs to,
// clear of walls, objects, lights and the labels placed before it.

import { boxFootprint, containerFootprint, segmentSpan } from "../room/geometry";
import type { BoxSize, ContainerKind, SegmentOrientation } from "../room/types";

export type LabelSide = "negative" | "positive";

export interface LabelPlacement {
  displayText: string;
  fullText: string;
  side: LabelSide;
}

export interface LabelPlan {
  gridWidth: number;
  gridDepth: number;
  segments: readonly {
    id: string;
    kind: string;
    gridX: number;
    gridZ: number;
    orientation: SegmentOrientation;
    span?: number | null;
    label?: string | null;
  }[];
  lights: readonly { gridX: number; gridZ: number }[];
  cabinets?: readonly { gridX: number; gridZ: number; rotationQuarterTurns: number; kind: ContainerKind }[] | null;
}

export interface LabelBox {
  gridX: number;
  gridZ: number;
  size: BoxSize;
  rotationQuarterTurns: number;
}

export const LABEL_OFFSET = 0.72;
export const LABEL_HALF_THICKNESS = 0.32;
export const LABEL_MAX_CHARACTERS = 24;

const NARROW = new Set([..."il I1.,'`:;!|"].filter((c) => c !== " "));
const WIDE = new Set([..."MW@#%&"]);

/** A text's estimated length in cells. */
export function labelWidth(text: string): number {
  let width = 0;
  for (const c of text) {
    if (/\s/u.test(c)) width += 0.18;
    else if (NARROW.has(c)) width += 0.16;
    else if (WIDE.has(c)) width += 0.46;
    else if (c.codePointAt(0)! > 255) width += 0.5;
    else if (/[A-Z0-9]/.test(c)) width += 0.36;
    else width += 0.3;
  }
  return Math.max(1, width);
}

/** The shown text: up to 24 code points, else the first 21 and "...". */
export function labelDisplayText(full: string): string {
  const points = [...full];
  return points.length <= LABEL_MAX_CHARACTERS ? full : `${points.slice(0, 21).join("")}...`;
}

interface Rect {
  minX: number;
  maxX: number;
  minZ: number;
  maxZ: number;
}

type LabelledDoor = LabelPlan["segments"][number];

/** The point a label is centred on and the rectangle it takes, for one side of its door. */
export function labelFrame(door: LabelledDoor, side: LabelSide, width: number): { x: number; z: number; rect: Rect } {
  const span = segmentSpan(door);
  const sign = side === "negative" ? -1 : 1;
  if (door.orientation === "horizontal") {
    const x = door.gridX + span / 2;
    const z = door.gridZ + sign * LABEL_OFFSET;
    return {
      x,
      z,
      rect: {
        minX: x - width / 2,
        maxX: x + width / 2,
        minZ: z - LABEL_HALF_THICKNESS,
        maxZ: z + LABEL_HALF_THICKNESS,
      },
    };
  }
  const x = door.gridX + sign * LABEL_OFFSET;
  const z = door.gridZ + span / 2;
  return {
    x,
    z,
    rect: { minX: x - LABEL_HALF_THICKNESS, maxX: x + LABEL_HALF_THICKNESS, minZ: z - width / 2, maxZ: z + width / 2 },
  };
}

export function doorLabelPlacements(plan: LabelPlan, boxes: readonly LabelBox[]): Map<string, LabelPlacement> {
  const { gridWidth: w, gridDepth: d } = plan;
  const horizontal = new Set<number>(); // edge (x, z) at z * (w + 1) + x
  const vertical = new Set<number>();
  const edge = (x: number, z: number) => z * (w + 1) + x;
  for (const s of plan.segments) {
    const span = segmentSpan(s);
    for (let i = 0; i < span; i += 1) {
      if (s.orientation === "horizontal") horizontal.add(edge(s.gridX + i, s.gridZ));
      else vertical.add(edge(s.gridX, s.gridZ + i));
    }
  }

  // Rooms: cells joined across unblocked edges, numbered in row-major order.
  const region = new Int32Array(w * d).fill(-1);
  const sizes: number[] = [];
  for (let start = 0; start < w * d; start += 1) {
    if (region[start] !== -1) continue;
    const id = sizes.length;
    let size = 0;
    const stack = [start];
    region[start] = id;
    while (stack.length > 0) {
      const cell = stack.pop()!;
      size += 1;
      const x = cell % w;
      const z = (cell - x) / w;
      const next: number[] = [];
      if (x > 0 && !vertical.has(edge(x, z))) next.push(cell - 1);
      if (x < w - 1 && !vertical.has(edge(x + 1, z))) next.push(cell + 1);
      if (z > 0 && !horizontal.has(edge(x, z))) next.push(cell - w);
      if (z < d - 1 && !horizontal.has(edge(x, z + 1))) next.push(cell + w);
      for (const n of next) {
        if (region[n] === -1) {
          region[n] = id;
          stack.push(n);
        }
      }
    }
    sizes.push(size);
  }

  const occupied = new Set<number>();
  const occupy = (gx: number, gz: number, fx: number, fz: number) => {
    for (let x = gx; x < gx + fx; x += 1)
      for (let z = gz; z < gz + fz; z += 1) if (x >= 0 && z >= 0 && x < w && z < d) occupied.add(z * w + x);
  };
  for (const b of boxes) {
    const f = boxFootprint(b.size, b.rotationQuarterTurns);
    occupy(b.gridX, b.gridZ, f.x, f.z);
  }
  for (const c of plan.cabinets ?? []) {
    const f = containerFootprint(c.kind, c.rotationQuarterTurns);
    occupy(c.gridX, c.gridZ, f.x, f.z);
  }
  const lights = new Set(plan.lights.map((l) => `${l.gridX}:${l.gridZ}`));

  const placed: Rect[] = [];
  const crossesBarrier = (r: Rect) => {
    for (let z = Math.ceil(r.minZ); z <= Math.floor(r.maxZ); z += 1)
      for (let x = Math.floor(r.minX); x <= Math.ceil(r.maxX) - 1; x += 1) if (horizontal.has(edge(x, z))) return true;
    for (let x = Math.ceil(r.minX); x <= Math.floor(r.maxX); x += 1)
      for (let z = Math.floor(r.minZ); z <= Math.ceil(r.maxZ) - 1; z += 1) if (vertical.has(edge(x, z))) return true;
    return false;
  };
  const overlapsOccupied = (r: Rect) => {
    for (let x = Math.floor(r.minX); x <= Math.ceil(r.maxX) - 1; x += 1)
      for (let z = Math.floor(r.minZ); z <= Math.ceil(r.maxZ) - 1; z += 1) if (occupied.has(z * w + x)) return true;
    return false;
  };
  const holdsLight = (r: Rect) => {
    for (let x = Math.ceil(r.minX); x <= Math.floor(r.maxX); x += 1)
      for (let z = Math.ceil(r.minZ); z <= Math.floor(r.maxZ); z += 1) if (lights.has(`${x}:${z}`)) return true;
    return false;
  };
  const overlapsLabel = (r: Rect) =>
    placed.some((p) => r.minX < p.maxX && p.minX < r.maxX && r.minZ < p.maxZ && p.minZ < r.maxZ);
  const penalty = (r: Rect) => {
    if (r.minX < 0 || r.minZ < 0 || r.maxX > w || r.maxZ > d) return 1000;
    return (
      (crossesBarrier(r) ? 8 : 0) +
      (overlapsOccupied(r) ? 12 : 0) +
      (holdsLight(r) ? 4 : 0) +
      (overlapsLabel(r) ? 16 : 0)
    );
  };
  const regionBeside = (door: LabelledDoor, side: LabelSide): number | null => {
    const along = Math.floor((segmentSpan(door) - 1) / 2);
    const [x, z] =
      door.orientation === "horizontal"
        ? [door.gridX + along, side === "negative" ? door.gridZ - 1 : door.gridZ]
        : [side === "negative" ? door.gridX - 1 : door.gridX, door.gridZ + along];
    return x < 0 || z < 0 || x >= w || z >= d ? null : region[z * w + x]!;
  };

  const text = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  const doors = plan.segments
    .filter((s) => s.kind === "door" && (s.label ?? "").trim() !== "")
    .sort((a, b) => a.gridZ - b.gridZ || a.gridX - b.gridX || text(a.orientation, b.orientation) || text(a.id, b.id));

  const result = new Map<string, LabelPlacement>();
  for (const door of doors) {
    const fullText = door.label!.trim();
    const displayText = labelDisplayText(fullText);
    const width = labelWidth(displayText);
    const candidates = (["negative", "positive"] as const).map((side) => {
      const { rect } = labelFrame(door, side, width);
      return { side, rect, region: regionBeside(door, side), penalty: penalty(rect) };
    });
    const [neg, pos] = candidates as [(typeof candidates)[0], (typeof candidates)[0]];
    let preferred: typeof neg | null = null;
    if ((neg.region === null) !== (pos.region === null)) preferred = neg.region !== null ? neg : pos;
    else if (neg.region !== null && pos.region !== null && neg.region !== pos.region) {
      const ns = sizes[neg.region]!;
      const ps = sizes[pos.region]!;
      if (ns !== ps) preferred = ns > ps ? neg : pos;
    }
    let chosen: typeof neg;
    if (preferred) {
      const other = preferred === neg ? pos : neg;
      chosen = (preferred.penalty === 0 || other.penalty > 0) && preferred.penalty <= other.penalty ? preferred : other;
    } else chosen = neg.penalty < pos.penalty ? neg : pos;
    placed.push(chosen.rect);
    result.set(door.id, { displayText, fullText, side: chosen.side });
  }
  return result;
}
