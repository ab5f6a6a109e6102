import { describe, expect, it } from "vitest";
import {
  boxDropTarget,
  boxPlacementReason,
  carriedContents,
  clampBoxPosition,
  containerDropTarget,
  containerOf,
  containerPlacementReason,
  defaultPlacement,
  freePlaceBeside,
  isLooseBox,
  lightDropTarget,
  supportsOthers,
  type PlacementWorld,
} from "./placement";
import { segment } from "./testWorlds";
import type { BoxSize, RoomBox, StorageContainer } from "./types";

const box = (id: string, size: BoxSize, gridX: number, gridY: number, gridZ: number, turns = 0): RoomBox => ({
  id,
  name: id,
  color: "#336699",
  size,
  gridX,
  gridY,
  gridZ,
  rotationQuarterTurns: turns,
});

const cabinet = (id: string, gridX: number, gridZ: number, turns = 0): StorageContainer => ({
  id,
  kind: "cabinet",
  gridX,
  gridZ,
  rotationQuarterTurns: turns,
});

const world = (partial: Partial<PlacementWorld> = {}): PlacementWorld => ({
  gridWidth: 20,
  gridDepth: 20,
  boxes: [],
  containers: [],
  segments: [],
  ...partial,
});

const at = (gridX: number, gridY: number, gridZ: number, rotationQuarterTurns = 0) => ({
  gridX,
  gridY,
  gridZ,
  rotationQuarterTurns,
});

describe("box placement", () => {
  const wideBase = box("base", "wide", 5, 0, 5);
  const normalBase = box("base", "normal", 5, 0, 5);
  const shelf = cabinet("c", 10, 10);
  it.each<[string, Pick<RoomBox, "id" | "size">, ReturnType<typeof at>, PlacementWorld, string]>([
    ["a free floor cell", { id: "m", size: "normal" }, at(3, 0, 3), world(), "none"],
    ["outside the grid", { id: "m", size: "wide" }, at(19, 0, 3), world(), "bounds"],
    ["a negative level", { id: "m", size: "normal" }, at(3, -1, 3), world(), "bounds"],
    [
      "a high box on level 4",
      { id: "m", size: "high" },
      at(5, 4, 5),
      world({ boxes: [box("b", "normal", 5, 0, 5)] }),
      "height",
    ],
    ["another box's cell", { id: "m", size: "normal" }, at(6, 0, 5), world({ boxes: [wideBase] }), "occupied"],
    ["its own old place", { id: "base", size: "wide" }, at(5, 0, 5), world({ boxes: [wideBase] }), "none"],
    ["a normal box on a wide one", { id: "m", size: "normal" }, at(6, 1, 5), world({ boxes: [wideBase] }), "none"],
    ["a wide box on one normal", { id: "m", size: "wide" }, at(5, 1, 5), world({ boxes: [normalBase] }), "unsupported"],
    ["floating in the air", { id: "m", size: "normal" }, at(2, 2, 2), world(), "unsupported"],
    [
      "a wall along the footprint's edge",
      { id: "m", size: "wide" },
      at(5, 0, 5),
      world({ segments: [segment({ gridX: 5, gridZ: 5, orientation: "horizontal", span: 2 })] }),
      "none",
    ],
    [
      "a wall through the footprint",
      { id: "m", size: "wide" },
      at(5, 0, 5),
      world({ segments: [segment({ gridX: 6, gridZ: 5, orientation: "vertical" })] }),
      "wall",
    ],
    ["a wide box in a cabinet", { id: "m", size: "wide" }, at(10, 0, 10), world({ containers: [shelf] }), "cabinet"],
    ["a normal box on shelf 3", { id: "m", size: "normal" }, at(12, 3, 10), world({ containers: [shelf] }), "none"],
    ["a box half over a cabinet", { id: "m", size: "wide" }, at(13, 0, 10), world({ containers: [shelf] }), "cabinet"],
  ])("%s", (_name, moving, position, w, reason) => {
    expect(boxPlacementReason(moving, position, w)).toBe(reason);
  });

  it("clamps into the room and turns non-finite coordinates into 0", () => {
    expect(clampBoxPosition("wide", 5, Number.NaN, 9, Infinity, 10, 10)).toEqual(at(0, 4, 0, 1));
    expect(clampBoxPosition("large", 0, 42.4, 1.6, 3.2, 10, 10)).toEqual(at(8, 2, 3));
  });
});

