// The floor plan editor's rules: what a press with a tool does, where a drag goes, and which change (or
// refusal) a finished gesture or a click makes. Plain functions over plan points; the editor runs the result.

import type { FloorLineDto, PlanLightDto } from "../client/records";
import type { WalkableTest } from "../room/arrival";
import { clampFreePoint, clampSegmentAnchor, snapPoint, wallPath, type GridPoint } from "../room/planEditing";
import type { InterfaceState } from "../store/interfaceState";
import type { PlanSegmentDto } from "../store/records";
import type { EditorTool } from "./editorTools";

export type DragTarget = "segment" | "light" | "arrival" | "incoming";

export type Gesture =
  | { kind: "draw"; tool: "wall" | "floorLine"; start: GridPoint; current: GridPoint; pointer: number }
  | {
      kind: "drag";
      target: DragTarget;
      id: string;
      start: GridPoint;
      current: GridPoint;
      offset: GridPoint;
      revision: number;
      pointer: number;
    }
  | { kind: "pan"; pointer: number; x: number; y: number; left: number; top: number; moved: boolean };

export type DrawGesture = Extract<Gesture, { kind: "draw" }>;
export type DragGesture = Extract<Gesture, { kind: "drag" }>;

/** The store actions the editor's changes call. */
export type PlanCommands = Pick<
  InterfaceState,
  | "convertWallToDoor"
  | "toggleWallWindow"
  | "updateWallColor"
  | "removeSegment"
  | "removeLight"
  | "removeFloorLine"
  | "addWalls"
  | "addFloorLine"
  | "moveSegment"
  | "moveLight"
  | "addLight"
  | "setManagedSyncConfig"
  | "setWorldEntryPose"
>;

/**
 * What a gesture or click comes to: a change to run (which clears the status line first unless it says
 * what it `saved` once done), or a refusal with its reason.
 */
export type PlanOutcome = { run(commands: PlanCommands): Promise<boolean>; saved?: string } | { refused: string };

/** The plan as the rules see it: its size, its drawn segments and the footprints a wall may not cut. */
export interface PlanFrame {
  w: number;
  d: number;
  segments: readonly PlanSegmentDto[];
  obstacles: readonly { gridX: number; gridZ: number; width: number; depth: number }[];
}

export const WALL_WARNING = "The wall intersects an object or existing wall section here.";
export const NOT_FREE = "Choose a free position outside objects, walls, and windows.";
/** How far (pixels) a pan press moves before it counts as a pan and not a click. */
export const PAN_THRESHOLD = 3;
/** How long after a pan the click it ends with is ignored. */
export const CLICK_SUPPRESS_MS = 250;

/** A drag of `id` from `at`, holding the point where it was grabbed (`grab`) at the same offset. */
export function startDrag(
  target: DragTarget,
  id: string,
  at: GridPoint,
  grab: GridPoint,
  revision: number,
  pointer: number,
): DragGesture {
  return {
    kind: "drag",
    target,
    id,
    start: at,
    current: at,
    offset: { x: grab.x - at.x, z: grab.z - at.z },
    revision,
    pointer,
  };
}

/** What pressing `segment` with `tool` does at plan point `p`: start a drag, open the portal form, or a change. */
export function segmentPress(
  tool: EditorTool,
  segment: PlanSegmentDto,
  p: GridPoint,
  frame: PlanFrame,
  paint: { side: "negative" | "positive"; color: string },
  pointer: number,
): { drag: DragGesture } | { portal: { id: string; destination: string } } | PlanOutcome | null {
  if (tool === "pan") {
    if (segment.kind !== "door" && segment.kind !== "window") return null;
    const at = { x: segment.gridX, z: segment.gridZ };
    return { drag: startDrag("segment", segment.id, at, snapPoint(p, frame.w, frame.d), segment.revision, pointer) };
  }
  if (tool === "door" && segment.kind === "wall")
    return { run: (s) => s.convertWallToDoor(segment.id, segment.revision) };
  if (tool === "portal" && segment.kind === "door")
    return { portal: { id: segment.id, destination: segment.portalTargetRoomId ?? "" } };
  if (tool === "window" && (segment.kind === "wall" || segment.kind === "window"))
    return { run: (s) => s.toggleWallWindow(segment.id, segment.revision) };
  if (tool === "color" && (segment.kind === "wall" || segment.kind === "window"))
    return { run: (s) => s.updateWallColor(segment.id, paint.side, paint.color) };
  if (tool === "erase") return { run: (s) => s.removeSegment(segment.id, segment.revision) };
  return null;
}

