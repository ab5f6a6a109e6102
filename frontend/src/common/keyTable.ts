// Every key of the interface, by scope: each binding names the action its scope's key handler runs, the
// physical key codes that ask for it (none for a pointer gesture or a menu entry) and its keycap as the
// help shows it. The key handlers read their codes here, and the help page is made from these bindings,
// so the help cannot name a key that the handlers do not know.

export interface KeyBinding {
  readonly codes: readonly string[];
  readonly keycap: string;
  /** The binding goes by the key's name (`KeyboardEvent.key`, "Escape" also from a key mapped to it),
   *  which `codes` then holds. */
  readonly byName?: true;
}

const keys = (keycap: string, ...codes: string[]): KeyBinding => ({ codes, keycap });
/** A binding by the key's name: a dialog's keys, wherever the keyboard's layout puts them. */
const named = (keycap: string, ...names: string[]): KeyBinding => ({ codes: names, keycap, byName: true });
/** A pointer gesture or a menu entry the help names with the keys: it has no key code. */
const gesture = (keycap: string): KeyBinding => ({ codes: [], keycap });

export const KEY_TABLE = {
  /** The room's walker (room/scene/useWalkerKeys.ts). */
  walk: {
    move: keys("W A S D / arrows", "KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight"),
    startLook: gesture("Click"),
    look: gesture("Mouse"),
    jump: keys("Hold Space", "Space"),
    turnRight: keys("PageDown", "PageDown"),
    turnLeft: keys("PageUp", "PageUp"),
    fieldOfView: gesture("Wheel"),
    zoom: keys("- / =", "Minus", "Equal"),
    releaseLook: keys("Esc", "Escape"),
    select: gesture("Left click"),
    openAtCrosshair: keys("Double-click / Enter", "Enter"),
    menuClick: gesture("Right-click"),
    contextMenu: keys("Menu / Shift+F10", "ContextMenu", "F10"),
    toggleCleanup: gesture("Shift+click"),
    selectNext: keys("Tab / Shift+Tab", "Tab"),
    newBox: keys("B", "KeyB"),
    newFolder: keys("F", "KeyF"),
    newFile: keys("N", "KeyN"),
    newCabinet: keys("K", "KeyK"),
  },
  /** The application view's keys (app/keyMap.ts, app/keys/useViewKeys.ts). */
  view: {
    quickSearch: keys("F3", "F3"),
    help: keys("F1", "F1"),
    helpCompact: keys("H", "KeyH"),
    settings: keys("I", "KeyI"),
    floorPlan: keys("M", "KeyM"),
    worldSelector: keys("Q", "KeyQ"),
    toggleRelations: keys("L", "KeyL"),
    undo: keys("Ctrl+Z", "KeyZ"),
    selectAllLoose: keys("Ctrl+A", "KeyA"),
    teleportToEntry: keys("T", "KeyT"),
    /** Escape closes the top-most thing over the room: an entry's dialog, a poster, a video, the world
     *  selector, a reader, the opened box. */
    close: keys("Esc", "Escape"),
    open: keys("Enter", "Enter"),
    /** Enter closes a document read over the room, as Escape does. */
    closeDocument: keys("Enter", "Enter"),
    inspect: keys("P", "KeyP"),
    copy: keys("C", "KeyC"),
    rename: keys("F2", "F2"),
    unpack: keys("U", "KeyU"),
    zip: keys("X", "KeyX"),
    explorer: keys("E", "KeyE"),
    rotate: keys("R", "KeyR"),
    hueDown: keys(",", "Comma"),
    hueUp: keys(".", "Period"),
    resize: keys("Z", "KeyZ"),
    delete: keys("Delete", "Delete"),
    cleanupBox: keys("B", "KeyB"),
    cleanupCabinet: keys("K", "KeyK"),
    properties: gesture("Properties"),
    videoMenu: gesture("Video · right-click"),
  },
  /** Carrying an object or moving a screen (room/scene/carryKeys.ts hears their keys). */
  carry: {
    carry: gesture("Left drag"),
    turn: keys("R / wheel", "KeyR"),
    cancel: keys("Esc", "Escape"),
    dropOnFolder: gesture("Drag file/folder onto folder"),
    dropInOpenBox: gesture("Drag into open box"),
    dragPoster: gesture("Drag source poster"),
  },
  /** The floor plan (plan/usePlanViewport.ts); M and Ctrl+Z there are the view's. */
  plan: {
    wheelZoom: gesture("Wheel"),
    zoom: keys("- / =", "Minus", "Equal"),
    scroll: keys("arrows", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"),
    pan: gesture("Pan + left drag"),
    teleport: gesture("Double-click"),
    cancel: keys("Esc", "Escape"),
    /** In the plan's grid, Enter opens the selected box. */
    openSelected: keys("Enter", "Enter"),
    /** On a box of the plan with the focus: Space selects it, Enter takes it into the room. */
    selectBox: keys("Space", "Space"),
    openBox: keys("Enter", "Enter", "NumpadEnter"),
  },
  /** A text or PDF document's reader (readers/readerKeys.ts). */
  reader: {
    aimScroll: gesture("Aim + wheel"),
    page: keys(
      "Space / Shift+Space / Home / End",
      "Space",
      "Home",
      "End",
      "PageUp",
      "PageDown",
      "ArrowUp",
      "ArrowDown",
    ),
    wheelZoom: gesture("Ctrl + wheel"),
    /** Read by the character as well ("=", "+", "-"), whatever key of the layout gives it. */
    zoom: keys("Ctrl + + / -", "Equal", "NumpadAdd", "Minus", "NumpadSubtract"),
    zoomReset: keys("Ctrl+0", "Digit0", "Numpad0"),
    edit: gesture("Edit"),
    save: keys("Ctrl+S", "KeyS"),
    closeEscape: keys("Esc", "Escape"),
    closeEnter: keys("Enter", "Enter", "NumpadEnter"),
    fileManager: gesture("File manager"),
  },
  /** A dialog over the room (dialogs/). */
  dialog: {
    submit: named("Enter", "Enter"),
    cancel: named("Esc", "Escape"),
    saveAndClose: gesture("Save and close"),
    wallFaces: gesture("1–8 wall faces"),
    nextField: named("Tab", "Tab"),
  },
  /** A read-only internet world's viewer (internet/viewerController.ts). */
  viewer: {
    quickSearch: keys("F3", "F3"),
    map: keys("M", "KeyM"),
    settings: keys("I", "KeyI"),
    worldSelector: keys("Q", "KeyQ"),
    help: keys("F1", "F1"),
    helpCompact: keys("H", "KeyH"),
    open: keys("Double-click / Enter", "Enter", "NumpadEnter"),
    nextEntry: keys("Tab", "Tab"),
    parentFolder: keys("Backspace", "Backspace"),
    teleportToEntry: keys("T", "KeyT"),
    openPage: gesture("Open 2D page"),
    saveSource: gesture("Source code (.json)"),
    saveOffline: gesture("Offline world (.vantarel)"),
    back: keys("Esc", "Escape"),
    /** The read-only map's zoom and scroll keys. */
    mapZoomOut: keys("-", "Minus", "NumpadSubtract"),
    mapZoomIn: keys("=", "Equal", "NumpadAdd"),
    mapScroll: keys("arrows", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"),
  },
} as const satisfies Record<string, Record<string, KeyBinding>>;

export type KeyScope = keyof typeof KEY_TABLE;
export type ScopeAction<S extends KeyScope> = keyof (typeof KEY_TABLE)[S] & string;

/** The key codes of one binding: what a scope's handler compares a pressed key with. */
export function codesOf<S extends KeyScope>(scope: S, action: ScopeAction<S>): readonly string[] {
  return (KEY_TABLE[scope][action] as KeyBinding).codes;
}

/** The first action of the scope whose binding has the code, or null. */
export function actionOfCode<S extends KeyScope>(scope: S, code: string): ScopeAction<S> | null {
  const bindings = KEY_TABLE[scope] as Record<string, KeyBinding>;
  return (Object.keys(bindings).find((action) => bindings[action]!.codes.includes(code)) as ScopeAction<S>) ?? null;
}

/** Whether a pressed key belongs to the binding: by its code, or by its name for a binding by name. */
export function isPressOf<S extends KeyScope>(
  scope: S,
  action: ScopeAction<S>,
  event: { code: string; key: string },
): boolean {
  const binding = KEY_TABLE[scope][action] as KeyBinding;
  return binding.codes.includes(binding.byName ? event.key : event.code);
}

/** Whether a pressed key's code belongs to the binding. */
export function isKeyOf<S extends KeyScope>(scope: S, action: ScopeAction<S>, code: string): boolean {
  return codesOf(scope, action).includes(code);
}
