// The decisions of carrying an object through the room, apart from the scene: what a press in look mode
// may start dragging, whether a new preview shows anything different, which wall cell a poster is aimed
// at, and what a drop sends.

import { normaliseQuarterTurns } from "./geometry";
import type {
  BoxPreview,
  LightPreview,
  PlacementReason,
  PosterMovePreview,
  WallFaceHolder,
  WallMountPreview,
} from "./placement";
import type { PlanSegment, RoomBox, StorageContainer } from "./types";
import type { PickTarget } from "./scene/picking";

/** The folder view entry being dragged and the folder it would move into. */
export interface EntryDrag {
  entryId: string;
  entryKind: "directory" | "file";
  targetId: string | null;
}

/** A poster on a wall as a drag needs it; a mounted source poster carries its box. */
export interface DraggablePoster extends WallFaceHolder {
  id: string;
  kind?: string;
  revision?: number;
  heightMeters?: number;
  sourceBox?: RoomBox | null;
}

export interface DraggableLight {
  id: string;
  gridX: number;
  gridZ: number;
  revision?: number;
}

export interface ContainerPreview {
  containerId: string;
  gridX: number;
  gridZ: number;
  rotationQuarterTurns: number;
  valid: boolean;
  reason: PlacementReason;
  contents: RoomBox[];
}

/** Two wall targets (a mount or a poster move) that show the same. */
type WallTarget = Pick<WallMountPreview | PosterMovePreview, "segmentId" | "side" | "valid" | "cellIds">;
export const sameWallTarget = (a: WallTarget | null, b: WallTarget | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.segmentId === b.segmentId &&
    a.side === b.side &&
    a.valid === b.valid &&
    a.cellIds.join() === b.cellIds.join());

export const sameBoxPreview = (a: BoxPreview | null, b: BoxPreview | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.boxId === b.boxId &&
    a.gridX === b.gridX &&
    a.gridY === b.gridY &&
    a.gridZ === b.gridZ &&
    a.rotationQuarterTurns === b.rotationQuarterTurns &&
    a.valid === b.valid);

export const sameLightPreview = (a: LightPreview | null, b: LightPreview | null) =>
  !a === !b && (!a || !b || (a.gridX === b.gridX && a.gridZ === b.gridZ));

export const sameContainerPreview = (a: ContainerPreview | null, b: ContainerPreview | null) =>
  !a === !b &&
  (!a ||
    !b ||
    (a.gridX === b.gridX &&
      a.gridZ === b.gridZ &&
      a.rotationQuarterTurns === b.rotationQuarterTurns &&
      a.valid === b.valid));

/** Of the cells a poster covers, the one whose middle lies nearest the point. */
export function nearestCoveredCell(
  poster: Pick<WallFaceHolder, "coveredSegmentIds"> | undefined,
  anchorId: string,
  point: { x: number; z: number },
  walls: readonly PlanSegment[],
  gridWidth: number,
  gridDepth: number,
): string {
  const covered = poster?.coveredSegmentIds?.length ? poster.coveredSegmentIds : [anchorId];
  let best = anchorId;
  let bestDistance = Infinity;
  for (const id of covered) {
    const cell = walls.find((segment) => segment.id === id);
    if (!cell) continue;
    const horizontal = cell.orientation === "horizontal";
    const middle = {
      x: cell.gridX + (horizontal ? (cell.span ?? 1) / 2 : 0) - gridWidth / 2,
      z: cell.gridZ + (horizontal ? 0 : (cell.span ?? 1) / 2) - gridDepth / 2,
    };
    const distance = Math.hypot(middle.x - point.x, middle.z - point.z);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = id;
    }
  }
  return best;
}

/** A press in look mode that becomes a drag once the pointer moves on. */
export type CarryPress =
  | { kind: "box" | "container" | "light" | "poster"; id: string }
  | { kind: "entry"; id: string; entryKind: "directory" | "file" };

/** What a press on the target under the crosshair may drag: a box that carries nothing, a container, a
 *  ceiling light, a poster of this room, or (without Shift) an entry of a managed folder view. */
export function carryPressOn(
  target: PickTarget | null,
  context: {
    boxes: readonly RoomBox[];
    posters: readonly { id: string }[];
    managedFolderOpen: boolean;
    shiftKey: boolean;
    supportsOthers: (box: RoomBox) => boolean;
  },
): CarryPress | null {
  if (target?.kind === "box") {
    const box = context.boxes.find((b) => b.id === target.id);
    return box && !context.supportsOthers(box) ? { kind: "box", id: box.id } : null;
  }
  if (target?.kind === "container" || target?.kind === "light") return { kind: target.kind, id: target.id };
  if (target?.kind === "poster" && context.posters.some((poster) => poster.id === target.posterId))
    return { kind: "poster", id: target.posterId };
  if (target?.kind === "entry" && context.managedFolderOpen && !context.shiftKey)
    return { kind: "entry", id: target.entryId, entryKind: target.entryKind };
  return null;
}

