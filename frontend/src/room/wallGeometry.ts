// Walls, the fixed parts of doors and windows, and window panes as merged vertex-coloured geometry: one
// mesh of the whole world to draw and one per 16 × 16-cell chunk to pick, each triangle remembering the
// segment it belongs to.

import { hexToLinear } from "./colors";
import { CHUNK_CELLS, WALL_HEIGHT, WALL_THICKNESS, segmentCentre, segmentSpan } from "./geometry";
import type { PlanSegment } from "./types";

export const WALL_JOINT_OVERLAP = 0.04;
export const DOOR_FRAME_HEIGHT = 3.15;
export const DOOR_FRAME_COLORS = { internet: "#0369a1", portal: "#6d28d9", plain: "#6e5238" } as const;
export const WINDOW_TRIM_COLOR = "#d9d3c7";

/** The faces of an axis-aligned box: +x, −x, +y, −y, +z, −z. */
export interface FaceColors {
  px: string;
  nx: string;
  py: string;
  ny: string;
  pz: string;
  nz: string;
}

export interface MergedGeometry {
  positions: Float32Array;
  normals: Float32Array;
  colors: Float32Array;
  indices: Uint32Array;
  /** The segment id of each triangle. */
  triangleSegmentIds: string[];
}

export interface WallChunk extends MergedGeometry {
  key: string;
}

const FACES: readonly {
  normal: [number, number, number];
  key: keyof FaceColors;
  corners: [number, number, number][];
}[] = [
  {
    normal: [1, 0, 0],
    key: "px",
    corners: [
      [1, -1, 1],
      [1, -1, -1],
      [1, 1, -1],
      [1, 1, 1],
    ],
  },
  {
    normal: [-1, 0, 0],
    key: "nx",
    corners: [
      [-1, -1, -1],
      [-1, -1, 1],
      [-1, 1, 1],
      [-1, 1, -1],
    ],
  },
  {
    normal: [0, 1, 0],
    key: "py",
    corners: [
      [-1, 1, 1],
      [1, 1, 1],
      [1, 1, -1],
      [-1, 1, -1],
    ],
  },
  {
    normal: [0, -1, 0],
    key: "ny",
    corners: [
      [-1, -1, -1],
      [1, -1, -1],
      [1, -1, 1],
      [-1, -1, 1],
    ],
  },
  {
    normal: [0, 0, 1],
    key: "pz",
    corners: [
      [-1, -1, 1],
      [1, -1, 1],
      [1, 1, 1],
      [-1, 1, 1],
    ],
  },
  {
    normal: [0, 0, -1],
    key: "nz",
    corners: [
      [1, -1, -1],
      [-1, -1, -1],
      [-1, 1, -1],
      [1, 1, -1],
    ],
  },
];

/** Collects boxes into one indexed, vertex-coloured geometry. */
export class BoxMerger {
  private readonly positions: number[] = [];
  private readonly normals: number[] = [];
  private readonly colors: number[] = [];
  private readonly indices: number[] = [];
  private readonly ids: string[] = [];
  private readonly colorCache = new Map<string, [number, number, number]>();

  get boxCount(): number {
    return this.ids.length / 12;
  }

  private linear(value: string): [number, number, number] {
    let c = this.colorCache.get(value);
    if (!c) {
      c = hexToLinear(value);
      this.colorCache.set(value, c);
    }
    return c;
  }

  /** A box centred at (cx, cy, cz) with full sizes (sx, sy, sz). */
  add(
    cx: number,
    cy: number,
    cz: number,
    sx: number,
    sy: number,
    sz: number,
    faces: FaceColors,
    segmentId: string,
  ): void {
    const hx = sx / 2;
    const hy = sy / 2;
    const hz = sz / 2;
    for (const face of FACES) {
      const base = this.positions.length / 3;
      const color = this.linear(faces[face.key]);
      for (const [ax, ay, az] of face.corners) {
        this.positions.push(cx + ax * hx, cy + ay * hy, cz + az * hz);
        this.normals.push(face.normal[0], face.normal[1], face.normal[2]);
        this.colors.push(color[0], color[1], color[2]);
      }
      this.indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
      this.ids.push(segmentId, segmentId);
    }
  }

