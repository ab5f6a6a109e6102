import { describe, expect, it } from "vitest";
import { key } from "./keyInputForTests";
import { IDLE_ROOM, keyAction, keyRefusal, type KeyAction, type KeyInput, type ViewFlags } from "./keyMap";
import { VIEW_KEY_CODES } from "./keys/keyInput";

const room = (extra: Partial<ViewFlags> = {}): ViewFlags => ({ ...IDLE_ROOM, ...extra });
const panel = (p: string): KeyAction => ({ type: "togglePanel", panel: p as never });

describe("the key map", () => {
  it.each<[string, ViewFlags, KeyInput, KeyAction | null]>([
    ["F3 in a text field opens quick search", room(), key("F3", { inTextField: true }), panel("quickSearch")],
    ["F1 that another handler took", room(), key("F1", { handled: true }), null],
    [
      "F3 in quick search's field is left to the field",
      room({ openPanel: "quickSearch" }),
      key("F3", { inTextField: true }),
      null,
    ],
    ["F3 outside a field closes quick search", room({ openPanel: "quickSearch" }), key("F3"), panel("quickSearch")],
    ["H in a text field does nothing", room(), key("KeyH", { inTextField: true }), null],
    ["H in the room opens the brief help", room(), key("KeyH"), panel("helpCompact")],
    ["F1 opens the full help", room(), key("F1"), panel("help")],
    ["I opens settings", room(), key("KeyI"), panel("settings")],
    ["I a second time closes them again", room({ openPanel: "settings" }), key("KeyI"), panel("settings")],
    ["I before the preferences are loaded", room({ preferencesLoaded: false }), key("KeyI"), null],
    ["M over settings switches to the floor plan", room({ openPanel: "settings" }), key("KeyM"), panel("floorPlan")],
    ["M with an opened box does nothing", room({ openedBox: true }), key("KeyM"), null],
    ["Q with an opened box does nothing", room({ openedBox: true }), key("KeyQ"), null],
    [
      "Q over the floor plan switches to the world selector",
      room({ openPanel: "floorPlan" }),
      key("KeyQ"),
      panel("worldSelector"),
    ],
    ["a repeated panel key", room(), key("F1", { repeat: true }), null],
    ["a panel key while a program portal is active", room({ programPortal: true }), key("F1"), null],
    ["a panel key before a world is shown", room({ worldShown: false }), key("F1"), null],
    ["Ctrl+Z (it undoes, or says there is nothing to undo)", room(), key("KeyZ", { ctrl: true }), { type: "undo" }],
    ["command+Z", room(), key("KeyZ", { meta: true }), { type: "undo" }],
    ["Ctrl+Z while busy", room({ busy: true }), key("KeyZ", { ctrl: true }), null],
    ["Ctrl+Shift+Z", room(), key("KeyZ", { ctrl: true, shift: true }), null],
    ["Ctrl+Z in a text field", room(), key("KeyZ", { ctrl: true, inTextField: true }), null],
    ["Ctrl+A in a free room", room(), key("KeyA", { ctrl: true }), { type: "selectAllLoose" }],
    ["Ctrl+A with a menu open", room({ contextOverlay: true }), key("KeyA", { ctrl: true }), null],
    ["L shows relations", room(), key("KeyL"), { type: "toggleRelations" }],
    ["L over the help page", room({ openPanel: "help" }), key("KeyL"), null],
    ["T when everything is idle", room(), key("KeyT"), { type: "teleportToEntry" }],
    ["T while carrying", room({ carrying: true }), key("KeyT"), null],
    ["Delete on a selected cabinet", room({ selectedCabinet: true }), key("Delete"), { type: "removeCabinet" }],
    ["R on a selected cabinet", room({ selectedCabinet: true }), key("KeyR"), { type: "turnCabinet" }],
    ["R on a cabinet while carrying", room({ selectedCabinet: true, carrying: true }), key("KeyR"), null],
    ["Delete on a selected box", room({ selectedBox: true }), key("Delete"), { type: "box", action: "delete" }],
    ["Z on a selected box", room({ selectedBox: true }), key("KeyZ"), { type: "box", action: "resize" }],
    ["period on a selected box", room({ selectedBox: true }), key("Period"), { type: "box", action: "hueUp" }],
    ["Shift+Delete on a selected box", room({ selectedBox: true }), key("Delete", { shift: true }), null],
    [
      "P with the inspector open",
      room({ selectedBox: true, inspectorOpen: true, contextOverlay: true }),
      key("KeyP"),
      { type: "closeInspector" },
    ],
    [
      "Escape with a managed entry overlay",
      room({ managedEntryTarget: true, videoPlayer: true }),
      key("Escape"),
      { type: "closeManagedEntry" },
    ],
    [
      "Escape over the world selector",
      room({ openPanel: "worldSelector" }),
      key("Escape"),
      { type: "closeWorldSelector" },
    ],
    ["Escape in the room is the walker's", room(), key("Escape"), null],
    [
      "Escape with a reader open closes it",
      room({ documentReader: true }),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Escape closes the reader before the opened box under it",
      room({ documentReader: true, openedBox: true }),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Escape while looking closes the reader at once",
      room({ documentReader: true, documentKeepsEscape: true, looking: true }),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Enter with a reader open closes it",
      room({ documentReader: true, documentKeepsEscape: true }),
      key("Enter"),
      { type: "closeReader" },
    ],
    [
      "Enter closes the reader before a selected box acts",
      room({ documentReader: true, documentKeepsEscape: true, selectedBox: true, looking: true }),
      key("Enter"),
      { type: "closeReader" },
    ],
    [
      "Escape while looking over a terminal on its screen only lets the mouse go",
      room({ documentReader: true, looking: true }),
      key("Escape"),
      null,
    ],
    ["Enter over a terminal on its screen", room({ documentReader: true }), key("Enter"), null],
    [
      "Enter on a button is the button's",
      room({ documentReader: true, documentKeepsEscape: true }),
      key("Enter", { onButton: true }),
      null,
    ],
    [
      "Enter inside the reader is the reader's own",
      room({ documentReader: true, documentKeepsEscape: true, readerHasFocus: true }),
      key("Enter"),
      null,
    ],
    [
      "Shift+Enter with a reader open",
      room({ documentReader: true, documentKeepsEscape: true }),
      key("Enter", { shift: true }),
      null,
    ],
    [
      "Escape inside the reader is the reader's own",
      room({ documentReader: true, readerHasFocus: true }),
      key("Escape"),
      null,
    ],
    ["Escape with a dialog over the reader", room({ documentReader: true, otherDialog: true }), key("Escape"), null],
    ["Escape with a card over the reader", room({ documentReader: true, contextOverlay: true }), key("Escape"), null],
    [
      "Escape in a focused terminal's field",
      room({ documentReader: true, focusedTerminal: true }),
      key("Escape", { inTextField: true }),
      null,
    ],
    ["Escape with a box open closes it", room({ openedBox: true }), key("Escape"), { type: "closeOpenedBox" }],
    ["Escape with a box open while looking", room({ openedBox: true, looking: true }), key("Escape"), null],
    ["Escape with a box open while carrying", room({ openedBox: true, carrying: true }), key("Escape"), null],
    // The help and settings pages stand in place of the room: Escape closes them, never the box under them.
    [
      "Escape with a box open under the help closes the help",
      room({ openedBox: true, openPanel: "help" }),
      key("Escape"),
      { type: "closePage" },
    ],
    ["Escape closes the brief help", room({ openPanel: "helpCompact" }), key("Escape"), { type: "closePage" }],
    ["a repeated Escape leaves the help open", room({ openPanel: "help" }), key("Escape", { repeat: true }), null],
    [
      "Escape in a settings field closes the settings, repeated too",
      room({ openPanel: "settings" }),
      key("Escape", { repeat: true, inTextField: true }),
      { type: "closePage" },
    ],
    [
      "an Escape another handler took leaves the settings",
      room({ openPanel: "settings" }),
      key("Escape", { handled: true }),
      null,
    ],
    [
      "Escape over the help minimises the poster first",
      room({ openPanel: "help", posterOverlay: true }),
      key("Escape"),
      { type: "minimisePoster" },
    ],
    [
      "Escape with a box open under a poster",
      room({ openedBox: true, posterOverlay: true }),
      key("Escape"),
      { type: "minimisePoster" },
    ],
  ])("%s", (_name, flags, input, expected) => {
    expect(keyAction(flags, input)).toEqual(expected);
  });
});

