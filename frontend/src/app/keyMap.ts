// The application view's keyboard map: the view's bindings of the key table, the conditions under which
// each acts and the action it asks for. Pure: the view gathers the flags, this module decides.

import { codesOf, isKeyOf, KEY_TABLE, type KeyBinding, type ScopeAction } from "../common/keyTable";
import type { PanelKey } from "../store/viewState";
import type { KeyInput, ViewFlags } from "./keys/keyInput";

export { IDLE_ROOM, keyInputOf, type KeyInput, type ViewFlags } from "./keys/keyInput";

const BOX_ACTIONS = [
  "delete",
  "open",
  "rename",
  "copy",
  "explorer",
  "inspect",
  "rotate",
  "unpack",
  "zip",
  "resize",
  "hueDown",
  "hueUp",
] as const satisfies readonly ScopeAction<"view">[];

export type BoxKeyAction = (typeof BOX_ACTIONS)[number];

export type KeyAction =
  | { type: "togglePanel"; panel: PanelKey }
  | { type: "closeManagedEntry" }
  | { type: "minimisePoster" }
  | { type: "minimiseVideo" }
  | { type: "closeWorldSelector" }
  /** The help page or the settings page, which stand in place of the room. */
  | { type: "closePage" }
  | { type: "undo" }
  | { type: "selectAllLoose" }
  | { type: "toggleRelations" }
  | { type: "teleportToEntry" }
  | { type: "removeCabinet" }
  | { type: "turnCabinet" }
  | { type: "closeInspector" }
  /** With `letLookGo` (Escape) the mouse look ends with the reader instead of going on. */
  | { type: "closeReader"; letLookGo?: boolean }
  | { type: "closeOpenedBox" }
  | { type: "box"; action: BoxKeyAction };

const noModifier = (k: KeyInput) => !k.ctrl && !k.meta && !k.alt && !k.shift;
const noOpenPanel = (f: ViewFlags) => f.openPanel === null;
/** No key taken by a field, and no card, dialog or panel over what the key would close. */
const nothingOver = (f: ViewFlags, k: KeyInput) =>
  !k.repeat &&
  !k.inTextField &&
  f.worldShown &&
  !f.internetWorld &&
  !f.programPortal &&
  f.openPanel === null &&
  !f.contextOverlay &&
  !f.otherDialog &&
  !f.posterOverlay &&
  !f.managedEntryTarget;
/** The same, and no look to let go first. */
const nothingAbove = (f: ViewFlags, k: KeyInput) => !f.looking && nothingOver(f, k);

/** No world change in progress and something to act on. */
const base = (f: ViewFlags) => !f.internetWorld && !f.loading && !f.busy;

export const conditions = {
  roomFree: (f: ViewFlags) =>
    base(f) &&
    f.worldShown &&
    f.floorPlanShown &&
    !f.contextOverlay &&
    !f.otherDialog &&
    f.openPanel !== "help" &&
    f.openPanel !== "helpCompact" &&
    f.openPanel !== "settings" &&
    f.openPanel !== "worldSelector" &&
    f.openPanel !== "floorPlan" &&
    !f.openedBox &&
    !f.documentReader &&
    !f.posterOverlay &&
    !f.wallDocument,
  everythingIdle: (f: ViewFlags) =>
    conditions.roomFree(f) &&
    !f.workspaceActionRunning &&
    f.openPanel !== "quickSearch" &&
    !f.managedEntryTarget &&
    !f.focusedTerminal &&
    !f.videoPlayer &&
    !f.programPortal &&
    !f.carrying &&
    !f.pendingDrop,
  objectFree: (f: ViewFlags) =>
    base(f) &&
    !f.contextOverlay &&
    !f.otherDialog &&
    f.openPanel !== "help" &&
    f.openPanel !== "helpCompact" &&
    f.openPanel !== "settings" &&
    f.openPanel !== "worldSelector" &&
    f.openPanel !== "floorPlan" &&
    !f.openedBox &&
    !f.documentReader &&
    !f.posterOverlay &&
    !f.wallDocument &&
    !f.videoPlayer &&
    !f.programPortal,
};

interface PanelRow {
  codes: readonly string[];
  panel: PanelKey;
  /** Also acts inside text fields. */
  inTextFields?: boolean;
  requires?: (f: ViewFlags) => boolean;
  /** Extra conditions that hold only when opening from the room (no panel open). */
  fromRoom?: (f: ViewFlags) => boolean;
}

