// The order of Open items and moving through it with Ctrl+Tab and Ctrl+Shift+Tab.

import type { WorkspaceItemDto } from "../client/workspaceRecords";

/** Most recently used first; the sort is stable, so ties keep the core's order. */
export function byRecentUse<T extends Pick<WorkspaceItemDto, "lastUsedAt">>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => b.lastUsedAt - a.lastUsedAt);
}

/** One step from `fromId` in that order, wrapping at both ends; from no or an unknown item forward gives
 *  the first and backward the last. */
export function cycleSelection(
  items: readonly WorkspaceItemDto[],
  fromId: string | null,
  direction: 1 | -1,
): string | null {
  const ordered = byRecentUse(items);
  if (ordered.length === 0) return null;
  const at = fromId === null ? -1 : ordered.findIndex((item) => item.id === fromId);
  if (at < 0) return (direction === 1 ? ordered[0] : ordered[ordered.length - 1])!.id;
  return ordered[(at + direction + ordered.length) % ordered.length]!.id;
}
