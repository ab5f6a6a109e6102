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