const PANEL_KEYS: readonly PanelRow[] = [
  { codes: codesOf("view", "quickSearch"), panel: "quickSearch", inTextFields: true },
  { codes: codesOf("view", "help"), panel: "help" },
  { codes: codesOf("view", "helpCompact"), panel: "helpCompact" },
  { codes: codesOf("view", "settings"), panel: "settings", requires: (f) => f.preferencesLoaded },
  {
    codes: codesOf("view", "floorPlan"),
    panel: "floorPlan",
    requires: (f) => f.floorPlanShown,
    fromRoom: (f) => !f.openedBox && !f.documentReader && !f.posterOverlay && !f.wallDocument && !f.otherDialog,
  },
  {
    codes: codesOf("view", "worldSelector"),
    panel: "worldSelector",
    requires: (f) => f.worldsKnown,
    fromRoom: (f) =>
      !f.contextOverlay && !f.openedBox && !f.otherDialog && !f.documentReader && !f.posterOverlay && !f.wallDocument,
  },
];

interface KeyRow {
  codes: readonly string[];
  when: (f: ViewFlags, k: KeyInput) => boolean;
  action: (k: KeyInput) => KeyAction;
}

const BOX_KEYS: Readonly<Record<string, BoxKeyAction>> = Object.fromEntries(
  BOX_ACTIONS.flatMap((action) => codesOf("view", action).map((code) => [code, action])),
);

const undoKey = (f: ViewFlags, k: KeyInput) =>
  (k.ctrl || k.meta) && !k.shift && !k.repeat && !k.inTextField && f.worldShown && base(f) && !f.programPortal;

const KEY_ROWS: readonly KeyRow[] = [
  { codes: codesOf("view", "close"), when: (f) => f.managedEntryTarget, action: () => ({ type: "closeManagedEntry" }) },
  { codes: codesOf("view", "close"), when: (f) => f.posterOverlay, action: () => ({ type: "minimisePoster" }) },
  {
    codes: codesOf("view", "close"),
    // A document being read and a terminal taking the keys keep Escape for themselves.
    when: (f, k) => f.videoPlayer && !f.documentKeepsEscape && !(f.focusedTerminal && k.inTextField),
    action: () => ({ type: "minimiseVideo" }),
  },
  {
    codes: codesOf("view", "close"),
    when: (f) => f.openPanel === "worldSelector",
    action: () => ({ type: "closeWorldSelector" }),
  },
  // Escape closes the top-most thing left: a reader before the opened box under it, once the look is let
  // go, but a document (text or PDF) at once, in the look too. Enter closes a document as well, as the
  // help says.
  {
    codes: codesOf("view", "close"),
    when: (f, k) =>
      f.documentReader &&
      !f.readerHasFocus &&
      !(f.focusedTerminal && k.inTextField) &&
      (f.documentKeepsEscape ? nothingOver(f, k) : nothingAbove(f, k)),
    action: () => ({ type: "closeReader", letLookGo: true }),
  },
  {
    codes: codesOf("view", "closeDocument"),
    when: (f, k) =>
      f.documentReader &&
      f.documentKeepsEscape &&
      !f.readerHasFocus &&
      noModifier(k) &&
      !k.onButton &&
      !f.focusedTerminal &&
      nothingOver(f, k),
    action: () => ({ type: "closeReader" }),
  },
  {
    codes: codesOf("view", "close"),
    when: (f, k) =>
      f.openedBox && !f.documentReader && !f.videoPlayer && !f.carrying && !f.pendingDrop && nothingAbove(f, k),
    action: () => ({ type: "closeOpenedBox" }),
  },
  // The help page closes with Escape unless it repeats; the settings page with any Escape.
  {
    codes: codesOf("view", "close"),
    when: (f, k) =>
      ((f.openPanel === "help" || f.openPanel === "helpCompact") && !k.repeat) || f.openPanel === "settings",
    action: () => ({ type: "closePage" }),
  },
  {
    codes: codesOf("view", "undo"),
    // Also with nothing to undo: the key then says so instead of doing nothing.
    when: undoKey,
    action: () => ({ type: "undo" }),
  },
  {
    codes: codesOf("view", "selectAllLoose"),
    when: (f, k) => (k.ctrl || k.meta) && !k.repeat && !k.inTextField && conditions.roomFree(f),
    action: () => ({ type: "selectAllLoose" }),
  },
  {
    codes: codesOf("view", "toggleRelations"),
    when: (f, k) => !k.ctrl && !k.meta && !k.repeat && !k.inTextField && conditions.roomFree(f),
    action: () => ({ type: "toggleRelations" }),
  },
  {
    codes: codesOf("view", "teleportToEntry"),
    when: (f, k) => noModifier(k) && !k.repeat && !k.inTextField && conditions.everythingIdle(f),
    action: () => ({ type: "teleportToEntry" }),
  },
  {
    // A selected cabinet takes the box's Delete and R.
    codes: [...codesOf("view", "delete"), ...codesOf("view", "rotate")],
    when: (f, k) =>
      f.selectedCabinet && noModifier(k) && !k.repeat && !k.inTextField && conditions.objectFree(f) && !f.carrying,
    action: (k) => (isKeyOf("view", "delete", k.code) ? { type: "removeCabinet" } : { type: "turnCabinet" }),
  },
  {
    codes: codesOf("view", "inspect"),
    when: (f, k) => f.selectedBox && !k.inTextField && f.inspectorOpen,
    action: () => ({ type: "closeInspector" }),
  },
  {
    codes: Object.keys(BOX_KEYS),
    when: (f, k) =>
      f.selectedBox &&
      noModifier(k) &&
      !k.repeat &&
      !k.inTextField &&
      conditions.objectFree(f) &&
      noOpenPanel(f) &&
      !(isKeyOf("carry", "turn", k.code) && f.carrying),
    action: (k) => ({ type: "box", action: BOX_KEYS[k.code]! }),
  },
];

