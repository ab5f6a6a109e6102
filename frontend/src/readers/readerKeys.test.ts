import { describe, expect, it } from "vitest";

import { pdfReaderKey, textReaderKey, type ReaderKey } from "./readerKeys";

const press = (code: string, extra: Partial<ReaderKey> = {}): ReaderKey => ({
  code,
  key: extra.key ?? "",
  ctrl: false,
  meta: false,
  alt: false,
  shift: false,
  repeat: false,
  handled: false,
  ...extra,
});
const reading = { focused: true, steered: false, editing: false, waiting: false, inControl: false, inField: false };

describe("the text reader's keys", () => {
  it.each([
    ["Ctrl+S while editing saves", press("KeyS", { ctrl: true }), { editing: true }, "save"],
    ["Ctrl+S while reading is only taken", press("KeyS", { ctrl: true }), {}, "block"],
    ["Ctrl+= zooms in", press("Equal", { ctrl: true, key: "=" }), {}, "zoomIn"],
    ["Cmd+numpad minus zooms out", press("NumpadSubtract", { meta: true, key: "-" }), {}, "zoomOut"],
    ["Ctrl+0 resets the zoom", press("Digit0", { ctrl: true, key: "0" }), {}, "zoomReset"],
    ["Escape closes", press("Escape"), {}, "close"],
    ["Enter closes a reader at rest", press("Enter"), {}, "close"],
    ["Enter while editing is the editor's", press("Enter"), { editing: true, inField: true }, null],
    ["Enter while saving or asking closes nothing", press("Enter"), { waiting: true }, "scroll"],
    ["Enter on a control is the control's", press("NumpadEnter"), { inControl: true }, "scroll"],
    ["Shift+Enter does not close", press("Enter", { shift: true }), {}, "scroll"],
    ["Enter while composing does not close", press("Enter", { composing: true }), {}, "scroll"],
    ["a steered reader leaves Escape to the room", press("Escape"), { steered: true }, null],
    ["a steered reader with the keyboard zooms", press("Equal", { ctrl: true, key: "=" }), { steered: true }, "zoomIn"],
    ["a steered reader resets its zoom", press("Digit0", { ctrl: true, key: "0" }), { steered: true }, "zoomReset"],
    ["a steered reader still saves", press("KeyS", { ctrl: true }), { steered: true, editing: true }, "save"],
    ["page keys scroll", press("PageDown"), {}, "scroll"],
    ["page keys in a field stay the field's", press("PageDown"), { inField: true }, null],
    ["a repeated key does nothing", press("Escape", { repeat: true }), {}, null],
    ["a key already handled does nothing", press("Escape", { handled: true }), {}, null],
    ["a reader without the keyboard does nothing", press("Escape"), { focused: false }, null],
  ] as const)("%s", (_, key, context, action) => {
    expect(textReaderKey(key, { ...reading, ...context })).toBe(action);
  });
});

describe("the PDF reader's keys", () => {
  const pdf = { focused: true, steered: false, wallMounted: false, inControl: false, inButton: false };
  it.each([
    ["Ctrl++ zooms in, even when steered", press("NumpadAdd", { ctrl: true }), { steered: true }, "zoomIn"],
    ["Ctrl+- zooms out", press("Minus", { ctrl: true, key: "-" }), {}, "zoomOut"],
    [
      "Ctrl+0 resets the zoom, on a wall too",
      press("Digit0", { ctrl: true, key: "0" }),
      { wallMounted: true },
      "zoomReset",
    ],
    ["Ctrl+S saves nothing and is taken", press("KeyS", { ctrl: true, key: "s" }), {}, "block"],
    ["Escape closes", press("Escape"), {}, "close"],
    ["Escape on a wall stays the room's", press("Escape"), { wallMounted: true }, "scroll"],
    ["Escape in a steered reader stays the room's", press("Escape"), { steered: true }, null],
    ["Enter closes", press("Enter"), {}, "close"],
    ["Enter on a link is the link's", press("Enter"), { inControl: true, inButton: true }, null],
    ["arrows scroll", press("ArrowDown"), {}, "scroll"],
    ["a repeated key does nothing", press("Enter", { repeat: true }), {}, null],
  ] as const)("%s", (_, key, context, action) => {
    expect(pdfReaderKey(key, { ...pdf, ...context })).toBe(action);
  });
});
