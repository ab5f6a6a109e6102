// What a key pressed in a document reader does, apart from the reader: the zoom keys, Escape and Enter
// that close, Ctrl+S that saves, and the keys left to scroll the page. Keys a control or text field of
// the reader owns stay theirs.

import { isKeyOf } from "../common/keyTable";
import { type KeyEventFields, type PressedKey, pressedKeyOf } from "../common/pressedKey";

export interface ReaderKey extends PressedKey {
  key: string;
  /** Part of an input method's composition. */
  composing?: boolean;
}

/** The zoom step a Ctrl key asks for (+1 in, -1 out), or null. */
function zoomStep(key: ReaderKey): 1 | -1 | null {
  if (!(key.ctrl || key.meta)) return null;
  if (key.key === "=" || key.key === "+" || key.code === "NumpadAdd") return 1;
  if (key.key === "-" || key.code === "NumpadSubtract") return -1;
  return null;
}

const isEnter = (key: ReaderKey) => isKeyOf("reader", "closeEnter", key.code);
const isEscape = (key: ReaderKey) => isKeyOf("reader", "closeEscape", key.code);
const isSave = (key: ReaderKey) => (key.ctrl || key.meta) && isKeyOf("reader", "save", key.code);
const isZoomReset = (key: ReaderKey) => (key.ctrl || key.meta) && isKeyOf("reader", "zoomReset", key.code);
const modified = (key: ReaderKey) => key.ctrl || key.meta || key.alt || key.shift;

/** "block" takes the key and does nothing else; "scroll" leaves it to the page scroll keys. */
export type TextReaderKeyAction = "save" | "block" | "zoomIn" | "zoomOut" | "zoomReset" | "close" | "scroll" | null;

export interface TextReaderKeyContext {
  /** The reader has the keyboard. */
  focused: boolean;
  /** The room's wheel steers the reader; the room keeps Escape. */
  steered: boolean;
  editing: boolean;
  /** Saving, or the recovery prompt is shown: Enter then closes nothing. */
  waiting: boolean;
  /** The key went to a link, button, field or other control of the reader. */
  inControl: boolean;
  /** The key went to a button or text field, which keep the scroll keys. */
  inField: boolean;
}

export function textReaderKey(key: ReaderKey, context: TextReaderKeyContext): TextReaderKeyAction {
  if (!context.focused || key.handled || key.repeat) return null;
  if (isSave(key)) return context.editing ? "save" : "block";
  // The zoom keys are the reader's once it has the keyboard, also where it hangs in the room (the room's
  // own zoom keys go without Ctrl).
  const step = zoomStep(key);
  if (step !== null) return step === 1 ? "zoomIn" : "zoomOut";
  if (isZoomReset(key)) return "zoomReset";
  if (isEscape(key) && !context.steered) return "close";
  if (isEnter(key) && !modified(key) && !key.composing && !context.editing && !context.waiting && !context.inControl)
    return "close";
  if (context.steered || context.inField) return null;
  return "scroll";
}

/** Why Ctrl+S saved nothing, which the reader's foot says in place of its key hint. */
export const SAVE_NEEDS_EDITING = "Ctrl+S saves your edits · choose Edit first";
export const NOTHING_TO_SAVE = "This document is read-only · Ctrl+S has nothing to save";

export type PdfReaderKeyAction = "zoomIn" | "zoomOut" | "zoomReset" | "block" | "close" | "scroll" | null;

export interface PdfReaderKeyContext {
  focused: boolean;
  steered: boolean;
  /** Hanging on a wall: Escape stays the room's. */
  wallMounted: boolean;
  /** The key went to a link, button or field, which keep Enter. */
  inControl: boolean;
  /** The key went to a button or link, which keep the scroll keys. */
  inButton: boolean;
}

export function pdfReaderKey(key: ReaderKey, context: PdfReaderKeyContext): PdfReaderKeyAction {
  if (!context.focused || key.handled || key.repeat) return null;
  if (isSave(key)) return "block";
  const step = zoomStep(key);
  if (step !== null) return step === 1 ? "zoomIn" : "zoomOut";
  if (isZoomReset(key)) return "zoomReset";
  if (isEscape(key) && !context.steered && !context.wallMounted) return "close";
  if (isEnter(key) && !modified(key) && !context.inControl) return "close";
  if (context.steered || context.inButton) return null;
  return "scroll";
}

/** A React or DOM keyboard event as a reader reads it. */
export function readerKeyOf(
  event: KeyEventFields & { key: string; nativeEvent?: { isComposing?: boolean } },
): ReaderKey {
  return { ...pressedKeyOf(event), key: event.key, composing: event.nativeEvent?.isComposing ?? false };
}