describe("support, containers and loose boxes", () => {
  const base = box("base", "normal", 2, 0, 2);
  const top = box("top", "normal", 2, 1, 2);
  const shelf = cabinet("c", 10, 10);
  const inCabinet = box("in", "normal", 11, 0, 10);
  const onShelf = box("above", "normal", 11, 1, 10);

  it("a box that carries another is neither draggable nor loose", () => {
    const boxes = [base, top];
    expect(supportsOthers(base, boxes, [])).toBe(true);
    expect(isLooseBox(base, boxes, [])).toBe(false);
    expect(isLooseBox(top, boxes, [])).toBe(false);
  });

  it("boxes on cabinet shelves belong to the cabinet and hold nothing up", () => {
    const boxes = [inCabinet, onShelf];
    expect(containerOf(inCabinet, [shelf])?.id).toBe("c");
    expect(supportsOthers(inCabinet, boxes, [shelf])).toBe(false);
    expect(isLooseBox(inCabinet, boxes, [shelf])).toBe(false);
  });
});

describe("containers", () => {
  it("turning a cabinet by a quarter turn moves its boxes into the turned row, each turned by one", () => {
    const shelf = cabinet("c", 4, 6);
    const boxes = [box("a", "normal", 4, 0, 6), box("b", "normal", 5, 2, 6), box("c3", "normal", 7, 3, 6)];
    const moved = carriedContents(shelf, { gridX: 4, gridZ: 6, rotationQuarterTurns: 1 }, boxes);
    expect(moved.map((b) => [b.id, b.gridX, b.gridY, b.gridZ, b.rotationQuarterTurns])).toEqual([
      ["a", 4, 0, 6, 1],
      ["b", 4, 2, 7, 1],
      ["c3", 4, 3, 9, 1],
    ]);
    const w = world({ boxes, containers: [shelf] });
    expect(containerPlacementReason(shelf, { gridX: 4, gridZ: 6, rotationQuarterTurns: 1 }, w, true)).toBe("none");
  });

  it.each([
    ["free floor", { gridX: 2, gridZ: 2, rotationQuarterTurns: 0 }, "none"],
    ["beyond the grid", { gridX: 17, gridZ: 2, rotationQuarterTurns: 0 }, "bounds"],
    ["over a loose box", { gridX: 0, gridZ: 0, rotationQuarterTurns: 0 }, "occupied"],
    ["over another cabinet", { gridX: 8, gridZ: 15, rotationQuarterTurns: 0 }, "cabinet"],
    ["across a wall", { gridX: 2, gridZ: 12, rotationQuarterTurns: 1 }, "wall"],
  ])("a new cabinet on %s", (_name, target, reason) => {
    const w = world({
      boxes: [box("loose", "normal", 1, 0, 0)],
      containers: [cabinet("other", 10, 15)],
      segments: [segment({ gridX: 1, gridZ: 14, orientation: "horizontal", span: 3 })],
    });
    expect(containerPlacementReason(cabinet("new", 0, 0), target, w, false)).toBe(reason);
  });

  it("a free place beside a container is tried two cells away first, nearest the reference", () => {
    const shelf = cabinet("c", 8, 8);
    const inside = box("in", "normal", 9, 0, 8);
    expect(freePlaceBeside(shelf, inside, world({ boxes: [inside], containers: [shelf] }))).toEqual(at(5, 0, 8));
    const crowded = world({ gridWidth: 12, gridDepth: 12, boxes: [inside], containers: [shelf] });
    const blocked = [box("w", "normal", 5, 0, 8), box("n", "normal", 9, 0, 5), box("s", "normal", 9, 0, 11)];
    expect(freePlaceBeside(shelf, inside, { ...crowded, boxes: [inside, ...blocked] })).toEqual(at(6, 0, 8));
  });
});

