// Where the entries of an opened box stand around it, in the box's own frame (x across its front, y up
// from the floor, z out of its front), and how the box's lid swings.

export const OLD_FOLDER_MS = 31_536_000_000;
export const LID_OPEN_ANGLE = -1.42;

export interface EntryPlacement {
  position: [number, number, number];
  rotation: [number, number, number];
  scale: number;
}

/** Folder i of n on an arc in front of the box, larger the more entries it holds. */
export function folderPlacement(
  i: number,
  n: number,
  top: number,
  directEntryCount: number | null | undefined,
): EntryPlacement {
  const k = i - (n - 1) / 2;
  const scale = Math.min(1.4, 0.9 + 0.2 * Math.log10((directEntryCount ?? 0) + 1));
  return {
    position: [0.76 * k, Math.max(0.3, top - 0.18) + 0.23 * (scale - 1), 1.42 + 0.025 * Math.abs(k)],
    rotation: [0, -0.1 * k, 0],
    scale,
  };
}

/** File i of n as a book floating above and in front of the box. */
export function filePlacement(i: number, n: number, top: number): EntryPlacement {
  const r = i - (n - 1) / 2;
  return {
    position: [0.64 * r, top + 1.15 + 0.035 * Math.abs(r), 0.48 + 0.025 * Math.abs(r)],
    rotation: [-0.08, -0.09 * r, -0.035 * r],
    scale: 1,
  };
}

export const isOldFolder = (modifiedAt: number | null | undefined, now: number) =>
  typeof modifiedAt === "number" && now - modifiedAt >= OLD_FOLDER_MS;

/** One frame of the lid moving towards its target angle; it snaps when within 0.001 rad. */
export function lidAngleStep(current: number, target: number, frameSeconds: number): number {
  const next = current + (target - current) * (1 - Math.exp(-8 * frameSeconds));
  return Math.abs(target - next) < 0.001 ? target : next;
}

export interface EntryHighlight {
  /** The glow colour and its strength on the body and the lid (the cover of a book); none when 0. */
  glow: string;
  body: number;
  lid: number;
  opacity: number;
  /** The folder a dragged entry would move into: its label shows "MOVE HERE". */
  moveTarget: boolean;
}

export interface EntryMarks {
  focusedId: string | null;
  selectedIds: readonly string[];
  dragTargetId: string | null;
  draggedId: string | null;
}

/** How an entry stands out: the move target glows green, selected and focused entries teal; the
 *  dragged entry is faint. */
export function entryHighlight(entryId: string, marks: EntryMarks): EntryHighlight {
  const opacity = entryId === marks.draggedId ? 0.32 : 1;
  if (entryId === marks.dragTargetId) return { glow: "#16A66A", body: 0.9, lid: 0.8, opacity, moveTarget: true };
  if (entryId === marks.focusedId || marks.selectedIds.includes(entryId))
    return { glow: "#2F7664", body: 0.55, lid: 0.45, opacity, moveTarget: false };
  return { glow: "#000000", body: 0, lid: 0, opacity, moveTarget: false };
}

/** A point of the folder view, given around the opened box's middle in the box's own turn, in the room. */
export function entryToWorld(
  centre: { x: number; z: number },
  angle: number,
  [x, y, z]: readonly [number, number, number],
): [number, number, number] {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return [centre.x + x * cos + z * sin, y, centre.z - x * sin + z * cos];
}
