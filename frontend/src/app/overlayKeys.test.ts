import { describe, expect, it } from "vitest";
import { key } from "./keyInputForTests";

import { box } from "../testStore";
import type { BoxDto, StorageContainerDto } from "../store/records";
import type { KeyInput } from "./keyMap";
import type { MenuWorld, OverlayActions } from "./menuItems";
import { overlayKeyItem } from "./overlayKeys";
import type { ContextOverlay } from "../store/viewState";

// Which of the card's actions a key ends in, and with what.
function pressed(overlay: ContextOverlay, world: Partial<MenuWorld>, input: KeyInput, busy = false) {
  const calls: unknown[][] = [];
  const actions = new Proxy({} as OverlayActions, {
    get:
      (_target, name: string) =>
      (...args: unknown[]) =>
        calls.push([name, ...args.map((a) => (a && typeof a === "object" && "id" in a ? a.id : a))]),
  });
  const item = overlayKeyItem(
    overlay,
    { boxes: [], containers: [], cleanupIds: [], openedBoxId: null, ...world },
    busy,
    input,
  );
  item?.run(actions);
  return calls[0] ?? null;
}

const at = { gridX: 3, gridY: 0, gridZ: 4 };
const floor: ContextOverlay = { kind: "menu", target: "floor", placement: at };
const cabinet: StorageContainerDto = {
  id: "c",
  kind: "cabinet",
  gridX: 0,
  gridZ: 0,
  rotationQuarterTurns: 0,
  revision: 1,
};
const cabinetMenu: ContextOverlay = { kind: "menu", target: "cabinet", cabinetId: "c" };
const boxMenu: ContextOverlay = { kind: "menu", target: "box", boxId: "b" };
const photos = (over: Partial<BoxDto> = {}) => box({ id: "b", name: "Photos", gridX: 8, gridZ: 8, ...over });
// A box standing on the menu's box.
const onTop = box({ id: "top", gridX: 8, gridY: 1, gridZ: 8 });
const inCabinet = box({ id: "kept", gridX: 0, gridZ: 0 });

describe("the keys of an open card press its items", () => {
  it.each<[string, ContextOverlay, Partial<MenuWorld>, KeyInput, unknown[] | null]>([
    ["F on the floor menu asks for a new folder there", floor, {}, key("KeyF"), ["addManaged", at, "directory"]],
    ["N on the floor menu asks for a new file there", floor, {}, key("KeyN"), ["addManaged", at, "file"]],
    ["B on the floor menu places an organiser box", floor, {}, key("KeyB"), ["addContainer", at, "box"]],
    ["K on the floor menu places a cabinet", floor, {}, key("KeyK"), ["addContainer", at, "cabinet"]],
    ["a repeated key", floor, {}, key("KeyK", { repeat: true }), null],
    ["a key another handler took", floor, {}, key("KeyK", { handled: true }), null],
    ["Ctrl+F on the floor menu", floor, {}, key("KeyF", { ctrl: true }), null],
    ["Delete on an empty cabinet", cabinetMenu, { containers: [cabinet] }, key("Delete"), ["removeCabinet", "c"]],
    [
      "Delete on a cabinet holding a box",
      cabinetMenu,
      { containers: [cabinet], boxes: [inCabinet] },
      key("Delete"),
      null,
    ],
    ["P on a box opens its properties", boxMenu, { boxes: [photos()] }, key("KeyP"), ["inspect", "b"]],
    ["F2 on a managed box renames", boxMenu, { boxes: [photos({ managed: true })] }, key("F2"), ["openRename", "b"]],
    ["F2 on an external box", boxMenu, { boxes: [photos()] }, key("F2"), null],
    ["C on an available box copies", boxMenu, { boxes: [photos()] }, key("KeyC"), ["copy", "b"]],
    ["C on a missing source", boxMenu, { boxes: [photos({ status: "missing" })] }, key("KeyC"), null],
    ["X on a managed folder packs it", boxMenu, { boxes: [photos({ managed: true })] }, key("KeyX"), ["zip", "b"]],
    ["X on an external folder", boxMenu, { boxes: [photos()] }, key("KeyX"), null],
    [
      "U on a managed Archive.ZIP extracts it",
      boxMenu,
      { boxes: [photos({ managed: true, sourceKind: "file", name: "Archive.ZIP" })] },
      key("KeyU"),
      ["extractZip", "b"],
    ],
    ["U on a folder unpacks it", boxMenu, { boxes: [photos()] }, key("KeyU"), ["unpack", "b"]],
    ["U on a folder with a box on top", boxMenu, { boxes: [photos(), onTop] }, key("KeyU"), null],
    [
      "U on an external file",
      boxMenu,
      { boxes: [photos({ sourceKind: "file", name: "notes.md" })] },
      key("KeyU"),
      null,
    ],
    ["Enter opens the box", boxMenu, { boxes: [photos()] }, key("Enter"), ["openBox", "b"]],
    [
      "Enter on a focused menu button presses it",
      boxMenu,
      { boxes: [photos()] },
      key("Enter", { onButton: true }),
      null,
    ],
    ["E opens the explorer", boxMenu, { boxes: [photos()] }, key("KeyE"), ["explorer", "b"]],
    ["Delete removes the box", boxMenu, { boxes: [photos()] }, key("Delete"), ["remove", "b"]],
    ["Delete on a box that carries another", boxMenu, { boxes: [photos(), onTop] }, key("Delete"), null],
    ["a key on the menu of a box that is gone", boxMenu, {}, key("KeyP"), null],
    [
      "E on the properties card",
      { kind: "inspector", boxId: "b" },
      { boxes: [photos()] },
      key("KeyE"),
      ["explorer", "b"],
    ],
    [
      "E typed into the properties card's name",
      { kind: "inspector", boxId: "b" },
      { boxes: [photos()] },
      key("KeyE", { inTextField: true }),
      null,
    ],
    [
      "P on the properties card is the view's",
      { kind: "inspector", boxId: "b" },
      { boxes: [photos()] },
      key("KeyP"),
      null,
    ],
    ["a letter in the rename card", { kind: "renameManaged", boxId: "b" }, { boxes: [photos()] }, key("KeyE"), null],
  ])("%s", (_name, overlay, world, input, expected) => {
    expect(pressed(overlay, world, input)).toEqual(expected);
  });

  it("does nothing while the store is busy", () => {
    expect(pressed(floor, {}, key("KeyK"), true)).toBeNull();
  });
});
