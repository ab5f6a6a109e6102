import { describe, expect, it } from "vitest";

import { posterCellRect, posterLayout, type PosterOnWall } from "./posterLayout";
import type { PlanSegment } from "./types";

const wall = (id: string, gridX: number, gridZ: number, more: Partial<PlanSegment> = {}): PlanSegment =>
  ({
    id,
    gridX,
    gridZ,
    orientation: "horizontal",
    kind: "wall",
    span: 1,
    color: "#fff",
    positiveColor: "#fff",
    negativeColor: "#fff",
    ...more,
  }) as PlanSegment;
const segments = new Map(
  [
    wall("a", 4, 10),
    wall("b", 5, 10),
    wall("c", 6, 10),
    wall("far", 9, 10),
    wall("door", 7, 10, { kind: "door" }),
    wall("v", 3, 2, { orientation: "vertical" }),
    wall("north", 2, 0, { boundarySide: "north" } as Partial<PlanSegment>),
  ].map((s) => [s.id, s]),
);
const poster = (ids: string[], more: Partial<PosterOnWall> = {}): PosterOnWall => ({
  id: "p",
  segmentId: ids[0]!,
  coveredSegmentIds: ids,
  side: "positive",
  heightMeters: 2.2,
  verticalCenterMeters: 2.7,
  ...more,
});

const rounded = (layout: ReturnType<typeof posterLayout>) =>
  layout && Object.fromEntries(Object.entries(layout).map(([k, v]) => [k, Math.round(v * 1e6) / 1e6]));

describe("a poster's place on the wall", () => {
  it("a three-cell poster is centred on its cells, in front of the wall on its side", () => {
    expect(rounded(posterLayout(poster(["c", "a", "b"]), segments, 20, 20))).toEqual({
      x: -4.5,
      y: 2.7,
      z: 0.088,
      width: 2.82,
      height: 2.2,
      rotationY: 0,
    });
    expect(rounded(posterLayout(poster(["a"], { side: "negative" }), segments, 20, 20))).toMatchObject({
      z: -0.088,
      width: 0.82,
      rotationY: 3.141593,
    });
    expect(rounded(posterLayout(poster(["v"]), segments, 20, 20))).toMatchObject({
      x: -6.912,
      z: -7.5,
      rotationY: 1.570796,
    });
  });

  it.each([
    ["cells with a gap", ["a", "far"]],
    ["a repeated cell", ["a", "a"]],
    ["a door", ["c", "door"]],
    ["an unknown segment", ["zz"]],
    ["two orientations", ["a", "v"]],
  ])("is not drawn across %s", (_name, ids) => {
    expect(posterLayout(poster(ids), segments, 20, 20)).toBeNull();
  });

  it("hangs only inside a boundary wall, with its height and centre clamped", () => {
    expect(posterLayout(poster(["north"], { side: "negative" }), segments, 20, 20)).toBeNull();
    expect(
      posterLayout(poster(["north"], { heightMeters: 9, verticalCenterMeters: 0 }), segments, 20, 20),
    ).toMatchObject({ height: 5, y: 2.7 });
    expect(
      rounded(posterLayout(poster(["north"], { heightMeters: 0.1, verticalCenterMeters: 0 }), segments, 20, 20)),
    ).toMatchObject({ height: 0.8, y: 0.6 });
  });
});

describe("the cells a poster borders, for culling", () => {
  it("spans the covered segments half a cell to either side of their line", () => {
    expect(posterCellRect({ segmentId: "a", coveredSegmentIds: ["a", "b", "c"] }, segments)).toEqual({
      minX: 4,
      maxX: 7,
      minZ: 9.5,
      maxZ: 10.5,
    });
    expect(posterCellRect({ segmentId: "v", coveredSegmentIds: [] }, segments)).toEqual({
      minX: 2.5,
      maxX: 3.5,
      minZ: 2,
      maxZ: 3,
    });
    expect(posterCellRect({ segmentId: "a", coveredSegmentIds: ["a", "gone"] }, segments)).toBeNull();
  });
});