describe("the keys an open reader holds back", () => {
  it.each(["KeyT", "KeyM", "KeyQ", "KeyL"])("%s with a reader open is told", (code) => {
    for (const flags of [room({ documentReader: true }), room({ documentReader: true, openedBox: true })]) {
      expect(keyAction(flags, key(code))).toBeNull();
      expect(keyRefusal(flags, key(code))).toEqual({
        text: "app.keyWaitsForReader",
        values: { value0: code.slice(3) },
      });
    }
  });

  it("is not told while typing in the reader", () => {
    expect(keyRefusal(room({ documentReader: true }), key("KeyM", { inTextField: true }))).toBeNull();
  });
});

describe("the keys an opened box holds back", () => {
  it.each([
    ["KeyT", "T"],
    ["KeyM", "M"],
    ["KeyQ", "Q"],
    ["KeyF", "F"],
    ["KeyN", "N"],
    ["KeyB", "B"],
    ["KeyK", "K"],
    ["KeyR", "R"],
    ["KeyX", "X"],
    ["KeyZ", "Z"],
    ["Comma", ","],
    ["Period", "."],
  ])("%s with a box open is told", (code, name) => {
    // A box stays selected while it is open: its own keys wait too.
    for (const flags of [room({ openedBox: true }), room({ openedBox: true, selectedBox: true })]) {
      expect(keyAction(flags, key(code))).toBeNull();
      expect(keyRefusal(flags, key(code))).toEqual({ text: "app.keyWaitsForOpenedBox", values: { value0: name } });
    }
  });

  it.each<[string, ViewFlags, KeyInput]>([
    ["with no box open", room(), key("KeyT")],
    ["in a text field", room({ openedBox: true }), key("KeyT", { inTextField: true })],
    ["with Ctrl held", room({ openedBox: true }), key("KeyB", { ctrl: true })],
    ["held down", room({ openedBox: true }), key("KeyM", { repeat: true })],
    [
      "with a reader over the box, for a key only the box holds back",
      room({ openedBox: true, documentReader: true }),
      key("KeyF"),
    ],
    ["with a panel open", room({ openedBox: true, openPanel: "settings" }), key("KeyM")],
    ["a key the box does not hold back", room({ openedBox: true }), key("KeyL")],
    ["for R while something is carried, which R turns", room({ openedBox: true, carrying: true }), key("KeyR")],
  ])("is not told %s", (_name, flags, input) => {
    expect(keyRefusal(flags, input)).toBeNull();
  });
});

