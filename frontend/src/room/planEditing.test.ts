import { describe, expect, it } from "vitest";
import {
  clampFreePoint,
  clampSegmentAnchor,
  editorZoom,
  editorZoomStep,
  rasteriseWallLine,
  segmentEditorKey,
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
