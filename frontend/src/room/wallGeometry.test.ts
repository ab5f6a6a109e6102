import { describe, expect, it } from "vitest";
import { hexToLinear } from "./colors";
import { buildWallChunks, buildWalls, buildWindowPanes, doorFrameColor } from "./wallGeometry";
import { roomSegments } from "./geometry";
import { segment } from "./testWorlds";
import type { MergedGeometry } from "./wallGeometry";

/** Face colours of a geometry by normal: the first vertex colour of each face with that normal. */
function faceColour(geometry: MergedGeometry, normal: [number, number, number]): number[] {
  for (let v = 0; v < geometry.normals.length / 3; v += 4) {
    const n = [geometry.normals[v * 3], geometry.normals[v * 3 + 1], geometry.normals[v * 3 + 2]];
    if (n[0] === normal[0] && n[1] === normal[1] && n[2] === normal[2])
      return [...geometry.colors.slice(v * 3, v * 3 + 3)];
  }
  throw new Error("no such face");
}

const close = (a: number[], b: number[]) => a.forEach((v, i) => expect(v).toBeCloseTo(b[i] ?? Number.NaN, 5));

describe("merged walls", () => {
  it("groups walls by the 16-cell chunk of their start cell", () => {
    const chunks = buildWallChunks(
      [
        segment({ gridX: 0, gridZ: 0, orientation: "horizontal" }),
        segment({ gridX: 15, gridZ: 3, orientation: "vertical", span: 4 }),
        segment({ gridX: 16, gridZ: 0, orientation: "horizontal" }),
        segment({ gridX: 40, gridZ: 33, orientation: "vertical" }),
      ],
      64,
      64,
    );
    expect(chunks.map((c) => [c.key, c.indices.length / 36])).toEqual([
      ["0:0", 2],
      ["1:0", 1],
      ["2:2", 1],
    ]);
  });

  it("draws the inner walls as the chunks hold them and each side of the outer wall as one box", () => {
    const inner = [
      segment({ gridX: 3, gridZ: 3, orientation: "horizontal" }),
      segment({ gridX: 15, gridZ: 3, orientation: "vertical", span: 4, kind: "door" }),
      segment({ gridX: 40, gridZ: 33, orientation: "vertical", kind: "window" }),
    ];
    const colours = { north: "#110000", south: "#002200", west: "#000033", east: "#444444" };
    const segments = roomSegments("room", 64, 48, colours, inner);
    const drawn = buildWalls(segments, 64, 48);
    const innerChunks = buildWallChunks(inner, 64, 48);
    const innerPositions = innerChunks.flatMap((chunk) => [...chunk.positions]);
    expect([...drawn.positions.slice(0, innerPositions.length)]).toEqual(innerPositions);
    // The four sides after them, each as long as the cells it stands for, in its side's colour.
    const sides = buildWallChunks(
      segments.filter((s) => s.boundarySide),
      64,
      48,
    ).flatMap((chunk) => [...chunk.positions]);
    const extent = (positions: readonly number[], axis: number) => {
      const values = positions.filter((_, i) => i % 3 === axis);
      return [Math.min(...values), Math.max(...values)];
    };
    const outer = [...drawn.positions.slice(innerPositions.length)];
    expect(outer.length).toBe(4 * 72);
    for (const axis of [0, 1, 2]) expect(extent(outer, axis)).toEqual(extent(sides, axis));
    const north = drawn.colors.slice(innerPositions.length, innerPositions.length + 3);
    close([...north], hexToLinear(colours.north));
  });

  it("draws a wall span + 0.04 long, 5.4 high and 0.14 thick around its centre", () => {
    const [chunk] = buildWallChunks([segment({ gridX: 2, gridZ: 3, orientation: "vertical", span: 3 })], 10, 10);
    const xs = [];
    const ys = [];
    const zs = [];
    for (let i = 0; i < (chunk?.positions.length ?? 0); i += 3) {
      xs.push(chunk!.positions[i]!);
      ys.push(chunk!.positions[i + 1]!);
      zs.push(chunk!.positions[i + 2]!);
    }
    expect(Math.min(...xs)).toBeCloseTo(-3.07);
    expect(Math.max(...xs)).toBeCloseTo(-2.93);
    expect(Math.min(...ys)).toBeCloseTo(0);
    expect(Math.max(...ys)).toBeCloseTo(5.4);
    expect(Math.min(...zs)).toBeCloseTo(-2.02);
    expect(Math.max(...zs)).toBeCloseTo(1.02);
  });

  it.each([
    ["horizontal", [0, 0, 1], [0, 0, -1], [1, 0, 0]],
    ["vertical", [1, 0, 0], [-1, 0, 0], [0, 0, 1]],
  ] as const)("colours a %s wall: positive face, negative face, the rest", (orientation, positive, negative, other) => {
    const s = segment({
      gridX: 1,
      gridZ: 1,
      orientation,
      positiveColor: "#ff0000",
      negativeColor: "#0000ff",
      color: "#00ff00",
    });
    const [chunk] = buildWallChunks([s], 10, 10);
    close(faceColour(chunk!, [...positive]), hexToLinear("#ff0000"));
    close(faceColour(chunk!, [...negative]), hexToLinear("#0000ff"));
    close(faceColour(chunk!, [...other]), hexToLinear("#00ff00"));
    close(faceColour(chunk!, [0, 1, 0]), hexToLinear("#00ff00"));
  });

  it("names the segment of every triangle", () => {
    const a = segment({ id: "a", gridX: 0, gridZ: 0, orientation: "horizontal" });
    const d = segment({ id: "d", gridX: 2, gridZ: 0, orientation: "horizontal", kind: "door", span: 2 });
    const w = segment({ id: "w", gridX: 5, gridZ: 0, orientation: "horizontal", kind: "window" });
    const [chunk] = buildWallChunks([a, d, w], 10, 10);
    const triangles = chunk!.indices.length / 3;
    expect(chunk!.triangleSegmentIds).toHaveLength(triangles);
    // One wall box, a door's two posts, lintel and the wall above, a window's two wall pieces, two jambs and two rails.
    expect(chunk!.triangleSegmentIds.filter((id) => id === "a")).toHaveLength(12);
    expect(chunk!.triangleSegmentIds.filter((id) => id === "d")).toHaveLength(4 * 12);
    expect(chunk!.triangleSegmentIds.filter((id) => id === "w")).toHaveLength(6 * 12);
  });

  it("puts one pane in each window and none elsewhere", () => {
    const panes = buildWindowPanes(
      [
        segment({ gridX: 1, gridZ: 1, orientation: "vertical", kind: "window" }),
        segment({ gridX: 3, gridZ: 1, orientation: "vertical" }),
      ],
      10,
      10,
    );
    expect(panes.triangleSegmentIds).toHaveLength(12);
  });
});

describe("door frames", () => {
  it.each([
    [{ internetTargetUrl: "https://example.org/world", portalTargetRoomId: "room-2" }, "#0369a1"],
    [{ portalTargetRoomId: "room-2" }, "#6d28d9"],
    [{}, "#6e5238"],
  ])("%o gives %s", (targets, expected) => {
    expect(doorFrameColor(targets)).toBe(expected);
  });
});