/** What a drop sends: a command, the collision cue for a blocked place, or nothing (the same place). */
export type CarryDrop =
  | { kind: "none" }
  | { kind: "collision" }
  | { kind: "moveWallPoster"; posterId: string; segmentId: string; side: string; span: number }
  | { kind: "restoreSourcePoster"; posterId: string; gridX: number; gridY: number; gridZ: number; revision: number }
  | { kind: "moveManagedEntry"; entryId: string; entryKind: "directory" | "file"; targetFolderId: string }
  | { kind: "moveIntoManagedBox"; boxId: string; targetBoxId: string }
  | { kind: "mountBoxOnWall"; boxId: string; segmentId: string; side: string; turns: number; revision: number }
  | { kind: "moveBox"; boxId: string; gridX: number; gridY: number; gridZ: number; turns: number; revision: number }
  | { kind: "moveLight"; lightId: string; gridX: number; gridZ: number; revision: number }
  | { kind: "moveCabinet"; cabinetId: string; gridX: number; gridZ: number; turns: number; revision: number };

/** Everything a drop is decided from: what moves, the objects it may be, and where the previews stand. */
export interface CarryDropState {
  boxId: string | null;
  cabinetId: string | null;
  lightId: string | null;
  posterId: string | null;
  entry: EntryDrag | null;
  boxes: readonly RoomBox[];
  containers: readonly StorageContainer[];
  lights: readonly DraggableLight[];
  posters: readonly DraggablePoster[];
  turns: number;
  boxPreview: BoxPreview | null;
  containerPreview: ContainerPreview | null;
  lightPreview: LightPreview | null;
  mount: WallMountPreview | null;
  posterTarget: PosterMovePreview | null;
  moveTargetId: string | null;
}

/** What dropping the moving object does. A poster goes to its valid wall target, or (a mounted source)
 *  back to the floor as its box; an entry into the folder it is over; a box into the managed folder box it
 *  is aimed at, onto the wall, or to its valid place; a light or a container to its valid place. An
 *  unchanged place sends nothing; a blocked one plays the collision cue. */
export function carryDrop(s: CarryDropState): CarryDrop {
  if (s.posterId) {
    const poster = s.posters.find((candidate) => candidate.id === s.posterId);
    const target = s.posterTarget;
    const place = s.boxPreview;
    if (poster && target?.valid) {
      const unchanged = target.segmentId === poster.segmentId && target.side === poster.side;
      return unchanged
        ? { kind: "none" }
        : {
            kind: "moveWallPoster",
            posterId: poster.id,
            segmentId: target.segmentId,
            side: target.side,
            span: target.span,
          };
    }
    if (poster?.sourceBox && !target && place?.valid)
      return {
        kind: "restoreSourcePoster",
        posterId: poster.id,
        gridX: place.gridX,
        gridY: place.gridY,
        gridZ: place.gridZ,
        revision: poster.revision ?? 0,
      };
    return { kind: "collision" };
  }
  if (s.entry) {
    return s.entry.targetId
      ? {
          kind: "moveManagedEntry",
          entryId: s.entry.entryId,
          entryKind: s.entry.entryKind,
          targetFolderId: s.entry.targetId,
        }
      : { kind: "collision" };
  }
  if (s.boxId) {
    const preview = s.boxPreview;
    const box = s.boxes.find((b) => b.id === s.boxId);
    if (box && s.moveTargetId) return { kind: "moveIntoManagedBox", boxId: box.id, targetBoxId: s.moveTargetId };
    if (box && s.mount)
      return s.mount.valid
        ? {
            kind: "mountBoxOnWall",
            boxId: box.id,
            segmentId: s.mount.segmentId,
            side: s.mount.side,
            turns: s.turns,
            revision: box.revision ?? 0,
          }
        : { kind: "collision" };
    if (box && preview?.valid) {
      const changed =
        preview.gridX !== box.gridX ||
        preview.gridY !== box.gridY ||
        preview.gridZ !== box.gridZ ||
        preview.rotationQuarterTurns !== normaliseQuarterTurns(box.rotationQuarterTurns);
      return changed
        ? {
            kind: "moveBox",
            boxId: box.id,
            gridX: preview.gridX,
            gridY: preview.gridY,
            gridZ: preview.gridZ,
            turns: preview.rotationQuarterTurns,
            revision: box.revision ?? 0,
          }
        : { kind: "none" };
    }
    return preview ? { kind: "collision" } : { kind: "none" };
  }
  if (s.lightId) {
    const preview = s.lightPreview;
    const light = s.lights.find((l) => l.id === s.lightId);
    if (light && preview?.valid)
      return preview.gridX !== light.gridX || preview.gridZ !== light.gridZ
        ? {
            kind: "moveLight",
            lightId: light.id,
            gridX: preview.gridX,
            gridZ: preview.gridZ,
            revision: light.revision ?? 0,
          }
        : { kind: "none" };
    return preview ? { kind: "collision" } : { kind: "none" };
  }
  if (s.cabinetId) {
    const preview = s.containerPreview;
    const container = s.containers.find((c) => c.id === s.cabinetId);
    if (container && preview?.valid) {
      const changed =
        preview.gridX !== container.gridX ||
        preview.gridZ !== container.gridZ ||
        preview.rotationQuarterTurns !== normaliseQuarterTurns(container.rotationQuarterTurns);
      return changed
        ? {
            kind: "moveCabinet",
            cabinetId: container.id,
            gridX: preview.gridX,
            gridZ: preview.gridZ,
            turns: preview.rotationQuarterTurns,
            revision: container.revision ?? 0,
          }
        : { kind: "none" };
    }
    return preview ? { kind: "collision" } : { kind: "none" };
  }
  return { kind: "none" };
}
