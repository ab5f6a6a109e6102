import { describe, expect, it } from "vitest";
import {
  isMovementKey,
  movementInput,
  newItemKey,
  nextSelection,
  turnDirection,
  type NewItemKey,
  type NewItemKeyState,
} from "./keys";

describe("room keys", () => {
  it("knows the movement keys and the turn keys", () => {
    for (const code of ["KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight"])
      expect(isMovementKey(code)).toBe(true);
    expect(isMovementKey("Space")).toBe(false);
    expect([turnDirection("PageUp"), turnDirection("PageDown"), turnDirection("KeyQ")]).toEqual([1, -1, 0]);
  });

  it("cancels opposite keys", () => {
    expect(movementInput(new Set(["KeyW", "ArrowDown", "KeyD"]))).toEqual({ forward: 0, right: 1 });
  });

  it.each([
    [null, false, "a"],
    [null, true, "c"],
    ["a", false, "b"],
    ["c", false, "a"],
    ["a", true, "c"],
    ["gone", false, "a"],
  ])("from %s (backwards %s) selects %s", (selected, backwards, expected) => {
    expect(nextSelection(["a", "b", "c"], selected, backwards)).toBe(expected);
  });
});

describe("the new-item keys", () => {
  const press = (code: string, extra: Partial<Parameters<typeof newItemKey>[0]> = {}) => ({
    code,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    repeat: false,
    ...extra,
  });
  const free: NewItemKeyState = {
    overlayOpen: false,
    busy: false,
    readOnly: false,
    cleanupSelection: false,
    folderViewOpen: false,
    videoActive: false,
  };

  it.each<[string, ReturnType<typeof press>, Partial<NewItemKeyState>, NewItemKey | null]>([
    ["B places an organiser box", press("KeyB"), {}, { kind: "container", container: "box" }],
    ["K places a cabinet", press("KeyK"), {}, { kind: "container", container: "cabinet" }],
    ["F makes a folder", press("KeyF"), {}, { kind: "managed", item: "directory" }],
    ["N makes a file", press("KeyN"), {}, { kind: "managed", item: "file" }],
    ["Ctrl+F is the browser's", press("KeyF", { ctrlKey: true }), {}, null],
    ["Shift+B", press("KeyB", { shiftKey: true }), {}, null],
    ["a held key makes one item only", press("KeyN", { repeat: true }), {}, null],
    ["B with objects selected for clean-up is the bar's", press("KeyB"), { cleanupSelection: true }, null],
    ["F in an opened box is the folder view's", press("KeyF"), { folderViewOpen: true }, null],
    ["K under a menu", press("KeyK"), { overlayOpen: true }, null],
    ["N while busy", press("KeyN"), { busy: true }, null],
    ["F in a read-only world", press("KeyF"), { readOnly: true }, null],
    ["B while a video plays", press("KeyB"), { videoActive: true }, null],
    ["another letter", press("KeyJ"), {}, null],
  ])("%s", (_name, event, state, expected) => {
    expect(newItemKey(event, { ...free, ...state })).toEqual(expected);
  });
});