/** Keys that act in the room but wait while a box is open, each told so rather than ignored: among them the
 *  selected object's keys that an entry of the box has no use for (turning, colour, size, ZIP). */
const { view: VIEW, walk: WALK } = KEY_TABLE;
const keycapsByCode = (bindings: readonly KeyBinding[]): Readonly<Record<string, string>> =>
  Object.fromEntries(bindings.flatMap((binding) => binding.codes.map((code) => [code, binding.keycap])));
const WAIT_FOR_OPENED_BOX = keycapsByCode([
  VIEW.teleportToEntry,
  VIEW.floorPlan,
  VIEW.worldSelector,
  WALK.newFolder,
  WALK.newFile,
  WALK.newBox,
  WALK.newCabinet,
  VIEW.rotate,
  VIEW.zip,
  VIEW.resize,
  VIEW.hueDown,
  VIEW.hueUp,
]);

/** Room keys that wait while a document reader is open. */
const WAIT_FOR_READER = keycapsByCode([VIEW.teleportToEntry, VIEW.floorPlan, VIEW.worldSelector, VIEW.toggleRelations]);

/** What the screen says when a key has no action now (the open reader or the opened box holds it back), or
 *  null. Asked only for keys that neither the view, the reader nor the opened box took. */
export function keyRefusal(flags: ViewFlags, key: KeyInput): { text: string; values: { value0: string } } | null {
  if (!noModifier(key) || key.repeat || key.handled || key.inTextField) return null;
  if (!flags.worldShown || flags.internetWorld || flags.programPortal) return null;
  if (flags.openPanel !== null || flags.contextOverlay || flags.otherDialog) return null;
  if (flags.documentReader) {
    const name = WAIT_FOR_READER[key.code];
    return name && !flags.focusedTerminal ? { text: "app.keyWaitsForReader", values: { value0: name } } : null;
  }
  const name = WAIT_FOR_OPENED_BOX[key.code];
  if (!name || !flags.openedBox) return null;
  // R turns what is being carried (an entry dragged into the box too): the carry takes it.
  if (isKeyOf("carry", "turn", key.code) && flags.carrying) return null;
  return { text: "app.keyWaitsForOpenedBox", values: { value0: name } };
}

/** The action a key asks for, or null when the key is not the view's. */
export function keyAction(flags: ViewFlags, key: KeyInput): KeyAction | null {
  if (key.handled) return null;
  const panel = PANEL_KEYS.find((row) => row.codes.includes(key.code));
  if (panel && !key.ctrl && !key.meta && !key.alt) {
    if (!flags.worldShown || !flags.startupDone || flags.programPortal || flags.internetWorld || key.repeat)
      return null;
    if (key.inTextField && !panel.inTextFields) return null;
    // In quick search's own field F3 selects the query instead of closing the dialog.
    if (key.inTextField && flags.openPanel === "quickSearch" && panel.panel === "quickSearch") return null;
    if (panel.requires && !panel.requires(flags)) return null;
    if (flags.openPanel === null && panel.fromRoom && !panel.fromRoom(flags)) return null;
    return { type: "togglePanel", panel: panel.panel };
  }
  for (const row of KEY_ROWS) {
    if (row.codes.includes(key.code) && row.when(flags, key)) return row.action(key);
  }
  return null;
}
