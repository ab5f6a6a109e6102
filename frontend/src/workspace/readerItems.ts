// Which open item's reader shows: the room's keys, its cover and the readers over it all ask.

import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { readsOnScreen } from "./surfaceItems";
import type { WorkspaceSessionState } from "./WorkspaceSessionController";

/** The open text item whose reader shows, if any. */
export function shownReaderItem(state: WorkspaceSessionState): WorkspaceItemDto | null {
  const item = state.focusedItemId ? state.items.get(state.focusedItemId) : undefined;
  const shown =
    item?.itemKind === "text" ||
    item?.itemKind === "pdf" ||
    item?.itemKind === "terminal" ||
    item?.itemKind === "svg" ||
    item?.itemKind === "youtube" ||
    (item?.itemKind === "image" && item.contentType === "image/vantarel-poster");
  if (!item || !shown || item.lifecycleStatus === "minimized") return null;
  return item;
}

/** The focused item whose reader shows over the room: one presented as an overlay, or a poster shown in
 *  the poster overlay. Readers on screens in the room show there instead. */
export function overlayReaderItem(state: WorkspaceSessionState): WorkspaceItemDto | null {
  const item = shownReaderItem(state);
  if (!item) return null;
  return item.presentationMode === "overlay" || !readsOnScreen(item) ? item : null;
}
