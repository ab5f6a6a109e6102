// The plan's cell measure and the small shapes its drawing is made of: the visible range, the grid lines
// within it, a segment's line, and the pointer that shows a pose.

import { segmentSpan } from "../room/geometry";

/** One grid cell in SVG units at zoom 1. */
export const CELL_UNITS = 20;

export interface CellRange {
  minX: number;
  minZ: number;
  maxX: number;
  maxZ: number;
}

/** Whether a footprint of w × d cells at (x, z) overlaps the range. */
export const within = (x: number, z: number, w: number, d: number, r: CellRange) =>
  x < r.maxX && x + w > r.minX && z < r.maxZ && z + d > r.minZ;

export function GridLines({ range }: { range: CellRange }) {
  const lines = [];
  for (let x = range.minX; x <= range.maxX; x += 1)
    lines.push(
      <line
        key={`x${x}`}
        x1={x}
        y1={range.minZ}
        x2={x}
        y2={range.maxZ}
        className={x % 5 === 0 ? "vt-plan-grid5" : "vt-plan-grid"}
      />,
    );
  for (let z = range.minZ; z <= range.maxZ; z += 1)
    lines.push(
      <line
        key={`z${z}`}
        x1={range.minX}
        y1={z}
        x2={range.maxX}
        y2={z}
        className={z % 5 === 0 ? "vt-plan-grid5" : "vt-plan-grid"}
      />,
    );
  return <g aria-hidden="true">{lines}</g>;
}

export function Pointer({ x, z, yaw, className }: { x: number; z: number; yaw: number; className: string }) {
  // The room's yaw 0 looks towards negative z (north, up on the plan).
  const deg = (-yaw * 180) / Math.PI;
  return (
    <g transform={`translate(${x} ${z}) rotate(${deg})`} className={className}>
      <polygon points="0,-0.6 0.4,0.4 0,0.15 -0.4,0.4" />
    </g>
  );
}

export function segmentLine(s: { gridX: number; gridZ: number; orientation: string; span?: number | null }) {
  const span = segmentSpan(s);
  return s.orientation === "horizontal"
    ? { x1: s.gridX, y1: s.gridZ, x2: s.gridX + span, y2: s.gridZ }
    : { x1: s.gridX, y1: s.gridZ, x2: s.gridX, y2: s.gridZ + span };
}
