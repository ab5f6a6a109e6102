// The keys over open items, through the flags the view builds from the open items and the key map.

import { describe, expect, it } from "vitest";
import { key } from "./keyInputForTests";

import { computeRenderBudget } from "../workspace/renderBudget";
import { overlayReaderItem, shownReaderItem } from "../workspace/readerItems";
import { emptySessionState, type WorkspaceSessionState } from "../workspace/WorkspaceSessionController";
import { item as testItem } from "../workspace/testItems";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { IDLE_ROOM, keyAction, type KeyAction, type KeyInput, type ViewFlags } from "./keyMap";
import { activeVideoItem, openItemKeyFlags } from "./roomCover";

const posters = [
  { id: "picture", kind: "display" },
  { id: "notes-md", kind: "source" },
  { id: "clip", kind: "website" },
  { id: "shell", kind: "terminal" },
];

// Items of the workspace tests, named by their id and standing for an object of the same id.
const item = (id: string, over: Partial<WorkspaceItemDto>): WorkspaceItemDto =>
  testItem(id, over.itemKind ?? "text", { worldId: "w", objectId: id, ...over });

const picture = item("poster-item", {
  objectId: "picture",
  itemKind: "image",
  contentType: "image/vantarel-poster",
  presentationMode: "overlay",
});
const flatDocument = item("doc-item", { objectId: "notes-md", presentationMode: "overlay" });
const wallDocument = item("doc-item", { objectId: "notes-md" });
const boxText = item("text-item", { objectId: "file-1", presentationMode: "overlay" });
const video = item("video-item", { objectId: "clip", itemKind: "youtube" });
const terminal = item("terminal-item", { objectId: "shell", itemKind: "terminal" });

function session(items: WorkspaceItemDto[], focusedItemId: string | null): WorkspaceSessionState {
  return {
    ...emptySessionState(),
    worldId: "w",
    items: new Map(items.map((i) => [i.id, i])),
    focusedItemId,
    renderedItemIds: computeRenderBudget(items, focusedItemId).rendered,
  };
}

/** The view's flags for a shown, otherwise idle room with these open items. */
function flagsOver(state: WorkspaceSessionState, extra: Partial<ViewFlags> = {}): ViewFlags {
  return {
    ...IDLE_ROOM,
    documentReader: shownReaderItem(state) !== null,
    ...openItemKeyFlags(state, overlayReaderItem(state), posters),
    ...extra,
  };
}

const minimised = (i: WorkspaceItemDto): WorkspaceItemDto => ({ ...i, lifecycleStatus: "minimized" });
const teleport: KeyAction = { type: "teleportToEntry" };
const panel = (p: string): KeyAction => ({ type: "togglePanel", panel: p as never });

describe("keys over open items", () => {
  it.each<[string, WorkspaceSessionState, KeyInput, KeyAction | null, Partial<ViewFlags>?]>([
    ["Escape over a poster minimises it", session([picture], picture.id), key("Escape"), { type: "minimisePoster" }],
    [
      "Escape over a wall document read flat minimises it",
      session([flatDocument], flatDocument.id),
      key("Escape"),
      { type: "minimisePoster" },
    ],
    [
      "Escape on a wall document read on its wall closes it",
      session([wallDocument], wallDocument.id),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Escape over a text file of a box closes it",
      session([boxText], boxText.id),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Escape inside the reader of a text file is the reader's",
      session([boxText], boxText.id),
      key("Escape"),
      null,
      { readerHasFocus: true },
    ],
    [
      "Escape over a video on its screen minimises the video",
      session([video], null),
      key("Escape"),
      { type: "minimiseVideo" },
    ],
    [
      "Escape over the focused video minimises it",
      session([video], video.id),
      key("Escape"),
      { type: "minimiseVideo" },
    ],
    [
      "Escape in a document read while a video plays closes the document, not the video",
      session([video, boxText], boxText.id),
      key("Escape"),
      { type: "closeReader", letLookGo: true },
    ],
    [
      "Escape typed into a terminal while a video plays is the terminal's",
      session([video, terminal], terminal.id),
      key("Escape", { inTextField: true }),
      null,
    ],
    [
      "Escape beside a terminal that does not take the keys minimises the video",
      session([video, terminal], terminal.id),
      key("Escape"),
      { type: "minimiseVideo" },
    ],
    [
      "a managed entry's card closes before the poster minimises",
      session([picture], picture.id),
      key("Escape"),
      { type: "closeManagedEntry" },
      { managedEntryTarget: true },
    ],
    [
      "Escape over a minimised poster is not the poster's",
      session([minimised(picture)], picture.id),
      key("Escape"),
      null,
    ],
    ["T in a free room teleports", session([], null), key("KeyT"), teleport],
    ["T over a poster", session([picture], picture.id), key("KeyT"), null],
    ["T before a wall document", session([wallDocument], wallDocument.id), key("KeyT"), null],
    ["T beside a focused terminal", session([terminal], terminal.id), key("KeyT"), null],
    ["T while a video plays on its screen", session([video], null), key("KeyT"), null],
    ["T once the video is minimised", session([minimised(video)], null), key("KeyT"), teleport],
    ["T once the poster is minimised", session([minimised(picture)], picture.id), key("KeyT"), teleport],
    ["M over a poster", session([picture], picture.id), key("KeyM"), null],
    ["M before a wall document", session([wallDocument], wallDocument.id), key("KeyM"), null],
    ["M while a video plays opens the floor plan", session([video], null), key("KeyM"), panel("floorPlan")],
    ["Q over a poster", session([picture], picture.id), key("KeyQ"), null],
    ["Q before a wall document", session([wallDocument], wallDocument.id), key("KeyQ"), null],
    ["F1 over a poster opens help", session([picture], picture.id), key("F1"), panel("help")],
    ["L before a wall document", session([wallDocument], wallDocument.id), key("KeyL"), null],
    ["Ctrl+A over a poster", session([picture], picture.id), key("KeyA", { ctrl: true }), null],
    ["a selected box's Delete while a video plays", session([video], null), key("Delete"), null, { selectedBox: true }],
    [
      "a selected box's Delete once the video is minimised",
      session([minimised(video)], null),
      key("Delete"),
      { type: "box", action: "delete" },
      { selectedBox: true },
    ],
    [
      "a selected cabinet's R while a video plays",
      session([video], null),
      key("KeyR"),
      null,
      { selectedCabinet: true },
    ],
  ])("%s", (_name, state, pressed, expected, extra = {}) => {
    expect(keyAction(flagsOver(state, extra), pressed)).toEqual(expected);
  });
});

describe("the video whose player shows", () => {
  it("is the focused one before any other", () => {
    const other = item("video-2", { objectId: "clip", itemKind: "youtube", lastUsedAt: 5 });
    const state = session([video, other], video.id);
    expect(activeVideoItem(state)?.id).toBe(video.id);
  });
  it("is none once every video is minimised or beyond the budget", () => {
    expect(activeVideoItem(session([minimised(video)], null))).toBeNull();
    const unbudgeted = { ...session([video], null), renderedItemIds: new Set<string>() };
    expect(activeVideoItem(unbudgeted)).toBeNull();
  });
});
