// What the room hands the carry: the moving objects, the room they move in, and the commands a drop sends.

import type { DraggableLight, DraggablePoster, EntryDrag } from "../carrying";
import type { PlacementWorld } from "../placement";
import type { PlanSegment } from "../types";

export interface CarryCallbacks {
  onMove?: (boxId: string, gridX: number, gridY: number, gridZ: number, turns: number, revision: number) => void;
  onMoveCabinet?: (id: string, gridX: number, gridZ: number, turns: number, revision: number) => void;
  onMoveLight?: (id: string, gridX: number, gridZ: number, revision: number) => void;
  /** A managed box dropped on a managed folder box: its real item moves into that folder. */
  onMoveIntoManagedBox?: (boxId: string, targetBoxId: string) => void;
  /** A box dropped on a free stretch of wall becomes a mounted source there. */
  onMountBoxOnWall?: (boxId: string, segmentId: string, side: string, turns: number, revision: number) => void;
  /** An entry of a managed folder view dropped on one of its folders. */
  onMoveManagedEntry?: (entryId: string, entryKind: "directory" | "file", targetFolderId: string) => void;
  /** A poster dropped on a free stretch of wall: anchored on that cell, on that side, as wide as before. */
  onMoveWallPoster?: (posterId: string, segmentId: string, side: string, span: number) => void;
  /** A mounted source poster dropped where its box may stand: the box comes back there. */
  onRestoreSourcePoster?: (posterId: string, gridX: number, gridY: number, gridZ: number, revision: number) => void;
  onCarryComplete?: () => void;
}

export interface CarryingProps extends CarryCallbacks {
  carryBoxId: string | null;
  /** The box being dragged (pressed in look mode and moved at least 2 pixels), held by the room. */
  dragBoxId: string | null;
  onDragChange: (boxId: string | null) => void;
  carryCabinetId: string | null;
  /** The container being dragged from a press, held by the room so that it hides the original. */
  dragCabinetId: string | null;
  onCabinetDragChange: (cabinetId: string | null) => void;
  lights: readonly DraggableLight[];
  world: PlacementWorld;
  /** Every segment of the room, the outer wall included, and the posters on them: the wall runs a box
   *  can be mounted on. */
  walls: readonly PlanSegment[];
  posters: readonly DraggablePoster[];
  /** The open folder view; only a managed one lets its entries be dragged. */
  unpacked: { managed?: boolean } | null;
  entryDrag: EntryDrag | null;
  onEntryDragChange: (drag: EntryDrag | null) => void;
  readOnly: boolean;
  /** The managed folder box the moving box would go into, for the room's emphasis. */
  onMoveTargetChange?: (boxId: string | null) => void;
}
