// The opened box: the focused expanded-folder item (else the most recently used one), the page of its
// folder the room shows, the keyboard focus on the box or one of its entries, and the keys that move
// through it.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { client, isCommandError } from "../client";
import { entryUnderCrosshair } from "../room/crosshairAim";
import type { UnpackedBox } from "../room/scene/FolderView";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto } from "../store/records";
import type { SoundCue } from "../store/services";
import { BOX_FOCUS, focusAfterPage, folderFocusStep, pageEntries, type FolderFocus } from "./folderFocus";
import { entriesActedOn, folderKeyAction, type FolderKeyAction } from "./folderKeys";
import { byRecentUse } from "./switcherOrder";
import type { FolderViewDto, WorkspaceItemDto } from "../client/workspaceRecords";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";

const FOLDER_FAILED = "Vantarel could not read the folder contents.";
// How often a page read is asked in all while the core answers that asking again may succeed: the core
// voids a read that another caller's newer one overtook, though the page still wants it.
const FOLDER_READ_ASKS = 3;

interface FolderContent {
  view: FolderViewDto | null;
  loading: boolean;
}

export interface OpenedBoxOptions {
  controller: WorkspaceSessionController;
  state: WorkspaceSessionState;
  store: InterfaceStore;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
  /** Opens a file entry of the opened box as a document. */
  openFileEntry(box: { boxId: string; fileId: string; name: string }): Promise<void>;
  /** The managed entries the user selected in the shown folder. */
  managedSelection?(): readonly { id: string; kind: "directory" | "file" }[];
  /** Opens the managed entry card of an entry in its rename or properties view. */
  onManagedEntryView?(
    boxId: string,
    entry: { id: string; kind: "directory" | "file"; name: string },
    view: "rename" | "properties",
  ): void;
}

export function openedBoxItem(state: WorkspaceSessionState): WorkspaceItemDto | null {
  const focused = state.focusedItemId ? state.items.get(state.focusedItemId) : undefined;
  if (focused?.itemKind === "expanded_folder") return focused;
  return byRecentUse([...state.items.values()].filter((item) => item.itemKind === "expanded_folder"))[0] ?? null;
}

/** The entry of the shown page under the crosshair, as a focus. */
function aimedEntry(view: FolderViewDto): FolderFocus | null {
  const aimed = entryUnderCrosshair();
  if (!aimed) return null;
  return pageEntries(view).find((entry) => entry.id === aimed.entryId && entry.kind === aimed.entryKind) ?? null;
}

