import { describe, expect, it } from "vitest";
import {
  carryDrop,
  carryPressOn,
  nearestCoveredCell,
  sameContainerPreview,
  sameLightPreview,
  type CarryDropState,
} from "./carrying";
import type { BoxPreview } from "./placement";
import { segment } from "./testWorlds";
import type { RoomBox, StorageContainer } from "./types";

const box: RoomBox = {
  id: "b",
  name: "b",
  color: "#336699",
  size: "normal",
  gridX: 2,
  gridY: 0,
  gridZ: 3,
  rotationQuarterTurns: 4,
  revision: 7,
};
const cabinet: StorageContainer = {
  id: "c",
  kind: "cabinet",
  gridX: 5,
  gridZ: 5,
  rotationQuarterTurns: 0,
  revision: 2,
};
const place = (partial: Partial<BoxPreview> = {}): BoxPreview => ({
  boxId: "b",
  gridX: 2,
  gridY: 0,
  gridZ: 3,
  rotationQuarterTurns: 0,
  valid: true,
  reason: "none",
  ...partial,
});
const poster = { id: "p", segmentId: "w1", side: "negative", revision: 3, sourceBox: box };
const state = (partial: Partial<CarryDropState>): CarryDropState => ({
  boxId: null,
  cabinetId: null,
  lightId: null,
  posterId: null,
  entry: null,
  boxes: [box],
  containers: [cabinet],
  lights: [{ id: "l", gridX: 1, gridZ: 1, revision: 4 }],
  posters: [poster],
  turns: 1,
  boxPreview: null,
  containerPreview: null,
  lightPreview: null,
  mount: null,
  posterTarget: null,
  moveTargetId: null,
  ...partial,
});
const wallTarget = (segmentId: string, side: "negative" | "positive", valid: boolean) => ({
  posterId: "p",
  segmentId,
  side,
  span: 2,
  cellIds: [segmentId],
  valid,
});

describe("what a drop sends", () => {
  it.each<[string, Partial<CarryDropState>, ReturnType<typeof carryDrop>]>([
    ["nothing moves", {}, { kind: "none" }],
    [
      "a box to a new place, with its new turn",
      { boxId: "b", boxPreview: place({ gridX: 4, rotationQuarterTurns: 1 }) },
      { kind: "moveBox", boxId: "b", gridX: 4, gridY: 0, gridZ: 3, turns: 1, revision: 7 },
    ],
    // Four quarter turns are no turn at all.
    ["a box to its own place and turn", { boxId: "b", boxPreview: place() }, { kind: "none" }],
    ["a box to a blocked place", { boxId: "b", boxPreview: place({ valid: false }) }, { kind: "collision" }],
    ["a box aimed at nothing", { boxId: "b" }, { kind: "none" }],
    [
      "a box into a managed folder box, before any place",
      { boxId: "b", moveTargetId: "f", boxPreview: place({ gridX: 9 }) },
      { kind: "moveIntoManagedBox", boxId: "b", targetBoxId: "f" },
    ],
    [
      "a box onto a free stretch of wall, with the carry's turn",
      { boxId: "b", mount: { boxId: "b", segmentId: "w1", side: "positive", cellIds: ["w1"], valid: true } },
      { kind: "mountBoxOnWall", boxId: "b", segmentId: "w1", side: "positive", turns: 1, revision: 7 },
    ],
    [
      "a box onto a taken stretch of wall",
      { boxId: "b", mount: { boxId: "b", segmentId: "w1", side: "positive", cellIds: ["w1"], valid: false } },
      { kind: "collision" },
    ],
    ["a box that left the room, over a place", { boxId: "gone", boxPreview: place() }, { kind: "collision" }],
    [
      "a poster to another wall",
      { posterId: "p", posterTarget: wallTarget("w2", "negative", true) },
      { kind: "moveWallPoster", posterId: "p", segmentId: "w2", side: "negative", span: 2 },
    ],
    [
      "a poster to the other side of its own wall",
      { posterId: "p", posterTarget: wallTarget("w1", "positive", true) },
      { kind: "moveWallPoster", posterId: "p", segmentId: "w1", side: "positive", span: 2 },
    ],
    [
      "a poster back where it hangs",
      { posterId: "p", posterTarget: wallTarget("w1", "negative", true) },
      { kind: "none" },
    ],
    [
      "a poster onto a taken wall",
      { posterId: "p", posterTarget: wallTarget("w2", "negative", false) },
      { kind: "collision" },
    ],
    [
      "a source poster to the floor, where its box may stand",
      { posterId: "p", boxPreview: place({ gridX: 6, gridZ: 1 }) },
      { kind: "restoreSourcePoster", posterId: "p", gridX: 6, gridY: 0, gridZ: 1, revision: 3 },
    ],
    [
      "a source poster to a blocked floor place",
      { posterId: "p", boxPreview: place({ valid: false }) },
      { kind: "collision" },
    ],
    ["a poster aimed at nothing", { posterId: "p" }, { kind: "collision" }],
    [
      "an entry onto a folder",
      { entry: { entryId: "e", entryKind: "file", targetId: "d" } },
      { kind: "moveManagedEntry", entryId: "e", entryKind: "file", targetFolderId: "d" },
    ],
    ["an entry onto no folder", { entry: { entryId: "e", entryKind: "file", targetId: null } }, { kind: "collision" }],
    [
      "a light to a free ceiling point",
      { lightId: "l", lightPreview: { lightId: "l", gridX: 3, gridZ: 1, valid: true } },
      { kind: "moveLight", lightId: "l", gridX: 3, gridZ: 1, revision: 4 },
    ],
    [
      "a light to its own point",
      { lightId: "l", lightPreview: { lightId: "l", gridX: 1, gridZ: 1, valid: true } },
      { kind: "none" },
    ],
    [
      "a light to a taken point",
      { lightId: "l", lightPreview: { lightId: "l", gridX: 3, gridZ: 1, valid: false } },
      { kind: "collision" },
    ],
    [
      "a cabinet to a new turn",
      {
        cabinetId: "c",
        containerPreview: {
          ...cabinet,
          containerId: "c",
          rotationQuarterTurns: 1,
          valid: true,
          reason: "none",
          contents: [],
        },
      },
      { kind: "moveCabinet", cabinetId: "c", gridX: 5, gridZ: 5, turns: 1, revision: 2 },
    ],
    [
      "a cabinet to its own place",
      { cabinetId: "c", containerPreview: { ...cabinet, containerId: "c", valid: true, reason: "none", contents: [] } },
      { kind: "none" },
    ],
    [
      "a cabinet to a blocked place",
      {
        cabinetId: "c",
        containerPreview: { ...cabinet, containerId: "c", gridX: 0, valid: false, reason: "wall", contents: [] },
      },
      { kind: "collision" },
    ],
  ])("%s", (_name, partial, expected) => {
    expect(carryDrop(state(partial))).toEqual(expected);
  });
});