  build(): MergedGeometry {
    return {
      positions: new Float32Array(this.positions),
      normals: new Float32Array(this.normals),
      colors: new Float32Array(this.colors),
      indices: new Uint32Array(this.indices),
      triangleSegmentIds: this.ids.slice(),
    };
  }
}

const uniform = (color: string): FaceColors => ({ px: color, nx: color, py: color, ny: color, pz: color, nz: color });

/** Faces of a wall piece: the face looking into each side takes that side's colour, the rest `color`. */
export function wallFaces(
  segment: Pick<PlanSegment, "orientation" | "color" | "positiveColor" | "negativeColor">,
): FaceColors {
  const faces = uniform(segment.color);
  if (segment.orientation === "horizontal") {
    faces.pz = segment.positiveColor;
    faces.nz = segment.negativeColor;
  } else {
    faces.px = segment.positiveColor;
    faces.nx = segment.negativeColor;
  }
  return faces;
}

/**
 * Places a box given in the opening's own frame (x along the segment, z across it) at a segment. A vertical
 * segment's frame is turned −90° about y, so its local x runs along world +z and local z along world −x.
 */
function addLocal(
  merger: BoxMerger,
  segment: PlanSegment,
  centre: { x: number; z: number },
  localX: number,
  y: number,
  sizeX: number,
  sizeY: number,
  sizeZ: number,
  faces: FaceColors,
): void {
  if (segment.orientation === "horizontal") {
    merger.add(centre.x + localX, y, centre.z, sizeX, sizeY, sizeZ, faces, segment.id);
  } else {
    merger.add(centre.x, y, centre.z + localX, sizeZ, sizeY, sizeX, faces, segment.id);
  }
}

export function doorFrameColor(segment: Pick<PlanSegment, "internetTargetUrl" | "portalTargetRoomId">): string {
  if (segment.internetTargetUrl) return DOOR_FRAME_COLORS.internet;
  if (segment.portalTargetRoomId) return DOOR_FRAME_COLORS.portal;
  return DOOR_FRAME_COLORS.plain;
}

function addWall(merger: BoxMerger, segment: PlanSegment, gridWidth: number, gridDepth: number): void {
  const centre = segmentCentre(segment, gridWidth, gridDepth);
  const length = segmentSpan(segment) + WALL_JOINT_OVERLAP;
  const faces = wallFaces(segment);
  if (segment.orientation === "horizontal") {
    merger.add(centre.x, WALL_HEIGHT / 2, centre.z, length, WALL_HEIGHT, WALL_THICKNESS, faces, segment.id);
  } else {
    merger.add(centre.x, WALL_HEIGHT / 2, centre.z, WALL_THICKNESS, WALL_HEIGHT, length, faces, segment.id);
  }
}

function addDoorFixedParts(merger: BoxMerger, segment: PlanSegment, gridWidth: number, gridDepth: number): void {
  const centre = segmentCentre(segment, gridWidth, gridDepth);
  const frame = uniform(doorFrameColor(segment));
  for (const post of [-0.97, 0.97])
    addLocal(merger, segment, centre, post, DOOR_FRAME_HEIGHT / 2, 0.12, DOOR_FRAME_HEIGHT, 0.22, frame);
  addLocal(merger, segment, centre, 0, DOOR_FRAME_HEIGHT, 2.06, 0.16, 0.22, frame);
  const aboveHeight = WALL_HEIGHT - DOOR_FRAME_HEIGHT;
  addLocal(
    merger,
    segment,
    centre,
    0,
    DOOR_FRAME_HEIGHT + aboveHeight / 2,
    2.04,
    aboveHeight,
    WALL_THICKNESS,
    wallFaces(segment),
  );
}

function addWindowFixedParts(merger: BoxMerger, segment: PlanSegment, gridWidth: number, gridDepth: number): void {
  const centre = segmentCentre(segment, gridWidth, gridDepth);
  const faces = wallFaces(segment);
  addLocal(merger, segment, centre, 0, 0.55, 1.04, 1.1, WALL_THICKNESS, faces);
  addLocal(merger, segment, centre, 0, 4.35, 1.04, 2.1, WALL_THICKNESS, faces);
  const trim = uniform(WINDOW_TRIM_COLOR);
  for (const jamb of [-0.46, 0.46]) addLocal(merger, segment, centre, jamb, 2.2, 0.09, 2.2, 0.18, trim);
  for (const rail of [1.1, 3.3]) addLocal(merger, segment, centre, 0, rail, 1.02, 0.1, 0.18, trim);
}

