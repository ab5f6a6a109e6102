import { describe, expect, it, vi } from "vitest";

vi.mock("@xterm/xterm", () => ({ Terminal: class {} }));
vi.mock("@xterm/addon-fit", () => ({ FitAddon: class {} }));
vi.mock("@xterm/xterm/css/xterm.css", () => ({}));

const { reservedKey } = await import("./xtermWidget");

describe("keys the terminal never sees", () => {
  it.each([
    [{ code: "F6" }, "f6"],
    [{ code: "KeyC", ctrlKey: true, shiftKey: true }, "copy"],
    [{ code: "Insert", ctrlKey: true }, "copy"],
    [{ code: "KeyV", ctrlKey: true, shiftKey: true }, "paste"],
    [{ code: "Insert", shiftKey: true }, "paste"],
    [{ code: "KeyC", ctrlKey: true }, null],
    [{ code: "KeyV", ctrlKey: true }, null],
    [{ code: "F6", type: "keyup" }, null],
  ])("%o → %s", (event, expected) => {
    expect(reservedKey({ type: "keydown", ctrlKey: false, shiftKey: false, ...event })).toBe(expected);
  });
});
