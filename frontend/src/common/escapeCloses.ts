// Escape, unless something inside already took it, closes the viewer it reaches.

import type { KeyboardEvent } from "react";

/** Whether the key event closed the viewer. */
export function escapeCloses(event: KeyboardEvent, onClose: () => void): boolean {
  if (event.code !== "Escape" || event.defaultPrevented) return false;
  event.preventDefault();
  event.stopPropagation();
  onClose();
  return true;
}
