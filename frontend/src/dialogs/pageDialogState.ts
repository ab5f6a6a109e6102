// Whether the page is showing one of the dialogs the core asked it to draw, and what those dialogs need:
// a small module of the start-up set; the dialogs themselves are a chunk of their own, loaded only in the
// host that asks the page to draw them.

import { useSyncExternalStore } from "react";

import type { FolderListingDto, PageDialogRequest } from "../client/records";

export const PAGE_DIALOG_EVENT = "vantarel:dialog";

// Whether a page dialog is shown: the room treats it as a dialog over it (its keys and look wait).
let dialogShown = false;
const shownWatchers = new Set<() => void>();
export function setDialogShown(shown: boolean) {
  if (shown === dialogShown) return;
  dialogShown = shown;
  for (const watcher of Array.from(shownWatchers)) watcher();
}
export function isPageDialogShown(): boolean {
  return dialogShown;
}
export function usePageDialogShown(): boolean {
  return useSyncExternalStore(
    (watcher) => {
      shownWatchers.add(watcher);
      return () => shownWatchers.delete(watcher);
    },
    () => dialogShown,
    () => false,
  );
}

export interface PageDialogServices {
  listFolder(args: { path: string | null; showHidden: boolean }): Promise<FolderListingDto>;
  answerDialog(args: { requestId: string; path: string | null; button: string | null }): Promise<void>;
  /** Subscribes to the dialog requests; resolves with the way to stop. */
  listen(handler: (request: PageDialogRequest) => void): Promise<() => Promise<void>>;
}
