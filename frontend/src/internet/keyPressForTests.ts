import type { KeyPress } from "./viewerController";

// A plain key press as the viewer sees it: no modifiers, not held, not in a field, not taken yet.
export const key = (code: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  code,
  shift: false,
  ctrl: false,
  alt: false,
  meta: false,
  repeat: false,
  inTextField: false,
  handled: false,
  ...extra,
});