export function chunkKeyOf(segment: Pick<PlanSegment, "gridX" | "gridZ">): string {
  return `${Math.floor(segment.gridX / CHUNK_CELLS)}:${Math.floor(segment.gridZ / CHUNK_CELLS)}`;
}

/**
 * The merged static geometry of all segments, grouped by the chunk of each segment's start cell: wall
 * boxes, door frames and the wall above each door, the wall pieces, jambs and rails of each window.
 */
export function buildWallChunks(segments: readonly PlanSegment[], gridWidth: number, gridDepth: number): WallChunk[] {
  const mergers = new Map<string, BoxMerger>();
  for (const segment of segments) {
    const key = chunkKeyOf(segment);
    let merger = mergers.get(key);
    if (!merger) {
      merger = new BoxMerger();
      mergers.set(key, merger);
    }
    addSegment(merger, segment, gridWidth, gridDepth);
  }
  return [...mergers.entries()].map(([key, merger]) => ({ key, ...merger.build() }));
}

/**
 * The same static geometry of all segments as one geometry, which the room draws: each chunk drawn apart
 * was a draw call in the view and in every face of each shadow-casting lamp's map (the default world's
 * outer wall alone spans 48 chunks), while the chunks serve the picking rays, which test a chunk's
 * triangles only where the ray meets its bounds. Its triangles carry no segment to pick.
 */
export function buildWalls(segments: readonly PlanSegment[], gridWidth: number, gridDepth: number): MergedGeometry {
  const merger = new BoxMerger();
  const sides = new Map<string, PlanSegment>();
  for (const segment of segments) {
    if (segment.boundarySide && segment.kind === "wall") {
      if (!sides.has(segment.boundarySide)) sides.set(segment.boundarySide, segment);
    } else addSegment(merger, segment, gridWidth, gridDepth);
  }
  // The outer wall is one cell's wall after another in one colour a side, each overlapping the next: drawn,
  // a side is one box over their whole length (the vertices of 4 boxes in place of one per cell).
  for (const [side, segment] of sides) {
    const along = side === "north" || side === "south" ? gridWidth : gridDepth;
    const id = segment.id;
    const faces = wallFaces(segment);
    const x = side === "west" ? -gridWidth / 2 : side === "east" ? gridWidth / 2 : 0;
    const z = side === "north" ? -gridDepth / 2 : side === "south" ? gridDepth / 2 : 0;
    if (segment.orientation === "horizontal")
      merger.add(x, WALL_HEIGHT / 2, z, along + WALL_JOINT_OVERLAP, WALL_HEIGHT, WALL_THICKNESS, faces, id);
    else merger.add(x, WALL_HEIGHT / 2, z, WALL_THICKNESS, WALL_HEIGHT, along + WALL_JOINT_OVERLAP, faces, id);
  }
  return merger.build();
}

function addSegment(merger: BoxMerger, segment: PlanSegment, gridWidth: number, gridDepth: number): void {
  if (segment.kind === "wall") addWall(merger, segment, gridWidth, gridDepth);
  else if (segment.kind === "door") addDoorFixedParts(merger, segment, gridWidth, gridDepth);
  else addWindowFixedParts(merger, segment, gridWidth, gridDepth);
}

/** All window panes as one geometry (one shared translucent material). */
export function buildWindowPanes(
  segments: readonly PlanSegment[],
  gridWidth: number,
  gridDepth: number,
): MergedGeometry {
  const merger = new BoxMerger();
  const white = uniform("#ffffff");
  for (const segment of segments) {
    if (segment.kind !== "window") continue;
    addLocal(merger, segment, segmentCentre(segment, gridWidth, gridDepth), 0, 2.2, 0.84, 2.02, 0.035, white);
  }
  return merger.build();
}

/** The segment id of a picked triangle of a merged mesh. */
export function segmentIdOfTriangle(
  geometry: Pick<MergedGeometry, "triangleSegmentIds">,
  faceIndex: number,
): string | null {
  return geometry.triangleSegmentIds[faceIndex] ?? null;
}
