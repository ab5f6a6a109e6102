import { describe, expect, it } from "vitest";
import { buildBoundarySegments } from "./geometry";
import { posterMoveTarget, wallMountTarget, type WallFaceHolder } from "./placement";
import { segment } from "./testWorlds";

// An inner wall along z = 5 from x = 0 to x = 11 (cells 0..11), with a door at x = 12 and a second run
// beyond it; the grid is 20 × 20, so metre z = 5 − 10 = −5.
const inner = [
  ...Array.from({ length: 12 }, (_, x) => segment({ id: `w${x}`, gridX: x, gridZ: 5, orientation: "horizontal" })),
  segment({ id: "door", gridX: 12, gridZ: 5, orientation: "horizontal", kind: "door" }),
  segment({ id: "w13", gridX: 13, gridZ: 5, orientation: "horizontal" }),
  segment({ id: "long", gridX: 0, gridZ: 9, orientation: "horizontal", span: 3 }),
];
const cells = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `w${from + i}`);
const posterOn = (side: string, ...ids: string[]): WallFaceHolder => ({
  segmentId: ids[0]!,
  coveredSegmentIds: ids,
  side,
});
const south = { x: 0, z: 0 }; // metre z 0 lies beyond the wall's line (−5): the positive side
const north = { x: 0, z: -8 };

describe("wall mount target", () => {
  it.each<[string, string, WallFaceHolder[], { x: number; z: number }, string[] | null, boolean, string]>([
    ["centred on the hovered cell in the middle of the run", "w5", [], south, cells(2, 9), true, "positive"],
    ["the walker's side decides the face", "w5", [], north, cells(2, 9), true, "negative"],
    ["shifted into the run near its start", "w1", [], south, cells(0, 7), true, "positive"],
    ["shifted into the run near its end", "w11", [], south, cells(4, 11), true, "positive"],
    [
      "a poster on the other side leaves the cells free",
      "w5",
      [posterOn("negative", "w4", "w5")],
      south,
      cells(2, 9),
      true,
      "positive",
    ],
    [
      "a poster beside the cell narrows the stretch",
      "w5",
      [posterOn("positive", "w3")],
      south,
      cells(4, 11),
      true,
      "positive",
    ],
    [
      "posters on both sides of the stretch leave fewer than 8",
      "w5",
      [posterOn("positive", "w2"), posterOn("positive", "w8")],
      south,
      cells(3, 7),
      true,
      "positive",
    ],
    [
      "a taken hovered cell is blocked",
      "w5",
      [posterOn("positive", "w4", "w5", "w6")],
      south,
      ["w5"],
      false,
      "positive",
    ],
    ["a door ends the run", "w13", [], south, ["w13"], true, "positive"],
  ])("%s", (_, hovered, posters, viewer, expected, valid, side) => {
    const target = wallMountTarget(
      "box",
      inner.find((s) => s.id === hovered)!,
      inner,
      posters,
      viewer,
      20,
      20,
    );
    expect(target?.cellIds).toEqual(expected);
    expect(target?.valid).toBe(valid);
    expect(target?.side).toBe(side);
    expect(target?.segmentId).toBe(hovered);
  });

  it("no target on a door or a wider segment", () => {
    expect(
      wallMountTarget(
        "b",
        inner.find((s) => s.id === "door")!,
        inner,
        [],
        south,
        20,
        20,
      ),
    ).toBeNull();
    expect(
      wallMountTarget(
        "b",
        inner.find((s) => s.id === "long")!,
        inner,
        [],
        south,
        20,
        20,
      ),
    ).toBeNull();
  });

  it("the outer wall takes its inner side whatever side the walker is on", () => {
    const boundary = buildBoundarySegments("room", 20, 20, {
      north: "#fff",
      south: "#fff",
      west: "#fff",
      east: "#fff",
    });
    const hovered = boundary.find((s) => s.boundarySide === "south" && s.gridX === 0)!;
    const target = wallMountTarget("b", hovered, boundary, [], { x: 0, z: 30 }, 20, 20);
    expect(target).toMatchObject({ side: "negative", valid: true });
    expect(target?.cellIds).toEqual(Array.from({ length: 8 }, (_, i) => `room:boundary:south:${i}`));
  });
});

describe("poster move target", () => {
  const moving = (...ids: string[]) => ({ id: "moving", segmentId: ids[0]!, coveredSegmentIds: ids, side: "positive" });
  it.each<[string, string, WallFaceHolder[], { x: number; z: number }, string[], boolean, string]>([
    ["anchored on the hovered cell, as wide as before", "w5", [], south, cells(5, 7), true, "positive"],
    ["the walker's side decides the face", "w5", [], north, cells(5, 7), true, "negative"],
    ["its own cells do not stand in its way", "w2", [], south, cells(2, 4), true, "positive"],
    [
      "another poster on those cells blocks it",
      "w5",
      [posterOn("positive", "w6")],
      south,
      cells(5, 7),
      false,
      "positive",
    ],
    [
      "another poster on the other side does not",
      "w5",
      [posterOn("negative", "w6")],
      south,
      cells(5, 7),
      true,
      "positive",
    ],
    ["the run ending before the span blocks it", "w10", [], south, cells(10, 11), false, "positive"],
    ["a door ends the run", "w13", [], south, ["w13"], false, "positive"],
  ])("%s", (_, hovered, others, viewer, expected, valid, side) => {
    const poster = moving("w1", "w2", "w3");
    const target = posterMoveTarget(
      poster,
      inner.find((s) => s.id === hovered)!,
      inner,
      [{ ...poster, id: "moving" }, ...others],
      viewer,
      20,
      20,
    );
    expect(target).toEqual({ posterId: "moving", segmentId: hovered, side, span: 3, cellIds: expected, valid });
  });

  it("a poster of no covered cells is one cell wide; no target on a door", () => {
    const single = { id: "p", segmentId: "w0", coveredSegmentIds: [], side: "positive" };
    expect(posterMoveTarget(single, inner[4]!, inner, [], south, 20, 20)).toMatchObject({ span: 1, cellIds: ["w4"] });
    expect(
      posterMoveTarget(
        single,
        inner.find((s) => s.id === "door")!,
        inner,
        [],
        south,
        20,
        20,
      ),
    ).toBeNull();
  });
});
