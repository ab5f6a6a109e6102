// The folder an opened managed box shows now, and what the managed-entry card does in it: the selection
// follows the folder focus, another folder drops the old card and selection, and closing the card gives
// the look back.

import { useEffect, useMemo, useRef } from "react";

import { client } from "../../client";
import type { InterfaceStore } from "../../store/interfaceState";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { ManagedEntryActions, ManagedFolderRef } from "../ManagedEntryOverlay";
import type { ManagedEntry } from "../managedEntryState";
import type { RealProperties } from "../menuItems";
import { publishPart, useView, type ViewStore } from "../shell/viewStore";

/** What the folder view of an opened managed box shows now, and what it does for the card. */
export interface ShownManagedFolder {
  boxId: string;
  directoryId: string;
  entries: readonly ManagedEntry[];
  folders: readonly ManagedFolderRef[];
  /** Reads the shown folder page again after a change. */
  reload(): void;
  /** Closes the folder view (after entries were taken out into the room). */
  close(): void;
  open(entry: ManagedEntry): void;
}

export interface ShownManagedFolderOptions {
  store: InterfaceStore;
  opened: ReturnType<typeof useOpenItems>["opened"];
  views: ViewStore;
}

export function useShownManagedFolder({ store, opened, views }: ShownManagedFolderOptions) {
  const { dispatch, managedDispatch } = views.getState();
  // In a managed box the selection follows the folder focus: an entry alone, or nothing on the box.
  const folderFocus = opened.focus;
  const focusManaged = opened.unpacked?.managed === true;
  useEffect(() => {
    if (!focusManaged) return;
    managedDispatch({
      type: "focusEntry",
      entry: folderFocus.kind === "box" ? null : { id: folderFocus.id, kind: folderFocus.kind, name: folderFocus.name },
    });
  }, [folderFocus, focusManaged, managedDispatch]);

  const { unpacked, folderView, reloadPage, closeOpenedBox, openEntry } = opened;
  const shownFolder = useMemo<ShownManagedFolder | null>(() => {
    if (!unpacked || !folderView?.managed) return null;
    return {
      boxId: unpacked.boxId,
      directoryId: folderView.directoryId,
      entries: unpacked.entries,
      folders: folderView.folders.map(({ id, name }) => ({ id, name })),
      reload: reloadPage,
      close: () => void closeOpenedBox(),
      open: (entry) => openEntry(entry),
    };
  }, [unpacked, folderView, reloadPage, closeOpenedBox, openEntry]);
  publishPart(views, "shownFolder", shownFolder);

  // Closing the managed-entry card gives the look back, as closing any card does.
  const managedOpen = useView(views, (s) => s.managed.target !== null);
  const wasManagedOpen = useRef(false);
  useEffect(() => {
    if (wasManagedOpen.current && !managedOpen) dispatch({ type: "resumeLook" });
    wasManagedOpen.current = managedOpen;
  }, [managedOpen, dispatch]);

  // Another folder shown (or none): the card and the file selection of the old one go.
  useEffect(() => {
    managedDispatch({ type: "folderChanged" });
  }, [shownFolder?.boxId, shownFolder?.directoryId, managedDispatch]);

  const managedActions = useMemo<ManagedEntryActions>(() => {
    const s = () => store.getState();
    const boxId = () => shownFolder?.boxId ?? "";
    const selections = (entries: readonly ManagedEntry[]) => entries.map(({ id, kind }) => ({ id, kind }));
    const changed = (done: Promise<boolean>) =>
      done.then((ok) => {
        if (ok) {
          managedDispatch({ type: "clearSelection" });
          shownFolder?.reload();
        }
        return ok;
      });
    return {
      close: () => managedDispatch({ type: "close" }),
      toggleSelection: (entry) => managedDispatch({ type: "toggle", entry }),
      rename: (entry, newName) => changed(s().renameManagedEntry(boxId(), entry.id, entry.kind, newName)),
      move: (entry, destination) => changed(s().moveManagedEntry(boxId(), entry.id, entry.kind, destination)),
      copy: (entries) => changed(s().copyManagedEntries(boxId(), selections(entries))),
      takeOut: (entries) =>
        s()
          .extractManagedEntries(boxId(), selections(entries))
          .then((ok) => {
            if (ok) {
              managedDispatch({ type: "clearSelection" });
              shownFolder?.close();
            }
            return ok;
          }),
      remove: (entries) => changed(s().deleteManagedEntries(boxId(), [...entries])),
      open: (entry) => shownFolder?.open(entry),
      readProperties: (entry) =>
        client.getManagedEntryProperties({
          boxId: boxId(),
          entryId: entry.id,
          kind: entry.kind,
        }) as Promise<RealProperties>,
    };
  }, [store, shownFolder, managedDispatch]);

  return { shownFolder, managedActions };
}
