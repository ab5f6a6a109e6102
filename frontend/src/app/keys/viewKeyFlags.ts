// What the view knows when a key arrives, gathered from the store, the view's state and the latest of
// its open parts, for the key table to decide on.

import { isLookModeActive } from "../../room/lookMode";
import type { InterfaceState } from "../../store/interfaceState";
import { openPanelKey } from "../../store/viewState";
import { IDLE_ROOM, type ViewFlags } from "./keyInput";
import type { openItemKeyFlags } from "../roomCover";
import type { ViewStoreState } from "../shell/viewStore";

export type ItemKeyFlags = ReturnType<typeof openItemKeyFlags>;

/** The view's state and parts as of the last render, read when a key arrives. */
export type KeySources = Pick<ViewStoreState, "view" | "managed" | "parts">;

/** Whether only the room is open: the opened box's keys then act. */
export function roomOnly({ view: v, parts }: KeySources): boolean {
  const { passwordWorldId, workspace, itemKeyFlags } = parts;
  return (
    v.overlay === null &&
    v.dialog === null &&
    v.panel === null &&
    passwordWorldId === null &&
    !workspace?.readerShown &&
    !itemKeyFlags.videoPlayer
  );
}

export function viewKeyFlags(s: InterfaceState, sources: KeySources): ViewFlags {
  const { view: v, managed, parts } = sources;
  const { workspace } = parts;
  const passwordShown = parts.passwordWorldId !== null;
  const otherDialog = (v.dialog !== null && v.dialog.kind !== "help" && v.dialog.kind !== "settings") || passwordShown;
  return {
    ...IDLE_ROOM,
    startupDone: !s.loading,
    loading: s.loading,
    worldShown: s.room !== null,
    floorPlanShown: s.floorPlan !== null,
    busy: s.busyId !== null,
    preferencesLoaded: s.preferences !== null,
    worldsKnown: s.availableWorlds.length > 0 || s.rooms.length > 0,
    openPanel: openPanelKey(v),
    // A managed-entry card is a context card too: the object keys wait while it is open.
    contextOverlay: v.overlay !== null || managed.target !== null,
    managedEntryTarget: managed.target !== null,
    programPortal: (parts.programPortal?.portal ?? null) !== null,
    otherDialog: otherDialog || workspace?.controller.state.switcherOpen === true,
    documentReader: workspace?.readerShown === true,
    ...parts.itemKeyFlags,
    openedBox: (workspace?.opened.unpacked ?? null) !== null,
    openedBoxLoaded: workspace?.opened.unpacked?.loading === false,
    folderFocusOnBox: workspace?.opened.focus.kind === "box",
    workspaceActionRunning: s.workspaceBusy,
    carrying: v.carryBoxId !== null || v.carryCabinetId !== null,
    pendingDrop: v.dropRequest !== null,
    selectedBox: s.selectedId !== null && s.boxes.some((box) => box.id === s.selectedId),
    selectedCabinet: v.selectedCabinetId !== null,
    inspectorOpen: v.overlay?.kind === "inspector",
    looking: isLookModeActive(),
    // A reader on a screen in the room leaves Escape to the view; one over the room takes it itself.
    readerHasFocus:
      document.activeElement?.closest(".vt-reader") != null &&
      document.activeElement.closest(".vt-surface-page") === null,
  };
}