export function eraseLight(light: PlanLightDto): PlanOutcome {
  return { run: (s) => s.removeLight(light.id, light.revision) };
}

export function eraseFloorLine(line: FloorLineDto): PlanOutcome {
  return { run: (s) => s.removeFloorLine(line.id, Number(line.revision ?? 0)) };
}

/** The gesture with the pointer at plan point `p`: a drawn end snaps to the grid, a drag keeps to the plan. */
export function movedGesture(g: DrawGesture | DragGesture, p: GridPoint, frame: PlanFrame): Gesture {
  const { w, d } = frame;
  let next: GridPoint;
  if (g.kind === "draw" || g.target === "light") next = snapPoint(p, w, d);
  else if (g.target === "segment") {
    const segment = frame.segments.find((s) => s.id === g.id);
    if (!segment) return g;
    const snapped = snapPoint(p, w, d);
    next = clampSegmentAnchor({ x: snapped.x - g.offset.x, z: snapped.z - g.offset.z }, segment, w, d);
  } else if (g.target === "incoming") {
    // The marker's cell moves by the pointer's way, rounded to whole cells, as the arrival point does.
    next = {
      x: Math.min(w - 1, Math.max(0, Math.round(p.x - g.offset.x))),
      z: Math.min(d - 1, Math.max(0, Math.round(p.z - g.offset.z))),
    };
  } else next = clampFreePoint({ x: Math.round(p.x - g.offset.x), z: Math.round(p.z - g.offset.z) }, w, d);
  return next.x === g.current.x && next.z === g.current.z ? g : { ...g, current: next };
}

/** The wall a wall gesture would draw, each section marked where it may not go. */
export function wallPreview(g: Gesture | null, frame: PlanFrame) {
  return g?.kind === "draw" && g.tool === "wall"
    ? wallPath(g.start, g.current, frame.w, frame.d, frame.segments, frame.obstacles)
    : null;
}

/** Plan point → metres from the world's centre. */
export function toMetres(p: GridPoint, frame: PlanFrame) {
  return { x: p.x - frame.w / 2, z: p.z - frame.d / 2 };
}

/** The change a finished draw or drag makes, if any. */
export function finishedGesture(
  g: DrawGesture | DragGesture,
  frame: PlanFrame,
  world: { id: string; entryYaw: number; lineColor: string; free: WalkableTest },
): PlanOutcome | null {
  if (g.kind === "draw") {
    if (g.tool === "wall") {
      const path = wallPreview(g, frame)!;
      if (path.sections.length === 0 || path.invalid.some(Boolean)) return null;
      return { run: (s) => s.addWalls(path.sections.map((x) => ({ ...x }))) };
    }
    if (g.start.x === g.current.x && g.start.z === g.current.z) return null;
    return { run: (s) => s.addFloorLine(g.start.x, g.start.z, g.current.x, g.current.z, world.lineColor) };
  }
  if (g.current.x === g.start.x && g.current.z === g.start.z) return null;
  const { x, z } = g.current;
  if (g.target === "segment") return { run: (s) => s.moveSegment(g.id, x, z, g.revision) };
  if (g.target === "light") return { run: (s) => s.moveLight(g.id, x, z, g.revision) };
  if (g.target === "incoming")
    return { run: (s) => s.setManagedSyncConfig(world.id, x, z), saved: "The Incoming landing place has been moved." };
  const m = toMetres(g.current, frame);
  if (!world.free(m.x, m.z))
    return { refused: "The portal arrival point must stay outside objects, walls, and windows." };
  return {
    run: (s) => s.setWorldEntryPose(m.x, m.z, world.entryYaw),
    saved: "The portal arrival point has been moved.",
  };
}

/** What a click with the light or arrival tool at snapped point `p` does. */
export function placedAt(
  tool: EditorTool,
  p: GridPoint,
  frame: PlanFrame,
  world: { lights: readonly PlanLightDto[]; lightsFull: boolean; playerYaw: number; free: WalkableTest },
): PlanOutcome | null {
  if (tool === "light") {
    if (world.lightsFull || world.lights.some((l) => l.gridX === p.x && l.gridZ === p.z)) return null;
    return { run: (s) => s.addLight(p.x, p.z) };
  }
  if (tool !== "arrival") return null;
  const m = toMetres(p, frame);
  if (!world.free(m.x, m.z)) return { refused: NOT_FREE };
  return {
    run: (s) => s.setWorldEntryPose(m.x, m.z, world.playerYaw),
    saved: "The portal arrival point has been saved.",
  };
}
