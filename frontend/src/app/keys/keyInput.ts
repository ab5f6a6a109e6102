// A pressed key and what the view knows when it arrives, as the key tables read them, and the keys the
// view's key table (keyMap.ts) acts on: these are there from the start, the table itself loads once the
// room's first frame is on the screen.

import { KEY_TABLE, type KeyBinding } from "../../common/keyTable";
import { type PressedKey, pressedKeyOf } from "../../common/pressedKey";
import { isEditableTarget } from "../../room/geometry";
import type { PanelKey } from "../../store/viewState";

/** A pressed key as the view's key rules and the cards' key rules read it. */
export interface KeyInput extends PressedKey {
  /** The key went to a text field, text area, select or editable element. */
  inTextField: boolean;
  /** The key went to a focused button (Space and Enter then press it). */
  onButton: boolean;
}

export function keyInputOf(event: KeyboardEvent): KeyInput {
  return {
    ...pressedKeyOf(event),
    inTextField: isEditableTarget(event.target),
    onButton: event.target instanceof HTMLButtonElement,
  };
}

/** What the view knows when a key arrives. */
export interface ViewFlags {
  startupDone: boolean;
  loading: boolean;
  worldShown: boolean;
  floorPlanShown: boolean;
  busy: boolean;
  internetWorld: boolean;
  programPortal: boolean;
  preferencesLoaded: boolean;
  worldsKnown: boolean;
  openPanel: PanelKey | null;
  contextOverlay: boolean;
  /** A dialog other than help or settings. */
  otherDialog: boolean;
  openedBox: boolean;
  openedBoxLoaded: boolean;
  folderFocusOnBox: boolean;
  documentReader: boolean;
  posterOverlay: boolean;
  wallDocument: boolean;
  videoPlayer: boolean;
  focusedTerminal: boolean;
  /** The focused item is a text or PDF document, read over the room or on its wall: Escape is its reader's. */
  documentKeepsEscape: boolean;
  managedEntryTarget: boolean;
  workspaceActionRunning: boolean;
  carrying: boolean;
  pendingDrop: boolean;
  selectedBox: boolean;
  selectedCabinet: boolean;
  inspectorOpen: boolean;
  /** The mouse steers the view (Escape first lets it go). */
  looking: boolean;
  /** The keyboard focus is inside a reader over the room, which then takes Escape itself. */
  readerHasFocus: boolean;
}

/** Flags for a shown, idle room: the starting point the view and the tests change from. */
export const IDLE_ROOM: ViewFlags = {
  startupDone: true,
  loading: false,
  worldShown: true,
  floorPlanShown: true,
  busy: false,
  internetWorld: false,
  programPortal: false,
  preferencesLoaded: true,
  worldsKnown: true,
  openPanel: null,
  contextOverlay: false,
  otherDialog: false,
  openedBox: false,
  openedBoxLoaded: false,
  folderFocusOnBox: false,
  documentReader: false,
  posterOverlay: false,
  wallDocument: false,
  videoPlayer: false,
  focusedTerminal: false,
  documentKeepsEscape: false,
  managedEntryTarget: false,
  workspaceActionRunning: false,
  carrying: false,
  pendingDrop: false,
  selectedBox: false,
  selectedCabinet: false,
  inspectorOpen: false,
  looking: false,
  readerHasFocus: false,
};

/** Every key code the key table acts on or answers with a refusal: the view's bindings and the walker's new
 *  items, which wait while a box is open; a key with another code is never the table's (keyMap.test.ts holds
 *  the table to this list). */
export const VIEW_KEY_CODES: ReadonlySet<string> = new Set(
  [...Object.values(KEY_TABLE.view), KEY_TABLE.walk.newFolder, KEY_TABLE.walk.newFile].flatMap(
    (binding: KeyBinding) => binding.codes,
  ),
);
