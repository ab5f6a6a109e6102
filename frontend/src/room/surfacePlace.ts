// Where a new screen goes before the player: as near as the view shows it whole (nearer and smaller
// before a wall too near), on cells free of what stands in the room, and the view that then faces it.
// Apart from the rest of the screens' rules, since only opening a new screen runs it.

import { boxRect, containerRect } from "./placement";
import { segmentSpan } from "./geometry";
import { EYE_HEIGHT, INITIAL_PITCH } from "./walker";
import type { CellRect } from "./types";
import {
  SURFACE_HEIGHT,
  SURFACE_WIDTH,
  normaliseTurns,
  surfaceFootprint,
  surfacePlacementReason,
  surfaceTransformFor,
  type SurfaceCell,
  type SurfacePlace,
  type SurfaceTransform,
  type SurfaceWorld,
  type ViewShape,
} from "./spatialSurfaces";

const EPSILON = 0.000001;
const HALF_PI = Math.PI / 2;

/** The free cell nearest to the wanted one (Manhattan distance; ties by the smaller |dz|, then gridZ,
 *  then gridX), or null when the room has none. */
export function nearestFreeSurfaceCell(
  wanted: { gridX: number; gridZ: number },
  turns: number,
  width: number,
  world: SurfaceWorld,
): SurfaceCell | null {
  const candidates: { gridX: number; gridZ: number; distance: number; dz: number }[] = [];
  for (let gridZ = 0; gridZ < world.gridDepth; gridZ += 1) {
    for (let gridX = 0; gridX < world.gridWidth; gridX += 1) {
      const dz = Math.abs(gridZ - wanted.gridZ);
      candidates.push({ gridX, gridZ, distance: Math.abs(gridX - wanted.gridX) + dz, dz });
    }
  }
  candidates.sort((a, b) => a.distance - b.distance || a.dz - b.dz || a.gridZ - b.gridZ || a.gridX - b.gridX);
  for (const candidate of candidates) {
    const cell = { gridX: candidate.gridX, gridZ: candidate.gridZ, turns };
    if (surfacePlacementReason(cell, width, world) === "none") return cell;
  }
  return null;
}

/** The move handle stands above the screen, about this high. */
export const SURFACE_HANDLE_HEIGHT = 0.3;
/** A screen that opens fills at most this share of the view's height and width. */
const VIEW_FILL = 0.95;
/** How much farther than the nearest distance that shows it whole a new screen may stand. */
const FARTHER_REACH = 4;
const SEARCH_STEP = 0.5;
/** A screen drawn nearer than its reading distance is kept on cells at most this many rows nearer the
 *  player than where it is drawn. */
const NEAR_CELL_ROWS = 3;
/** Sideways offsets of the screen's centre tried at each distance, in metres. */
const SIDEWAYS = [0, 1, -1, 2, -2];

const aheadOf = (yaw: number) => ({ x: -Math.sin(yaw), z: -Math.cos(yaw) });

/** Where a screen stands as seen by a player looking along `yaw`: its distance ahead and sideways. */
function seenAlong(player: { x: number; z: number }, t: Pick<SurfaceTransform, "x" | "z">, yaw: number) {
  const ahead = aheadOf(yaw);
  const dx = t.x - player.x;
  const dz = t.z - player.z;
  return { depth: dx * ahead.x + dz * ahead.z, sideways: dx * -ahead.z + dz * ahead.x };
}

/** The nearest distance at which a screen `sideways` metres off the middle of the view, with its move
 *  handle above it, fits whole into the view from the eye at the walker's resting pitch. */
export function wholeViewDistance(view: ViewShape, width: number, height: number, sideways = 0): number {
  const half = ((view.fieldOfView / 2) * Math.PI) / 180;
  const above = height + SURFACE_HANDLE_HEIGHT - EYE_HEIGHT;
  const byTop = above / Math.tan(half + INITIAL_PITCH);
  const byFoot = EYE_HEIGHT / Math.tan(half - INITIAL_PITCH);
  // The foot's corners stand nearest along the tilted view.
  const sideReach = (Math.abs(sideways) + width / 2) / (Math.tan(half) * view.aspect);
  const bySides = (sideReach + EYE_HEIGHT * Math.sin(-INITIAL_PITCH)) / Math.cos(INITIAL_PITCH);
  return Math.max(byTop, byFoot, bySides) / VIEW_FILL;
}

const onGrid = (p: { x: number; z: number }, world: SurfaceWorld) => ({
  x: p.x + world.gridWidth / 2,
  z: p.z + world.gridDepth / 2,
});

/** Whether a wall, door or window line crosses the floor line from `from` to `to` (grid metres). */
function lineCrossesSegment(from: { x: number; z: number }, to: { x: number; z: number }, world: SurfaceWorld) {
  return world.segments.some((segment) => {
    const horizontal = segment.orientation === "horizontal";
    const line = horizontal ? segment.gridZ : segment.gridX;
    const start = horizontal ? segment.gridX : segment.gridZ;
    const a = horizontal ? from.z - line : from.x - line;
    const b = horizontal ? to.z - line : to.x - line;
    if (a * b >= 0) return false;
    const share = a / (a - b);
    const at = horizontal ? from.x + (to.x - from.x) * share : from.z + (to.z - from.z) * share;
    return at >= start && at <= start + segmentSpan(segment);
  });
}