describe("what a press may drag", () => {
  const context = {
    boxes: [box, { ...box, id: "under" }],
    posters: [{ id: "p" }],
    managedFolderOpen: true,
    shiftKey: false,
    supportsOthers: (b: RoomBox) => b.id === "under",
  };
  it.each<[string, Parameters<typeof carryPressOn>[0], Partial<typeof context>, ReturnType<typeof carryPressOn>]>([
    ["a loose box", { kind: "box", id: "b", distance: 1 }, {}, { kind: "box", id: "b" }],
    ["a box with others on it", { kind: "box", id: "under", distance: 1 }, {}, null],
    ["a container", { kind: "container", id: "c", distance: 1 }, {}, { kind: "container", id: "c" }],
    ["a ceiling light", { kind: "light", id: "l", distance: 1 }, {}, { kind: "light", id: "l" }],
    [
      "a poster of the room",
      { kind: "poster", posterId: "p", segmentId: "w", distance: 1 },
      {},
      { kind: "poster", id: "p" },
    ],
    ["a poster the room does not list", { kind: "poster", posterId: "q", segmentId: "w", distance: 1 }, {}, null],
    [
      "an entry of a managed folder",
      { kind: "entry", entryId: "e", entryKind: "directory", distance: 1 },
      {},
      { kind: "entry", id: "e", entryKind: "directory" },
    ],
    [
      "an entry with Shift held",
      { kind: "entry", entryId: "e", entryKind: "file", distance: 1 },
      { shiftKey: true },
      null,
    ],
    [
      "an entry of a folder that is not managed",
      { kind: "entry", entryId: "e", entryKind: "file", distance: 1 },
      { managedFolderOpen: false },
      null,
    ],
    ["a wall", { kind: "wall", segmentId: "w", distance: 1 }, {}, null],
    ["nothing", null, {}, null],
  ])("%s", (_name, target, partial, expected) => {
    expect(carryPressOn(target, { ...context, ...partial })).toEqual(expected);
  });
});

describe("which previews differ", () => {
  it("tells a light preview by its point alone", () => {
    const at = { lightId: "l", gridX: 1, gridZ: 2, valid: true };
    expect(sameLightPreview(null, null)).toBe(true);
    expect(sameLightPreview(at, null)).toBe(false);
    expect(sameLightPreview(at, { ...at, valid: false })).toBe(true);
    expect(sameLightPreview(at, { ...at, gridZ: 3 })).toBe(false);
  });

  it("tells a container preview by its place, turn and validity", () => {
    const at = {
      containerId: "c",
      gridX: 1,
      gridZ: 2,
      rotationQuarterTurns: 0,
      valid: true,
      reason: "none" as const,
      contents: [],
    };
    expect(sameContainerPreview(null, null)).toBe(true);
    expect(sameContainerPreview(null, at)).toBe(false);
    expect(sameContainerPreview(at, { ...at, contents: [box] })).toBe(true);
    expect(sameContainerPreview(at, { ...at, rotationQuarterTurns: 1 })).toBe(false);
    expect(sameContainerPreview(at, { ...at, valid: false })).toBe(false);
  });
});

describe("the wall cell a poster is aimed at", () => {
  // Three horizontal cells along z = 0 of a 10 × 10 room: their middles lie at x = −4.5, −3.5, −2.5.
  const walls = [0, 1, 2].map((i) => segment({ id: `w${i}`, gridX: i, gridZ: 0, orientation: "horizontal" }));

  it("is the covered cell nearest the hit point", () => {
    const covering = { coveredSegmentIds: ["w0", "w1", "w2"] };
    expect(nearestCoveredCell(covering, "w0", { x: -2.6, z: -5 }, walls, 10, 10)).toBe("w2");
    expect(nearestCoveredCell(covering, "w0", { x: -3.4, z: -5 }, walls, 10, 10)).toBe("w1");
  });

  it("is the anchor when the poster covers no list of cells", () => {
    expect(nearestCoveredCell({ coveredSegmentIds: [] }, "w1", { x: -2.6, z: -5 }, walls, 10, 10)).toBe("w1");
    expect(nearestCoveredCell(undefined, "w0", { x: 4, z: 4 }, walls, 10, 10)).toBe("w0");
  });
});
