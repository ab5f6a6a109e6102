import type { KeyInput } from "./keyMap";

// A plain key press as the key tables see it: no modifiers, not held, not in a field or on a button.
export const key = (code: string, extra: Partial<KeyInput> = {}): KeyInput => ({
  code,
  ctrl: false,
  meta: false,
  alt: false,
  shift: false,
  repeat: false,
  handled: false,
  inTextField: false,
  onButton: false,
  ...extra,
});
