import { describe, expect, it } from "vitest";

import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { NOTHING_OVER_ROOM } from "../testStore";
import { isPosterOverlay, roomCover, roomLayers, type OverRoom, type RoomCover, type RoomCovers } from "./roomCover";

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

describe("what the layers over the room hold back", () => {
  const none = NOTHING_OVER_ROOM;
  it.each<[string, Partial<OverRoom>, { covered: boolean; takesOver: boolean; holdsDrops: boolean }]>([
    ["nothing open", {}, { covered: false, takesOver: false, holdsDrops: false }],
    ["a menu card", { card: true }, { covered: true, takesOver: true, holdsDrops: true }],
    [
      "the world password question keeps the look, holds drops",
      { password: true },
      { covered: true, takesOver: false, holdsDrops: true },
    ],
    [
      "a door's unlock question takes the look, not the drops",
      { unlock: true },
      { covered: true, takesOver: true, holdsDrops: false },
    ],
    ["the open-items switcher", { switcher: true }, { covered: true, takesOver: true, holdsDrops: false }],
    ["a page dialog covers only", { pageDialog: true }, { covered: true, takesOver: false, holdsDrops: false }],
    [
      "an opened box holds drops, the room stays",
      { openedBox: true },
      { covered: false, takesOver: false, holdsDrops: true },
    ],
    ["a reader on its screen", { readerShown: true }, { covered: false, takesOver: false, holdsDrops: true }],
    [
      "a reader over the room",
      { readerShown: true, readerOverRoom: true },
      { covered: true, takesOver: true, holdsDrops: true },
    ],
    ["a program portal", { programPortal: { ready: true } }, { covered: true, takesOver: false, holdsDrops: true }],
  ])("%s", (_name, open, expected) => {
    const layers = roomLayers({ ...none, ...open });
    expect({
      covered: roomCover(layers.covers).overlayOpen,
      takesOver: layers.takesOver,
      holdsDrops: layers.holdsDrops,
    }).toEqual(expected);
  });
});