/** Whether the floor line from `from` to `to` enters the rectangle (grid metres; Liang–Barsky). */
function lineEntersRect(from: { x: number; z: number }, to: { x: number; z: number }, r: CellRect): boolean {
  let enter = 0;
  let leave = 1;
  for (const [start, step, low, high] of [
    [from.x, to.x - from.x, r.minX, r.maxX],
    [from.z, to.z - from.z, r.minZ, r.maxZ],
  ] as const) {
    if (Math.abs(step) < EPSILON) {
      if (start <= low || start >= high) return false;
      continue;
    }
    const a = (low - start) / step;
    const b = (high - start) / step;
    enter = Math.max(enter, Math.min(a, b));
    leave = Math.min(leave, Math.max(a, b));
  }
  return enter < leave;
}

/** Whether a wall stands between the player and any part of the screen's foot (metres). */
function wallBetween(player: { x: number; z: number }, t: SurfaceTransform, world: SurfaceWorld): boolean {
  const along = { x: Math.cos(t.rotationY), z: -Math.sin(t.rotationY) };
  const from = onGrid(player, world);
  return [-0.5, 0, 0.5].some((share) =>
    lineCrossesSegment(
      from,
      onGrid({ x: t.x + along.x * share * t.width, z: t.z + along.z * share * t.width }, world),
      world,
    ),
  );
}

/** Whether a box or container stands on the line from the player to the screen's middle, where its lid,
 *  label or what it shows would hide the page (metres; rectangles in cells). */
function objectBetween(player: { x: number; z: number }, t: SurfaceTransform, world: SurfaceWorld): boolean {
  const from = onGrid(player, world);
  const to = onGrid(t, world);
  // Half a metre round each, for the lid that opens and the label above it.
  const around = (r: CellRect): CellRect => ({
    minX: r.minX - 0.5,
    minZ: r.minZ - 0.5,
    maxX: r.maxX + 0.5,
    maxZ: r.maxZ + 0.5,
  });
  return (
    world.boxes.some((box) => lineEntersRect(from, to, around(boxRect(box)))) ||
    world.containers.some((c) => lineEntersRect(from, to, around(containerRect(c))))
  );
}

/** A screen drawn nearer than its reading distance comes no nearer than this (the camera's near plane
 *  stands at 0.06 m)… */
const NEAREST_DRAWN = 0.25;
/** …and keeps this far before a wall, door or window line (half the wall's thickness, and room for a
 *  poster's frame on it)… */
const WALL_STANDOFF = 0.15;
/** …and before a box, container or other screen. */
const OBJECT_STANDOFF = 0.1;
const NEAR_STEP = 0.05;

/** Whether a screen drawn `depth` metres straight ahead of the player, `half` metres to each side, stands
 *  in the room with its standoffs and is seen with nothing in between: no wall, door, window, box,
 *  container or other screen on the lines from the player to its ends and middle, nor across it. */
function clearAhead(
  player: { x: number; z: number },
  ahead: { x: number; z: number },
  depth: number,
  half: number,
  world: SurfaceWorld,
): boolean {
  const from = onGrid(player, world);
  const at = (d: number, side: number) =>
    onGrid({ x: player.x + ahead.x * d - ahead.z * side, z: player.z + ahead.z * d + ahead.x * side }, world);
  const inRoom = (p: { x: number; z: number }) =>
    p.x >= 0 && p.z >= 0 && p.x <= world.gridWidth && p.z <= world.gridDepth;
  const sides = [-half, 0, half];
  if (!sides.every((side) => inRoom(at(depth + WALL_STANDOFF, side)))) return false;
  if (lineCrossesSegment(at(depth, -half), at(depth, half), world)) return false;
  if (sides.some((side) => lineCrossesSegment(from, at(depth + WALL_STANDOFF, side), world))) return false;
  // Another screen's cells may hold the player, who then stands before what it draws, not in it.
  const objects = [
    ...world.boxes.map((box) => boxRect(box)),
    ...world.containers.map((c) => containerRect(c)),
    ...world.surfaces,
  ].filter((r) => !(from.x > r.minX && from.x < r.maxX && from.z > r.minZ && from.z < r.maxZ));
  const reach = sides.map((side) => at(depth + OBJECT_STANDOFF, side));
  return !objects.some(
    (r) => reach.some((to) => lineEntersRect(from, to, r)) || lineEntersRect(reach[0]!, reach[2]!, r),
  );
}

/** The drawn place of a screen opened where the floor ahead is shorter than its reading distance: straight
 *  ahead, as far off as the floor leaves room for, shrunk in proportion (metres). */
