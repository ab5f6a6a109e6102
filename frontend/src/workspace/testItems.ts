// Small open items for the workspace tests.

import type { WorkspaceItemDto, WorkspaceItemKind, WorkspaceViewerState } from "../client/workspaceRecords";

const viewerStateOf = (kind: WorkspaceItemKind): WorkspaceViewerState => {
  switch (kind) {
    case "text":
      return {
        kind,
        viewMode: "source",
        scrollRatio: 0,
        zoomPercent: 100,
        selectionStart: null,
        selectionEnd: null,
        dirty: false,
      };
    case "pdf":
      return { kind, page: 1, scrollRatio: 0, zoomPercent: 100 };
    case "image":
    case "svg":
      return { kind: "image", zoom: 1 };
    case "local_video":
      return { kind, positionSeconds: 0, volume: 1, muted: true, paused: false };
    case "youtube":
      return { kind, positionSeconds: null, paused: false };
    case "terminal":
      return { kind, needsRestart: false };
    case "native_app":
      return { kind, needsResume: false };
    case "expanded_folder":
      return { kind, page: 0, directoryRef: null, layoutJson: null };
  }
};

export function item(
  id: string,
  kind: WorkspaceItemKind = "text",
  more: Partial<WorkspaceItemDto> = {},
): WorkspaceItemDto {
  return {
    id,
    worldId: "w1",
    itemKind: kind,
    objectId: `object-${id}`,
    sourceRef: null,
    contentType: "text/plain",
    title: `Item ${id}`,
    presentationMode: "spatial",
    lifecycleStatus: "open",
    pinned: false,
    lastUsedAt: 1000,
    revision: 1,
    transform: null,
    viewerState: viewerStateOf(kind),
    ...more,
  };
}
