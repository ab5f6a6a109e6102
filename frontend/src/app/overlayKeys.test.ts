import { describe, expect, it } from "vitest";
import { overlayKeyAction, type OverlayKeyAction, type OverlayKeyInput, type OverlayKeyTarget } from "./overlayKeys";

const key = (code: string, extra: Partial<OverlayKeyInput> = {}): OverlayKeyInput => ({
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

const floor: OverlayKeyTarget = {
  overlay: { kind: "menu", target: "floor", placement: { gridX: 3, gridY: 0, gridZ: 4 } },
  busy: false,
};
const cabinet = (contents: number): OverlayKeyTarget => ({
  overlay: { kind: "menu", target: "cabinet", cabinetId: "c" },
  busy: false,
  containerContents: contents,
});
const boxMenu = (box: Partial<NonNullable<OverlayKeyTarget["box"]>> = {}): OverlayKeyTarget => ({
  overlay: { kind: "menu", target: "box", boxId: "b" },
  busy: false,
  box: { managed: false, sourceKind: "directory", name: "Photos", available: true, carriesOthers: false, ...box },
});
const inspector: OverlayKeyTarget = { overlay: { kind: "inspector", boxId: "b" }, busy: false };
const boxAction = (action: string): OverlayKeyAction => ({ type: "box", action }) as OverlayKeyAction;

describe("the keys of an open card", () => {
  it.each<[string, OverlayKeyTarget, OverlayKeyInput, OverlayKeyAction | null]>([
    ["F on the floor menu makes a folder", floor, key("KeyF"), { type: "floor", action: "managedFolder" }],
    ["N on the floor menu makes a file", floor, key("KeyN"), { type: "floor", action: "managedFile" }],
    ["B on the floor menu places an organiser box", floor, key("KeyB"), { type: "floor", action: "organizerBox" }],
    ["K on the floor menu places a cabinet", floor, key("KeyK"), { type: "floor", action: "cabinet" }],
    ["the floor menu while busy", { ...floor, busy: true }, key("KeyK"), null],
    ["a repeated key", floor, key("KeyK", { repeat: true }), null],
    ["a key another handler took", floor, key("KeyK", { handled: true }), null],
    ["Ctrl+F on the floor menu", floor, key("KeyF", { ctrl: true }), null],
    ["Delete on an empty cabinet", cabinet(0), key("Delete"), { type: "removeContainer" }],
    ["Delete on a cabinet holding two boxes", cabinet(2), key("Delete"), null],
    ["P on a box", boxMenu(), key("KeyP"), boxAction("inspect")],
    ["F2 on a managed box renames", boxMenu({ managed: true }), key("F2"), boxAction("rename")],
    ["F2 on an external box", boxMenu(), key("F2"), null],
    ["C on an available box", boxMenu(), key("KeyC"), boxAction("copy")],
    ["C on a missing source", boxMenu({ available: false }), key("KeyC"), null],
    ["X on a managed folder", boxMenu({ managed: true }), key("KeyX"), boxAction("zip")],
    ["X on an external folder", boxMenu(), key("KeyX"), null],
    [
      "U on a managed Archive.ZIP extracts it",
      boxMenu({ managed: true, sourceKind: "file", name: "Archive.ZIP" }),
      key("KeyU"),
      boxAction("extractZip"),
    ],
    ["U on a folder unpacks it", boxMenu(), key("KeyU"), boxAction("unpack")],
    ["U on a folder with a box on top", boxMenu({ carriesOthers: true }), key("KeyU"), null],
    ["U on an external file", boxMenu({ sourceKind: "file", name: "notes.md" }), key("KeyU"), null],
    ["Enter opens the box", boxMenu(), key("Enter"), boxAction("open")],
    ["Enter on a focused menu button presses it", boxMenu(), key("Enter", { onButton: true }), null],
    ["E opens the explorer", boxMenu(), key("KeyE"), boxAction("explorer")],
    ["Delete removes the box", boxMenu(), key("Delete"), boxAction("remove")],
    ["Delete on a box that carries another", boxMenu({ carriesOthers: true }), key("Delete"), null],
    ["E on the properties card", inspector, key("KeyE"), boxAction("explorer")],
    ["E typed into the properties card's name", inspector, key("KeyE", { inTextField: true }), null],
    ["P on the properties card is the view's", inspector, key("KeyP"), null],
    ["a letter in the rename card", { overlay: { kind: "renameManaged", boxId: "b" }, busy: false }, key("KeyE"), null],
  ])("%s", (_name, target, input, expected) => {
    expect(overlayKeyAction(target, input)).toEqual(expected);
  });
});
