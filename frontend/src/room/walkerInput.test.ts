import { describe, expect, it } from "vitest";
import type { PickTarget } from "./scene/picking";
import { canMove, doubleClickAction, heldWalk } from "./walkerInput";

describe("what a double-click does", () => {
  const ground = (x: number, z: number): PickTarget => ({ kind: "ground", point: { x, z }, distance: 2 });
  const box = (id: string): PickTarget => ({ kind: "box", id, distance: 2 });
  const entry = (entryId: string, entryKind: "directory" | "file"): PickTarget => ({
    kind: "entry",
    entryId,
    entryKind,
    distance: 2,
  });
  it.each<[string, PickTarget, PickTarget | null, ReturnType<typeof doubleClickAction>]>([
    [
      "walks to the second ground point near the first",
      ground(1, 1),
      ground(1.5, 1.5),
      { kind: "ground", x: 1.5, z: 1.5 },
    ],
    ["does not walk to ground points far apart", ground(1, 1), ground(1.6, 1.6), null],
    ["opens the box both presses are on", box("a"), box("a"), { kind: "box", boxId: "a" }],
    ["does nothing for two different boxes", box("a"), box("b"), null],
    ["does nothing when the second press hits nothing", box("a"), null, null],
    ["opens a folder entry", entry("e", "directory"), entry("e", "directory"), { kind: "folderEntry", entryId: "e" }],
    ["opens a file entry", entry("e", "file"), entry("e", "file"), { kind: "fileEntry", entryId: "e" }],
    [
      "opens a door",
      { kind: "door", segmentId: "d", distance: 1 },
      { kind: "door", segmentId: "d", distance: 1 },
      { kind: "door", segmentId: "d" },
    ],
    [
      "launches a poster",
      { kind: "poster", posterId: "p", segmentId: "w", distance: 1 },
      { kind: "poster", posterId: "p", segmentId: "w2", distance: 1 },
      { kind: "poster", posterId: "p" },
    ],
    [
      "does nothing for a wall",
      { kind: "wall", segmentId: "w", distance: 1 },
      { kind: "wall", segmentId: "w", distance: 1 },
      null,
    ],
    ["does nothing for the ceiling after the ground", ground(0, 0), { kind: "ceiling", distance: 1 }, null],
  ])("%s", (_name, first, second, expected) => {
    expect(doubleClickAction(first, second)).toEqual(expected);
  });
});

describe("when the walker may move", () => {
  const free = { overlayOpen: false, allowMovementWhenOverlayOpen: false, videoActive: false, busy: false };
  it.each<[string, Partial<typeof free>, boolean, boolean]>([
    ["in look mode", {}, true, true],
    ["not outside look mode", {}, false, false],
    ["not while busy", { busy: true }, true, false],
    ["not under a cover", { overlayOpen: true }, true, false],
    [
      "under a cover that leaves movement to the player, even outside look mode",
      { overlayOpen: true, allowMovementWhenOverlayOpen: true },
      false,
      true,
    ],
    ["while a video plays, even under a cover", { overlayOpen: true, videoActive: true }, false, true],
  ])("%s", (_name, partial, look, expected) => {
    expect(canMove({ ...free, ...partial }, look)).toBe(expected);
  });
});

describe("the held keys' walk", () => {
  it("sums opposite keys to nothing and takes arrows as letters", () => {
    expect(heldWalk(new Set(["KeyW", "ArrowDown", "KeyD", "PageUp"]))).toEqual({ forward: 0, right: 1, turn: 1 });
    expect(heldWalk(new Set(["ArrowUp", "ArrowLeft", "PageDown"]))).toEqual({ forward: 1, right: -1, turn: -1 });
    expect(heldWalk(new Set())).toEqual({ forward: 0, right: 0, turn: 0 });
  });

  it("leaves nothing of the last frame's keys in the record the frame loop hands it again", () => {
    const keys = { forward: 0, right: 0, turn: 0 };
    const frames: Array<[string[], { forward: number; right: number; turn: number }]> = [
      [["KeyW", "KeyD", "PageUp"], { forward: 1, right: 1, turn: 1 }],
      [["KeyS"], { forward: -1, right: 0, turn: 0 }],
      [["PageDown", "ArrowLeft"], { forward: 0, right: -1, turn: -1 }],
      [[], { forward: 0, right: 0, turn: 0 }],
    ];
    for (const [held, expected] of frames) {
      expect(heldWalk(new Set(held), keys)).toBe(keys);
      expect(keys).toEqual(expected);
    }
  });
});
