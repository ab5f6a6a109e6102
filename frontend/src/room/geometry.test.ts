// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import {
  boxFootprint,
  buildBoundarySegments,
  cellAt,
  containerFootprint,
  footprintCellAt,
  footprintCentre,
  gridToMetreX,
  isEditableTarget,
  normaliseQuarterTurns,
  quarterTurnAngle,
  segmentCentre,
  segmentCrossesFootprint,
  segmentSide,
} from "./geometry";
import { segment } from "./testWorlds";

const colors = { north: "#111111", south: "#222222", west: "#333333", east: "#444444" };

describe("grid and metre conversions", () => {
  it("puts the origin at the centre of the grid, defaulting to 200 cells", () => {
    expect(gridToMetreX(0, 20)).toBe(-10);
    expect(gridToMetreX(100)).toBe(0);
    expect(footprintCentre(3, 4, 2, 1, 10, 10)).toEqual({ x: -1, z: -0.5 });
  });

  it("rounds a metre point back to the footprint it centres", () => {
    const centre = footprintCentre(7, 2, 2, 1, 20, 12);
    expect(footprintCellAt(centre, 2, 1, 20, 12)).toEqual({ gridX: 7, gridZ: 2 });
    expect(footprintCellAt({ x: centre.x + 0.4, z: centre.z - 0.4 }, 2, 1, 20, 12)).toEqual({ gridX: 7, gridZ: 2 });
  });

  it("clamps the containing cell into the grid", () => {
    expect(cellAt({ x: -50, z: 0.5 }, 10, 10)).toEqual({ cellX: 0, cellZ: 5 });
    expect(cellAt({ x: 5, z: 5 }, 10, 10)).toEqual({ cellX: 9, cellZ: 9 });
  });

  it.each([
    [0, 0],
    [5, 1],
    [-1, 3],
    [2.6, 3],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])("normalises %s quarter turns to %s", (turns, expected) => {
    expect(normaliseQuarterTurns(turns)).toBe(expected);
  });

  it("turns clockwise seen from above", () => {
    expect(quarterTurnAngle(1)).toBeCloseTo(-Math.PI / 2);
  });
});

describe("footprints", () => {
  it.each([
    ["normal", 0, { x: 1, z: 1 }],
    ["wide", 0, { x: 2, z: 1 }],
    ["wide", 1, { x: 1, z: 2 }],
    ["deep", 3, { x: 2, z: 1 }],
    ["large", 2, { x: 2, z: 1 }],
    ["high", 1, { x: 1, z: 1 }],
  ] as const)("%s box turned %s covers %o", (size, turns, expected) => {
    expect(boxFootprint(size, turns)).toEqual(expected);
  });

  it("keeps organiser boxes square and swaps cabinets on odd turns", () => {
    expect(containerFootprint("box", 1)).toEqual({ x: 4, z: 4 });
    expect(containerFootprint("cabinet", 0)).toEqual({ x: 4, z: 1 });
    expect(containerFootprint("cabinet", 3)).toEqual({ x: 1, z: 4 });
  });
});

describe("segments", () => {
  it("centres horizontal and vertical segments on their grid line", () => {
    expect(segmentCentre(segment({ gridX: 2, gridZ: 3, orientation: "horizontal", span: 2 }), 10, 10)).toEqual({
      x: -2,
      z: -2,
    });
    expect(segmentCentre(segment({ gridX: 2, gridZ: 3, orientation: "vertical", span: null }), 10, 10)).toEqual({
      x: -3,
      z: -1.5,
    });
  });

  it("counts a point on the line as the positive side", () => {
    const s = segment({ gridX: 5, gridZ: 5, orientation: "horizontal" });
    expect(segmentSide(s, { x: 0, z: 0 }, 10, 10)).toBe("positive");
    expect(segmentSide(s, { x: 0, z: -0.01 }, 10, 10)).toBe("negative");
  });

  it.each([
    ["horizontal through the inside", { gridX: 0, gridZ: 1, orientation: "horizontal" as const }, true],
    ["horizontal on the border", { gridX: 0, gridZ: 2, orientation: "horizontal" as const }, false],
    ["horizontal beside the footprint", { gridX: 2, gridZ: 1, orientation: "horizontal" as const }, false],
    ["vertical through the inside", { gridX: 1, gridZ: 0, orientation: "vertical" as const }, true],
    ["vertical on the border", { gridX: 0, gridZ: 0, orientation: "vertical" as const }, false],
  ])("%s of a 2 × 2 footprint: %s", (_name, s, expected) => {
    expect(segmentCrossesFootprint(segment(s), { minX: 0, minZ: 0, maxX: 2, maxZ: 2 })).toBe(expected);
  });
});

describe("the outer wall", () => {
  it("lists every cell side by side in the order north, south, west, east in the side colour", () => {
    const list = buildBoundarySegments("room", 3, 2, colors);
    expect(list.map((s) => `${s.boundarySide}:${s.gridX}:${s.gridZ}:${s.orientation}`)).toEqual([
      "north:0:0:horizontal",
      "north:1:0:horizontal",
      "north:2:0:horizontal",
      "south:0:2:horizontal",
      "south:1:2:horizontal",
      "south:2:2:horizontal",
      "west:0:0:vertical",
      "west:0:1:vertical",
      "east:3:0:vertical",
      "east:3:1:vertical",
    ]);
    expect(list[3]).toMatchObject({
      id: "room:boundary:south:0",
      revision: 1,
      kind: "wall",
      span: 1,
      color: "#222222",
      positiveColor: "#222222",
      negativeColor: "#222222",
      label: null,
    });
  });

  it("takes only the id and revision of a matching stored face, never its colours", () => {
    const stored = segment({
      id: "kept",
      revision: 7,
      gridX: 3,
      gridZ: 1,
      orientation: "vertical",
      boundarySide: "east",
      positiveColor: "#abcdef",
    });
    const east = buildBoundarySegments("room", 3, 2, colors, [stored]).filter((s) => s.boundarySide === "east");
    expect(east[1]).toMatchObject({ id: "kept", revision: 7, positiveColor: "#444444", color: "#444444" });
    expect(east[0]?.id).toBe("room:boundary:east:0");
  });

  it.each([
    ["span 2", { span: 2 }],
    ["a door", { kind: "door" as const }],
    ["the wrong position", { gridZ: 1 }],
    ["the wrong orientation", { orientation: "vertical" as const }],
    ["an index outside the side", { gridX: 9 }],
  ])("ignores a stored north face with %s", (_name, change) => {
    const stored = segment({
      id: "stored",
      gridX: 0,
      gridZ: 0,
      orientation: "horizontal",
      boundarySide: "north",
      ...change,
    });
    const ids = buildBoundarySegments("room", 3, 2, colors, [stored]).map((s) => s.id);
    expect(ids).not.toContain("stored");
    expect(ids).toContain("room:boundary:north:0");
  });
});

describe("editable targets", () => {
  it("recognises inputs, text areas, selection lists and editable elements", () => {
    const editable = document.createElement("div");
    editable.contentEditable = "true";
    Object.defineProperty(editable, "isContentEditable", { value: true });
    for (const el of [
      document.createElement("input"),
      document.createElement("textarea"),
      document.createElement("select"),
      editable,
    ]) {
      expect(isEditableTarget(el)).toBe(true);
    }
    expect(isEditableTarget(document.createElement("canvas"))).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
  });
});
