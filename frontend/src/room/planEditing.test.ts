import { describe, expect, it } from "vitest";
import {
  clampFreePoint,
  clampSegmentAnchor,
  editorZoom,
  editorZoomStep,
  fittedZoom,
  rasteriseWallLine,
  anchoredEdge,
  planPlacement,
  planPointAt,
  segmentEditorKey,
  snapPoint,
  visibleCells,
  wallPath,
  wheelZoom,
} from "./planEditing";

describe("wall line rasteriser", () => {
  it("emits one edge per cell along the dominant axis, on the start row", () => {
    expect(rasteriseWallLine({ x: 5, z: 2 }, { x: 2, z: 3 }, 10, 10)).toEqual([
      { gridX: 2, gridZ: 2, orientation: "horizontal", span: 1 },
      { gridX: 3, gridZ: 2, orientation: "horizontal", span: 1 },
      { gridX: 4, gridZ: 2, orientation: "horizontal", span: 1 },
    ]);
    expect(
      rasteriseWallLine({ x: 1, z: 1 }, { x: 2, z: 3 }, 10, 10).map((e) => [e.gridX, e.gridZ, e.orientation]),
    ).toEqual([
      [1, 1, "vertical"],
      [1, 2, "vertical"],
    ]);
  });

  it("counts an exact diagonal as horizontal and clamps into the grid", () => {
    expect(rasteriseWallLine({ x: -3, z: 14 }, { x: 2, z: 9 }, 10, 10).map((e) => [e.gridX, e.gridZ])).toEqual([
      [0, 10],
      [1, 10],
    ]);
    expect(rasteriseWallLine({ x: 4, z: 4 }, { x: 4, z: 4 }, 10, 10)).toEqual([]);
  });
});

describe("editor rules", () => {
  it("zooms in quarter steps between 0.05 and 2.5", () => {
    expect(editorZoom(1, 1)).toBe(1.25);
    expect(editorZoom(0.1, -1)).toBe(0.05);
    expect(editorZoom(2.4, 1)).toBe(2.5);
  });

  it.each([
    [{ code: "Equal", shiftKey: false, ctrlKey: false, metaKey: false }, 1],
    [{ code: "Minus", shiftKey: false, ctrlKey: false, metaKey: false }, -1],
    [{ code: "Equal", shiftKey: true, ctrlKey: false, metaKey: false }, 0],
    [{ code: "Minus", shiftKey: false, ctrlKey: true, metaKey: false }, 0],
    [{ code: "KeyA", shiftKey: false, ctrlKey: false, metaKey: false }, 0],
  ])("gives %o the step %s", (event, step) => {
    expect(editorZoomStep(event)).toBe(step);
  });

  it("keys segments by position and orientation", () => {
    expect(segmentEditorKey({ gridX: 3, gridZ: 4, orientation: "vertical" })).toBe("3:4:vertical");
  });

  it("keeps a segment anchor so that its span fits, and a free point inside the grid", () => {
    expect(clampSegmentAnchor({ x: 9, z: 12 }, { orientation: "horizontal", span: 2 }, 10, 10)).toEqual({
      x: 8,
      z: 10,
    });
    expect(clampSegmentAnchor({ x: -1, z: 9 }, { orientation: "vertical", span: 3 }, 10, 10)).toEqual({ x: 0, z: 7 });
    expect(clampFreePoint({ x: 11, z: -2 }, 10, 10)).toEqual({ x: 10, z: 0 });
  });
});

