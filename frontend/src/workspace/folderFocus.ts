// Moving the keyboard focus through an opened box: the box itself, then the entries of its page (folders
// before files), onwards to the next page and round to the box again.

import type { FolderViewDto } from "../client/workspaceRecords";

export type FolderFocus = { kind: "box" } | { kind: "directory" | "file"; id: string; name: string };

export const BOX_FOCUS: FolderFocus = { kind: "box" };

export function pageEntries(view: Pick<FolderViewDto, "folders" | "files">): Exclude<FolderFocus, { kind: "box" }>[] {
  return [
    ...view.folders.map((f) => ({ kind: "directory" as const, id: f.id, name: f.name })),
    ...view.files.map((f) => ({ kind: "file" as const, id: f.id, name: f.name })),
  ];
}

/** Where Tab (1) or Shift+Tab (-1) leads: a focus on this page, or a page to load with the entry to focus
 *  there ("first" or "last"; the box when the page comes back empty). */
export type FocusStep =
  { kind: "focus"; focus: FolderFocus } | { kind: "page"; page: number; then: "first" | "last" | "box" };

export function folderFocusStep(
  view: Pick<FolderViewDto, "folders" | "files" | "page" | "pageCount">,
  focus: FolderFocus,
  direction: 1 | -1,
): FocusStep {
  const entries = pageEntries(view);
  const pages = Math.max(1, view.pageCount);
  const at = focus.kind === "box" ? -1 : entries.findIndex((e) => e.id === focus.id && e.kind === focus.kind);
  if (at < 0) {
    // From the box: the first (last) entry of the shown page.
    if (entries.length === 0) return { kind: "focus", focus: BOX_FOCUS };
    return { kind: "focus", focus: direction === 1 ? entries[0]! : entries[entries.length - 1]! };
  }
  const next = at + direction;
  if (next >= 0 && next < entries.length) return { kind: "focus", focus: entries[next]! };
  if (direction === 1) {
    if (view.page + 1 < pages) return { kind: "page", page: view.page + 1, then: "first" };
    // Past the last page: the box on the first page.
    return pages > 1 ? { kind: "page", page: 0, then: "box" } : { kind: "focus", focus: BOX_FOCUS };
  }
  if (view.page > 0) return { kind: "page", page: view.page - 1, then: "last" };
  return pages > 1 ? { kind: "page", page: pages - 1, then: "box" } : { kind: "focus", focus: BOX_FOCUS };
}

/** The focus after a page arrived for a step. */
export function focusAfterPage(
  view: Pick<FolderViewDto, "folders" | "files">,
  then: "first" | "last" | "box",
): FolderFocus {
  const entries = pageEntries(view);
  if (then === "box" || entries.length === 0) return BOX_FOCUS;
  return then === "first" ? entries[0]! : entries[entries.length - 1]!;
}
