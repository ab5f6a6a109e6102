// The keys of an open card: a menu's key caps press their items, and E on the properties card opens the
// box in the file explorer. Pure: the view says what is open and on what, this module decides.

import type { KeyInput } from "./keyMap";
import { openMenuItems, type MenuItem, type MenuWorld } from "./menuItems";
import { say } from "../common/say";
import type { ContextOverlay } from "../store/viewState";

export { cardKeyTaken } from "./cardKeySlot";

/** The item a key presses on the open card, or null when the key is not the card's. Escape is handled
 *  apart. */
export function overlayKeyItem(
  overlay: ContextOverlay,
  world: MenuWorld,
  busy: boolean,
  key: KeyInput,
): MenuItem | null {
  if (key.repeat || key.handled || key.inTextField) return null;
  if (key.ctrl || key.meta || key.alt || key.shift) return null;
  if (key.onButton && (key.code === "Space" || key.code === "Enter" || key.code === "NumpadEnter")) return null;
  if (busy) return null;
  if (overlay.kind === "inspector") {
    const box = world.boxes.find((b) => b.id === overlay.boxId);
    return box && key.code === "KeyE" ? { label: say("Open in file manager (E)"), run: (a) => a.explorer(box) } : null;
  }
  const items = openMenuItems(overlay, world) ?? [];
  return items.find((item) => item.shortcut?.code === key.code && !item.disabled) ?? null;
}