describe("wall paths in the editor", () => {
  const door = { gridX: 3, gridZ: 3, orientation: "horizontal" as const, span: 2 };
  it.each([
    [
      "(2,3)→(7,5)",
      { x: 2, z: 3 },
      { x: 7, z: 5 },
      [
        [2, 3],
        [3, 3],
        [4, 3],
        [5, 3],
        [6, 3],
      ],
      "horizontal",
    ],
    [
      "(2,3)→(4,9)",
      { x: 2, z: 3 },
      { x: 4, z: 9 },
      [
        [2, 3],
        [2, 4],
        [2, 5],
        [2, 6],
        [2, 7],
        [2, 8],
      ],
      "vertical",
    ],
    ["a click", { x: 2, z: 3 }, { x: 2, z: 3 }, [], "horizontal"],
  ])("%s gives its sections in path order", (_name, start, end, cells, orientation) => {
    const path = wallPath(start, end, 20, 20, [], []);
    expect(path.sections.map((s) => [s.gridX, s.gridZ])).toEqual(cells);
    expect(path.sections.every((s) => s.orientation === orientation)).toBe(true);
    expect(path.invalid.some(Boolean)).toBe(false);
  });

  it("marks the sections across a wide door, its second cell too", () => {
    const path = wallPath({ x: 1, z: 3 }, { x: 6, z: 3 }, 20, 20, [door], []);
    expect(path.invalid).toEqual([false, false, true, true, false]);
  });

  it("ignores a segment of the other orientation on the same edge", () => {
    const path = wallPath({ x: 3, z: 3 }, { x: 4, z: 3 }, 20, 20, [{ ...door, orientation: "vertical" }], []);
    expect(path.invalid).toEqual([false]);
  });

  it("marks sections cutting through an object but not those along its border", () => {
    const box = { gridX: 5, gridZ: 5, width: 2, depth: 2 };
    expect(wallPath({ x: 4, z: 6 }, { x: 8, z: 6 }, 20, 20, [], [box]).invalid).toEqual([false, true, true, false]);
    expect(wallPath({ x: 4, z: 5 }, { x: 8, z: 5 }, 20, 20, [], [box]).invalid).toEqual([false, false, false, false]);
    expect(wallPath({ x: 6, z: 4 }, { x: 6, z: 8 }, 20, 20, [], [box]).invalid).toEqual([false, true, true, false]);
  });
});

describe("wheel zoom and plan points", () => {
  it.each([
    [1, 100, 0.8607],
    [1, -100, 1.1618],
    [2.5, -100, 2.5],
    [0.05, 100, 0.05],
    [1, 0, 1],
  ])("zoom %s with deltaY %s gives %s", (zoom, deltaY, expected) => {
    expect(wheelZoom(zoom, deltaY)).toBeCloseTo(expected, 3);
  });

  it("keeps the plan point under the pointer when zooming", () => {
    // 100 px scrolled, pointer 50 px into the viewport: plan pixel 150 becomes 300 at double zoom.
    expect(anchoredEdge(-100, 50, 1, 2)).toBe(-250);
    // A plan 20 px into its view, pointer 120 px in: halving the zoom moves the edge to 70 px.
    expect(anchoredEdge(20, 120, 1, 0.5)).toBe(70);
  });

  it.each([
    // edge, view, plan → before, after, scroll
    [-250, 400, 1000, 0, 0, 250],
    [70, 400, 200, 70, 130, 0],
    [-150, 400, 300, 0, 250, 150],
    [0, 400, 400, 0, 0, 0],
  ])("places a plan edge at %s in a %s px view holding %s px", (edge, view, plan, before, after, scroll) => {
    expect(planPlacement(edge, view, plan)).toEqual({ before, after, scroll });
  });

  it("maps a pointer offset to grid coordinates, snapped and clamped", () => {
    const p = planPointAt(130, 50, 400, 200, 20, 10);
    expect(p).toEqual({ x: 6.5, z: 2.5 });
    expect(snapPoint({ x: 6.5, z: 2.4 }, 20, 10)).toEqual({ x: 7, z: 2 });
    expect(planPointAt(-30, 500, 400, 200, 20, 10)).toEqual({ x: 0, z: 10 });
  });

  it("draws the viewport's cells plus four on every side, within the grid", () => {
    expect(visibleCells(200, 0, 400, 300, 20, 200, 200)).toEqual({ minX: 6, minZ: 0, maxX: 34, maxZ: 19 });
    expect(visibleCells(3900, 3900, 400, 300, 20, 200, 200)).toEqual({ minX: 191, minZ: 191, maxX: 200, maxZ: 200 });
  });
});

describe("the fitted zoom", () => {
  it.each([
    // A 26 m square world in a 1000 × 700 viewport: limited by the height.
    [1000, 700, 26, 26, (700 / 520) * 0.95],
    [1000, 700, 200, 100, (1000 / 4000) * 0.95],
    [1000, 700, 2, 2, 2.5],
    [1000, 700, 200, 10000, 0.05],
    [0, 0, 26, 26, 1],
  ])("a %i × %i viewport and a %i × %i world give %f", (vw, vh, w, d, zoom) => {
    expect(fittedZoom(vw, vh, w, d, 20)).toBeCloseTo(zoom, 6);
  });
});