function drawnNearer(
  player: { x: number; z: number },
  turns: number,
  reading: number,
  world: SurfaceWorld,
  width: number,
  height: number,
): { x: number; y: number; z: number; scale: number } | null {
  const ahead = aheadOf(turns * HALF_PI);
  const steps = Math.floor((reading - NEAREST_DRAWN) / NEAR_STEP + EPSILON);
  for (let i = 1; i <= steps; i += 1) {
    const depth = reading - i * NEAR_STEP;
    const scale = depth / reading;
    if (!clearAhead(player, ahead, depth, (scale * width) / 2, world)) continue;
    return {
      x: player.x + ahead.x * depth,
      // Shrunk towards the eye, the screen's middle comes nearer the eye's height.
      y: EYE_HEIGHT + scale * (height / 2 - EYE_HEIGHT),
      z: player.z + ahead.z * depth,
      scale,
    };
  }
  return null;
}

/** Where a new screen goes: square before the player along the quarter turn nearest to the view, at the
 *  nearest distance that shows it whole in `view` (its reading distance), turned to face them; a box, a
 *  wall or the room's edge in the way (or a wall or box between it and the player) moves it aside or
 *  farther (while it is still seen whole). Where the floor ahead is shorter than the reading distance (a
 *  wall, door, window, box or another screen too near), the screen is drawn straight ahead between the
 *  player and what stands there, shrunk in proportion to its distance, so that it fills the same part of
 *  the view; the core keeps it on the free cells nearest to where it is drawn. When neither fits, the free
 *  place nearest to the one straight ahead, drawn where it stands. */
export function newSurfacePlace(
  player: { x: number; z: number; yaw: number },
  world: SurfaceWorld,
  view: ViewShape,
  width = SURFACE_WIDTH,
  height = SURFACE_HEIGHT,
): SurfacePlace | null {
  const turns = normaliseTurns(player.yaw / HALF_PI);
  const yaw = turns * HALF_PI;
  const ahead = aheadOf(yaw);
  const nearest = wholeViewDistance(view, width, height);
  const cellAround = (centre: { x: number; z: number }): SurfaceCell => {
    const size = surfaceFootprint(width, turns);
    return {
      gridX: Math.round(centre.x + world.gridWidth / 2 - size.x / 2),
      gridZ: Math.round(centre.z + world.gridDepth / 2 - size.z / 2),
      turns,
    };
  };
  const transformOf = (cell: SurfaceCell) => surfaceTransformFor(cell, world.gridWidth, world.gridDepth, width, height);
  const standing = (cell: SurfaceCell): SurfacePlace => ({ cell, drawn: { ...transformOf(cell), scale: 1 } });
  const candidate = (centre: { x: number; z: number }) => {
    const cell = cellAround(centre);
    const t = transformOf(cell);
    const free = surfacePlacementReason(cell, width, world) === "none" && !wallBetween(player, t, world);
    return { cell, t, free };
  };
  const offsetFrom = (from: { x: number; z: number }, distance: number, offset: number) => ({
    x: from.x + ahead.x * distance - ahead.z * offset,
    z: from.z + ahead.z * distance + ahead.x * offset,
  });
  for (let distance = nearest; distance <= nearest + FARTHER_REACH; distance += SEARCH_STEP) {
    for (const offset of SIDEWAYS) {
      const { cell, t, free } = candidate(offsetFrom(player, distance, offset));
      const seen = seenAlong(player, t, yaw);
      if (
        free &&
        seen.depth >= wholeViewDistance(view, width, height, seen.sideways) &&
        !objectBetween(player, t, world)
      )
        return standing(cell);
    }
  }
  const near = drawnNearer(player, turns, nearest, world, width, height);
  if (near) {
    // The cells the core keeps it on: under it, else aside or a row nearer, in the player's room.
    for (let back = 0; back <= NEAR_CELL_ROWS; back += 1) {
      for (const offset of SIDEWAYS) {
        const { cell, free } = candidate(offsetFrom(near, -back, offset));
        if (free) return { cell, drawn: { ...transformOf(cell), ...near } };
      }
    }
    const cell = nearestFreeSurfaceCell(cellAround(near), turns, width, world);
    return cell ? { cell, drawn: { ...transformOf(cell), ...near } } : null;
  }
  const cell = nearestFreeSurfaceCell(cellAround(offsetFrom(player, nearest, 0)), turns, width, world);
  return cell ? standing(cell) : null;
}

/** The view that faces a new screen from where the player stands, whatever the pitch was: square onto
 *  it (turned the shorter way from `yaw`) when it stands before them, else towards its centre; at the
 *  walker's resting pitch, which shows it whole at the distance it was placed at. */
export function viewFacingSurface(
  player: { x: number; z: number; yaw: number },
  t: SurfaceTransform,
): { yaw: number; pitch: number } {
  const square = seenAlong(player, t, t.rotationY);
  const target =
    square.depth > Math.abs(square.sideways) ? t.rotationY : Math.atan2(-(t.x - player.x), -(t.z - player.z));
  const turn = Math.atan2(Math.sin(target - player.yaw), Math.cos(target - player.yaw));
  return { yaw: player.yaw + turn, pitch: INITIAL_PITCH };
}