describe("the key codes the view takes before its key table has loaded", () => {
  const codes = [
    ...Array.from({ length: 26 }, (_, i) => `Key${String.fromCharCode(65 + i)}`),
    ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
    ...Array.from({ length: 10 }, (_, i) => `Digit${i}`),
    ...["Escape", "Enter", "NumpadEnter", "Delete", "Backspace", "Tab", "Space", "Comma", "Period", "Slash"],
    ...["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Home", "End", "Insert"],
  ];
  const booleanFlags = (Object.keys(IDLE_ROOM) as (keyof ViewFlags)[]).filter((f) => typeof IDLE_ROOM[f] === "boolean");
  // The idle room, each flag turned over alone, and each open panel, with and without a selected box.
  const flagSets: ViewFlags[] = [
    room(),
    ...booleanFlags.map((f) => room({ [f]: !IDLE_ROOM[f] })),
    ...booleanFlags.map((f) => room({ [f]: !IDLE_ROOM[f], selectedBox: true, openedBox: true })),
    ...(["help", "helpCompact", "settings", "worldSelector", "floorPlan", "quickSearch"] as const).map((p) =>
      room({ openPanel: p }),
    ),
  ];
  const keys = (code: string): KeyInput[] => [
    key(code),
    key(code, { ctrl: true }),
    key(code, { meta: true }),
    key(code, { shift: true }),
    key(code, { inTextField: true }),
  ];

  it("hold every code the table acts on or refuses", () => {
    const answered = new Set<string>();
    for (const code of codes)
      for (const flags of flagSets)
        for (const input of keys(code)) if (keyAction(flags, input) || keyRefusal(flags, input)) answered.add(code);
    expect([...answered].filter((code) => !VIEW_KEY_CODES.has(code))).toEqual([]);
    expect([...VIEW_KEY_CODES].filter((code) => !answered.has(code))).toEqual([]);
  });
});