export function useOpenedBox({
  controller,
  state,
  store,
  notify,
  playCue,
  openFileEntry,
  managedSelection,
  onManagedEntryView,
}: OpenedBoxOptions) {
  const [contents, setContents] = useState<ReadonlyMap<string, FolderContent>>(new Map());
  const [focus, setFocus] = useState<FolderFocus>(BOX_FOCUS);
  const sequence = useRef(0);
  // While a box is being opened its item already shows, but the opening reads its first page itself: a
  // second read begun by the restore below would race it, and the core voids whichever begins first.
  const opening = useRef(false);
  const item = openedBoxItem(state);
  const content = item ? contents.get(item.id) : undefined;

  useEffect(() => {
    sequence.current += 1;
    setContents(new Map());
    setFocus(BOX_FOCUS);
  }, [state.worldId]);

  const setContent = useCallback((itemId: string, next: FolderContent | null) => {
    setContents((current) => {
      const map = new Map(current);
      if (next) map.set(itemId, next);
      else map.delete(itemId);
      return map;
    });
  }, []);

  /** One page of the item's folder; a newer load voids this one, and the old view stays meanwhile. A
   *  folder that is gone with `orTop` shows the box's top folder instead. */
  const loadPage = useCallback(
    async (
      target: WorkspaceItemDto,
      directoryId: string | null,
      page: number,
      then: "first" | "last" | "box" = "box",
      orTop = false,
      asked = 1,
    ): Promise<FolderViewDto | null> => {
      const mine = ++sequence.current;
      const asksAgain = (error: { retryable: boolean }) => error.retryable && asked < FOLDER_READ_ASKS;
      setFocus(BOX_FOCUS);
      setContents((current) => {
        const map = new Map(current);
        map.set(target.id, { view: current.get(target.id)?.view ?? null, loading: true });
        return map;
      });
      try {
        // A load this one's successor has replaced, or one the view asks again or falls back from, is no
        // failure of the view's: only the answer the page is left with is.
        const view = (await client.getFolderView(
          { boxId: target.objectId, directoryId, page },
          { handled: (error) => mine !== sequence.current || asksAgain(error) || (orTop && directoryId !== null) },
        )) as unknown as FolderViewDto;
        if (mine !== sequence.current) return null;
        setContent(target.id, { view, loading: false });
        setFocus(focusAfterPage(view, then));
        const now = controller.state.items.get(target.id);
        if (now)
          controller.updateViewerState(target.id, {
            kind: "expanded_folder",
            page: view.page,
            directoryRef: view.directoryId,
            layoutJson: null,
          });
        return view;
      } catch (failure) {
        if (mine !== sequence.current) return null;
        if (isCommandError(failure) && asksAgain(failure))
          return loadPage(target, directoryId, page, then, orTop, asked + 1);
        if (orTop && directoryId !== null) return loadPage(target, null, 0, then);
        setContent(target.id, { view: null, loading: false });
        void store.getState().refreshSourceStatuses();
        controller.markUnavailable(target.id);
        notify(isCommandError(failure) && failure.message ? failure.message : FOLDER_FAILED);
        playCue("error");
        return null;
      }
    },
    [controller, store, notify, playCue, setContent],
  );

  // An expanded folder that came back with the session shows its stored directory and page.
  useEffect(() => {
    if (!item || content || item.lifecycleStatus !== "open" || opening.current) return;
    const stored = item.viewerState.kind === "expanded_folder" ? item.viewerState : null;
    void loadPage(item, stored?.directoryRef ?? null, stored?.page ?? 0);
  }, [item, content, loadPage]);

  const closeOpenedBox = useCallback(async () => {
    if (!item) return;
    sequence.current += 1;
    if (await controller.closeItem(item.id)) {
      playCue("boxClose");
      setContent(item.id, null);
      setFocus(BOX_FOCUS);
    }
  }, [controller, item, playCue, setContent]);

  /** A folder box: the opened one closes (unless forced to stay open), another one opens with its top
   *  folder. Resolves the page shown when a box opened. */
  const openFolderBox = useCallback(
    async (
      box: BoxDto,
      openItem: (box: BoxDto) => Promise<WorkspaceItemDto | null>,
      force = false,
    ): Promise<FolderViewDto | null> => {
      if (item && item.objectId === box.id) {
        if (!force) await closeOpenedBox();
        return null;
      }
      opening.current = true;
      try {
        const created = await openItem(box);
        if (!created) return null;
        const view = await loadPage(created, null, 0);
        if (view) playCue("boxOpen");
        return view;
      } finally {
        opening.current = false;
      }
    },
    [item, closeOpenedBox, loadPage, playCue],
  );

  /** An entry of the shown page chosen by name (quick search): a folder opens in place, a file opens. */
  const openEntry = useCallback(
    (entry: { id: string; name: string; kind: "directory" | "file" }) => {
      if (!item) return;
      if (entry.kind === "directory")
        void loadPage(item, entry.id, 0).then((opened) => opened && playCue("folderOpen"));
      else void openFileEntry({ boxId: item.objectId, fileId: entry.id, name: entry.name });
    },
    [item, loadPage, openFileEntry, playCue],
  );

  const runFolderAction = useCallback(
    async (action: FolderKeyAction, target: WorkspaceItemDto, view: FolderViewDto, at: FolderFocus) => {
      const boxId = target.objectId;
      const s = store.getState();
      if (action.kind === "create") {
        const created = await s.createNumberedManagedEntry(boxId, view.directoryId, action.entryKind);
        if (!created) return;
        const shown = await loadPage(target, view.directoryId, created.page);
        const found = shown ? pageEntries(shown).find((entry) => entry.name === created.name) : undefined;
        if (found) setFocus(found);
        else notify(`Created ${created.name}, but its refreshed folder entry is unavailable.`);
        return;
      }
      if (action.kind === "explorer") {
        try {
          await client.openDirectoryInExplorer({ boxId, directoryId: action.directoryId });
        } catch (failure) {
          notify(isCommandError(failure) && failure.message ? failure.message : FOLDER_FAILED);
          playCue("error");
        }
        return;
      }
      if (at.kind === "box") return;
      const entry = { id: at.id, kind: at.kind, name: at.name };
      if (action.kind === "entryView") return onManagedEntryView?.(boxId, entry, action.view);
      const selections = entriesActedOn(entry, managedSelection?.() ?? []);
      if (action.kind === "extract") {
        if (await s.extractManagedEntries(boxId, selections)) await closeOpenedBox();
        return;
      }
      const done =
        action.kind === "copy"
          ? await s.copyManagedEntries(boxId, selections)
          : await s.deleteManagedEntries(boxId, selections);
      if (done) await loadPage(target, view.directoryId, view.page);
    },
    [store, loadPage, notify, playCue, closeOpenedBox, managedSelection, onManagedEntryView],
  );

  /** Tab, Shift+Tab, Enter, Backspace and the folder keys in the opened box; true when the key was taken. */
  const handleKey = useCallback(
    (event: KeyboardEvent): boolean => {
      const view = content?.view;
      if (!item || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return false;
      const enter = !event.shiftKey && (event.code === "Enter" || event.code === "NumpadEnter");
      // Enter closes an open box whose first page is still being read: a busy core must not swallow the
      // key meant to close it. (While a later page loads, the earlier one stays and the keys wait.)
      if (!view && enter && item.lifecycleStatus === "open") {
        void closeOpenedBox();
        return true;
      }
      if (!view || content.loading) return false;
      if (event.code === "Tab") {
        const step = folderFocusStep(view, focus, event.shiftKey ? -1 : 1);
        playCue("interface");
        if (step.kind === "focus") setFocus(step.focus);
        else void loadPage(item, view.directoryId, step.page, step.then);
        return true;
      }
      if (event.shiftKey) return false;
      if (enter) {
        if (focus.kind === "box") void closeOpenedBox();
        else if (focus.kind === "directory") {
          void loadPage(item, focus.id, 0).then((opened) => opened && playCue("folderOpen"));
        } else void openFileEntry({ boxId: item.objectId, fileId: focus.id, name: focus.name });
        return true;
      }
      if (event.code === "Backspace") {
        if (view.parentId) void loadPage(item, view.parentId, 0);
        return true;
      }
      // An entry's keys act on the entry with the keyboard focus, else on the one the crosshair rests on.
      const at = focus.kind === "box" ? (aimedEntry(view) ?? focus) : focus;
      const action = folderKeyAction(event.code, view, at);
      if (!action) return false;
      void runFolderAction(action, item, view, at);
      return true;
    },
    [item, content, focus, loadPage, closeOpenedBox, openFileEntry, playCue, runFolderAction],
  );

  const unpacked = useMemo<UnpackedBox | null>(() => {
    if (!item || item.lifecycleStatus === "minimized" || item.lifecycleStatus === "unavailable") return null;
    const view = content?.view ?? null;
    const crumbs = view?.breadcrumbs ?? [];
    return {
      boxId: item.objectId,
      folderName: crumbs[crumbs.length - 1]?.name ?? item.title,
      entries: view
        ? [
            ...view.folders.map((f) => ({ ...f, kind: "directory" as const })),
            ...view.files.map((f) => ({ id: f.id, name: f.name, kind: "file" as const, modifiedAt: f.modifiedAt })),
          ]
        : [],
      loading: content?.loading ?? true,
      nested: crumbs.length > 1,
      focusedEntryId: focus.kind === "box" ? null : focus.id,
      managed: view?.managed ?? false,
    };
  }, [item, content, focus]);

  /** An entry of the shown page given the keyboard focus (a click on it). */
  const focusEntry = useCallback(
    (entryId: string, kind: "directory" | "file") => {
      const view = content?.view;
      const found = view ? pageEntries(view).find((entry) => entry.id === entryId && entry.kind === kind) : undefined;
      if (found) setFocus(found);
    },
    [content],
  );

  const focusName = focus.kind === "box" ? (item?.title ?? null) : focus.name;
  const entryCount = content?.view ? pageEntries(content.view).length : 0;
  // The opened item as of the last render, for a caller that awaited something first.
  const latestItem = useRef(item);
  latestItem.current = item;
  /** The opened folder shown again from its first page (after items were put inside it). */
  const showFirstPage = useCallback(
    (boxId: string) => {
      const opened = latestItem.current;
      if (opened && opened.objectId === boxId) void loadPage(opened, null, 0);
    },
    [loadPage],
  );

  /** The shown page read again (after its entries changed); with `orTop` (after an undo, which may have
   *  taken the shown folder away) the box's top folder when the shown one is gone. */
  const reloadPage = useCallback(
    (orTop = false) => {
      const view = content?.view;
      if (item && view) void loadPage(item, view.directoryId, view.page, "box", orTop);
    },
    [item, content, loadPage],
  );

  return {
    item,
    unpacked,
    folderView: content?.view ?? null,
    focus,
    focusName,
    entryCount,
    openFolderBox,
    closeOpenedBox,
    openEntry,
    focusEntry,
    reloadPage,
    showFirstPage,
    handleKey,
  };
}
