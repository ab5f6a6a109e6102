import { describe, expect, it } from "vitest";

import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { isPosterOverlay, roomCover, type RoomCover, type RoomCovers } from "./roomCover";

const nothing: RoomCovers = {
  card: false,
  dialogOrPanel: false,
  managedEntry: false,
  reader: false,
  programPortal: null,
};

describe("what covers the room", () => {
  it.each<[string, Partial<RoomCovers>, RoomCover]>([
    [
      "nothing: the room has its keys",
      {},
      { overlayOpen: false, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
    [
      "a program poster entered, its window not docked yet: the room waits, the player stays",
      { programPortal: { ready: false } },
      { overlayOpen: true, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
    [
      "a docked program: B, K, F and N wait, walking away stays possible",
      { programPortal: { ready: true } },
      { overlayOpen: true, allowMovementWhenOverlayOpen: true, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
    [
      "a menu alone leaves the zoom to the room",
      { card: true },
      { overlayOpen: true, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: true },
    ],
    [
      "a menu under the poster viewer does not",
      { card: true, reader: true },
      { overlayOpen: true, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
    [
      "a dialog",
      { dialogOrPanel: true },
      { overlayOpen: true, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
    [
      "a managed entry's card",
      { managedEntry: true },
      { overlayOpen: true, allowMovementWhenOverlayOpen: false, allowFieldOfViewZoomWhenOverlayOpen: false },
    ],
  ])("%s", (_name, covers, expected) => {
    expect(roomCover({ ...nothing, ...covers })).toEqual(expected);
  });
});

describe("the poster overlay", () => {
  const item = (over: Partial<WorkspaceItemDto>) => ({ id: "i", objectId: "p", ...over }) as WorkspaceItemDto;
  const posters = [
    { id: "p", kind: "display" },
    { id: "doc", kind: "source" },
  ];
  it.each<[string, WorkspaceItemDto | null, boolean]>([
    ["no reader over the room", null, false],
    ["a poster in the viewer", item({ itemKind: "image", contentType: "image/vantarel-poster" }), true],
    ["a wall document read flat", item({ itemKind: "text", objectId: "doc" }), true],
    ["a text file from a box", item({ itemKind: "text", objectId: "box-file" }), false],
    ["a terminal", item({ itemKind: "terminal" }), false],
    ["a video", item({ itemKind: "youtube" }), false],
  ])("%s", (_name, shown, expected) => {
    expect(isPosterOverlay(shown, posters)).toBe(expected);
  });
});