describe("the drop target under a ray", () => {
  const eye = { x: 0, y: 1.65, z: 5 };
  it("takes the nearest floor cell ahead", () => {
    const preview = boxDropTarget(
      { id: "m", size: "normal" },
      0,
      { origin: eye, direction: { x: 0, y: -0.5, z: -1 } },
      world(),
    );
    expect(preview).toMatchObject({ gridX: 10, gridY: 0, gridZ: 11, valid: true, reason: "none" });
  });

  it("lands on the top of a box in front", () => {
    const under = box("under", "normal", 10, 0, 13);
    const preview = boxDropTarget(
      { id: "m", size: "normal" },
      0,
      { origin: eye, direction: { x: 0, y: -0.5, z: -1 } },
      world({ boxes: [under] }),
    );
    expect(preview).toMatchObject({ gridX: 10, gridY: 1, gridZ: 13, valid: true });
  });

  it("aimed at a wall with no floor before it, stands blocked 0.45 m before the wall", () => {
    const preview = boxDropTarget(
      { id: "m", size: "normal" },
      0,
      { origin: eye, direction: { x: 0, y: 0.05, z: -1 } },
      world(),
      3,
    );
    expect(preview).toMatchObject({ gridX: 10, gridY: 0, gridZ: 12, valid: false, reason: "wall" });
  });

  it("shows nothing with neither a surface nor a blocker", () => {
    expect(
      boxDropTarget({ id: "m", size: "normal" }, 0, { origin: eye, direction: { x: 0, y: 1, z: -1 } }, world()),
    ).toBeNull();
  });

  it("a new item goes 4 m ahead on the floor when the ray meets nothing", () => {
    expect(defaultPlacement({ origin: eye, direction: { x: 0, y: 1, z: -1 } }, world())).toEqual({
      gridX: 10,
      gridY: 0,
      gridZ: 11,
    });
  });
});

describe("dragging a ceiling light", () => {
  const lights = [
    { id: "a", gridX: 10, gridZ: 10 },
    { id: "b", gridX: 12, gridZ: 10 },
  ];
  // From eye height 1.65 m the ray climbs 3.75 m to the 5.4 m ceiling.
  const up = (dx: number, dz: number) => ({ origin: { x: 0, y: 1.65, z: 0 }, direction: { x: dx, y: 3.75, z: dz } });
  it.each([
    ["straight up, onto its own point", up(0, 0), { gridX: 10, gridZ: 10, valid: true }],
    ["onto a free point", up(1, -3), { gridX: 11, gridZ: 7, valid: true }],
    ["onto another light", up(2, 0), { gridX: 12, gridZ: 10, valid: false }],
    ["beyond the grid, kept at its edge", up(400, 0), { gridX: 20, gridZ: 10, valid: true }],
  ])("%s", (_name, ray, expected) => {
    expect(lightDropTarget("a", ray, lights, 20, 20)).toMatchObject(expected);
  });
  it("gives nothing for a ray that does not point up", () => {
    expect(
      lightDropTarget("a", { origin: { x: 0, y: 1.65, z: 0 }, direction: { x: 0, y: -1, z: 1 } }, lights, 20, 20),
    ).toBeNull();
  });
});

describe("dragging a container", () => {
  // From eye height 1.65 m, looking down at 45° along −z, the floor point is 1.65 m ahead.
  const ahead = { origin: { x: 0.5, y: 1.65, z: 5 }, direction: { x: 0, y: -1, z: -1 } };
  it("follows the floor point, centred and snapped, and carries its boxes", () => {
    const c = cabinet("c", 2, 2);
    const target = containerDropTarget(
      c,
      0,
      ahead,
      Infinity,
      world({ containers: [c], boxes: [box("n", "normal", 3, 1, 2)] }),
    );
    // Floor point (0.5, 3.35) → cell (10.5, 13.35); a 4 × 1 cabinet centred there starts at (9, 13).
    expect(target).toMatchObject({ gridX: 9, gridZ: 13, valid: true, reason: "none" });
  });
  it("stands 0.45 m before a wall nearer than the floor point, blocked", () => {
    const c = cabinet("c", 2, 2);
    const target = containerDropTarget(c, 0, ahead, 1, world({ containers: [c] }));
    expect(target).toMatchObject({ valid: false, reason: "wall" });
  });
  it("keeps a turned cabinet inside the room at the edge", () => {
    const c = cabinet("c", 2, 2);
    const inside = box("n", "normal", 5, 0, 2);
    const nearEdge = { origin: { x: 9.5, y: 1.65, z: 0 }, direction: { x: 0, y: -1, z: -0.01 } };
    const turned = containerDropTarget(c, 1, nearEdge, Infinity, world({ containers: [c], boxes: [inside] }));
    expect(turned).not.toBeNull();
    expect(turned!.gridX).toBe(19);
    expect(turned!.rotationQuarterTurns).toBe(1);
  });
});
