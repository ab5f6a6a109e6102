// Which open items may run their heavy renderers at once, and the status each shows in Open items.

import type { WorkspaceItemDto, WorkspaceItemKind } from "../client/workspaceRecords";

export const RENDER_BUDGET: Readonly<Record<WorkspaceItemKind, number>> = {
  text: 8,
  pdf: 2,
  image: 12,
  svg: 12,
  local_video: 3,
  youtube: 1,
  terminal: 8,
  native_app: 1,
  expanded_folder: 4,
};

export interface RenderBudget {
  rendered: Set<string>;
  pausedVideos: Set<string>;
}

const isDirtyText = (item: WorkspaceItemDto) => item.viewerState.kind === "text" && item.viewerState.dirty;

/** SVG items share the image budget. */
const budgetGroup = (kind: WorkspaceItemKind): WorkspaceItemKind => (kind === "svg" ? "image" : kind);

export function computeRenderBudget(items: readonly WorkspaceItemDto[], focusedItemId: string | null): RenderBudget {
  const groups = new Map<WorkspaceItemKind, WorkspaceItemDto[]>();
  for (const item of items) {
    if (item.lifecycleStatus === "minimized" || item.lifecycleStatus === "unavailable") continue;
    const group = budgetGroup(item.itemKind);
    groups.set(group, [...(groups.get(group) ?? []), item]);
  }
  const rank = (item: WorkspaceItemDto) => (item.id === focusedItemId ? 0 : item.pinned ? 1 : 2);
  const rendered = new Set<string>();
  const pausedVideos = new Set<string>();
  for (const [kind, group] of groups) {
    group.sort((a, b) => rank(a) - rank(b) || b.lastUsedAt - a.lastUsedAt);
    let counted = 0;
    for (const item of group) {
      if (counted < RENDER_BUDGET[kind] || item.id === focusedItemId || isDirtyText(item)) {
        rendered.add(item.id);
        counted += 1;
      } else if (item.itemKind === "local_video") {
        rendered.add(item.id);
        pausedVideos.add(item.id);
      }
    }
  }
  return { rendered, pausedVideos };
}

export type DisplayStatus =
  "active" | "open" | "paused" | "suspended" | "unavailable" | "unsaved" | "needsRestart" | "resumeProgram";

export const DISPLAY_STATUS_LABEL: Readonly<Record<DisplayStatus, string>> = {
  active: "Active",
  open: "Open",
  paused: "Paused",
  suspended: "Suspended",
  unavailable: "Unavailable",
  unsaved: "Unsaved",
  needsRestart: "Needs restart",
  resumeProgram: "Resume program",
};

export function displayStatus(item: WorkspaceItemDto): DisplayStatus {
  const state = item.viewerState;
  if (item.lifecycleStatus === "unavailable") return "unavailable";
  if (state.kind === "text" && state.dirty) return "unsaved";
  if (state.kind === "terminal" && state.needsRestart) return "needsRestart";
  if (state.kind === "native_app" && state.needsResume) return "resumeProgram";
  if (item.lifecycleStatus === "suspended") return "suspended";
  if ((state.kind === "local_video" || state.kind === "youtube") && state.paused) return "paused";
  return "open";
}

/** The status a row of Open items shows: an open item is active when focused, suspended when the
 *  budget keeps it from rendering. */
export function listStatus(
  item: WorkspaceItemDto,
  focusedItemId: string | null,
  rendered: ReadonlySet<string>,
): DisplayStatus {
  const status = displayStatus(item);
  if (status !== "open") return status;
  if (item.id === focusedItemId) return "active";
  if (item.lifecycleStatus === "open" && !rendered.has(item.id)) return "suspended";
  return status;
}
