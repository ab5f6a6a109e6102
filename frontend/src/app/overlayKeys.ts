// The keys of an open card: a menu's key caps do what their items do, and E on the properties card opens
// the box in the file explorer. Pure: the view says what is open and on what, this module decides.

import type { ContextOverlay } from "./viewState";

export type OverlayKeyAction =
  | { type: "floor"; action: "managedFolder" | "managedFile" | "organizerBox" | "cabinet" }
  | { type: "removeContainer" }
  | {
      type: "box";
      action: "inspect" | "rename" | "copy" | "zip" | "extractZip" | "unpack" | "open" | "explorer" | "remove";
    };

export interface OverlayKeyInput {
  code: string;
  ctrl: boolean;
  meta: boolean;
  alt: boolean;
  shift: boolean;
  repeat: boolean;
  /** Another handler already took the key. */
  handled: boolean;
  inTextField: boolean;
  /** The key went to a focused button (Space and Enter then press it). */
  onButton: boolean;
}

/** What the card is about. */
export interface OverlayKeyTarget {
  overlay: ContextOverlay;
  busy: boolean;
  /** The menu's box, when the menu is a box's. */
  box?: { managed: boolean; sourceKind: string; name: string; available: boolean; carriesOthers: boolean };
  /** The number of objects in the menu's container. */
  containerContents?: number;
}

const FLOOR_KEYS: Readonly<Record<string, (OverlayKeyAction & { type: "floor" })["action"]>> = {
  KeyF: "managedFolder",
  KeyN: "managedFile",
  KeyB: "organizerBox",
  KeyK: "cabinet",
};

const isZipFile = (box: NonNullable<OverlayKeyTarget["box"]>) =>
  box.sourceKind === "file" && box.name.toLowerCase().endsWith(".zip");

/** The box menu's key rows: each acts only where its menu item is offered and enabled. */
const BOX_KEYS: readonly {
  code: string;
  action: (OverlayKeyAction & { type: "box" })["action"];
  when?: (box: NonNullable<OverlayKeyTarget["box"]>) => boolean;
}[] = [
  { code: "KeyP", action: "inspect" },
  { code: "F2", action: "rename", when: (box) => box.managed },
  { code: "KeyC", action: "copy", when: (box) => box.available },
  { code: "KeyX", action: "zip", when: (box) => box.managed && box.sourceKind !== "file" },
  { code: "KeyU", action: "extractZip", when: (box) => box.managed && isZipFile(box) },
  { code: "KeyU", action: "unpack", when: (box) => box.sourceKind !== "file" && !box.carriesOthers },
  { code: "Enter", action: "open" },
  { code: "KeyE", action: "explorer" },
  { code: "Delete", action: "remove", when: (box) => !box.carriesOthers },
];

/** The action a key asks of the open card, or null when it is not the card's. Escape is handled apart. */
export function overlayKeyAction(target: OverlayKeyTarget, key: OverlayKeyInput): OverlayKeyAction | null {
  if (key.repeat || key.handled || key.inTextField) return null;
  if (key.ctrl || key.meta || key.alt || key.shift) return null;
  if (key.onButton && (key.code === "Space" || key.code === "Enter" || key.code === "NumpadEnter")) return null;
  if (target.busy) return null;
  const { overlay } = target;
  if (overlay.kind === "inspector") return key.code === "KeyE" ? { type: "box", action: "explorer" } : null;
  if (overlay.kind !== "menu") return null;
  if (overlay.target === "floor") {
    const action = FLOOR_KEYS[key.code];
    return action ? { type: "floor", action } : null;
  }
  if (overlay.target === "cabinet")
    return key.code === "Delete" && (target.containerContents ?? 0) === 0 ? { type: "removeContainer" } : null;
  const box = target.box;
  if (!box) return null;
  const row = BOX_KEYS.find((r) => r.code === key.code && (r.when?.(box) ?? true));
  return row ? { type: "box", action: row.action } : null;
}
