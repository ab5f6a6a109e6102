import { describe, expect, it } from "vitest";

import {
  isSpatialItem,
  overlayLayout,
  overlayStacking,
  spatialWheelDetail,
  surfaceCellOf,
  surfaceFootprint,
  surfacePlacementReason,
  surfacePreviewCaption,
  surfaceTransformFor,
  type SurfaceWorld,
  type ViewShape,
} from "./spatialSurfaces";
import {
  nearestFreeSurfaceCell,
  newSurfacePlace,
  SURFACE_HANDLE_HEIGHT,
  viewFacingSurface,
  wholeViewDistance,
} from "./surfacePlace";
import { INITIAL_PITCH } from "./walker";

const empty = (gridWidth = 20, gridDepth = 20): SurfaceWorld => ({
  gridWidth,
  gridDepth,
  boxes: [],
  containers: [],
  segments: [],
  surfaces: [],
});

describe("spatial items", () => {
  it.each([
    ["text", "spatial", "open", true],
    ["terminal", "spatial", "open", true],
    ["expanded_folder", "spatial", "open", false],
    ["text", "overlay", "open", false],
    ["pdf", "spatial", "minimized", false],
  ])("%s %s %s → %s", (itemKind, presentationMode, lifecycleStatus, spatial) => {
    expect(isSpatialItem({ itemKind, presentationMode, lifecycleStatus })).toBe(spatial);
  });
});

describe("surface transforms on the grid", () => {
  it("covers ceil(width) × 1 cells, turned 1 × ceil(width)", () => {
    expect(surfaceFootprint(4.9, 0)).toEqual({ x: 5, z: 1 });
    expect(surfaceFootprint(4.9, 3)).toEqual({ x: 1, z: 5 });
    expect(surfaceFootprint(2, 2)).toEqual({ x: 2, z: 1 });
  });

  it("stands at the footprint's centre, half its height up, as the core stores it", () => {
    // The core's own transform for cell (3, 4) in a 20 × 20 room.
    expect(surfaceTransformFor({ gridX: 3, gridZ: 4, turns: 0 }, 20, 20)).toEqual({
      x: 3 + 2.5 - 10,
      y: 1.775,
      z: 4 + 0.5 - 10,
      rotationX: 0,
      rotationY: 0,
      rotationZ: 0,
      width: 4.9,
      height: 3.55,
    });
    const turned = surfaceTransformFor({ gridX: 3, gridZ: 4, turns: 1 }, 20, 20);
    expect([turned.x, turned.z, turned.rotationY]).toEqual([3 + 0.5 - 10, 4 + 2.5 - 10, Math.PI / 2]);
  });

  it("reads back every cell and turn it wrote", () => {
    for (const turns of [0, 1, 2, 3])
      expect(surfaceCellOf(surfaceTransformFor({ gridX: 7, gridZ: 2, turns }, 20, 20), 20, 20)).toEqual({
        gridX: 7,
        gridZ: 2,
        turns,
      });
  });

  const base = surfaceTransformFor({ gridX: 7, gridZ: 2, turns: 0 }, 20, 20);
  it.each([
    ["a tilt about x", { rotationX: 0.01 }],
    ["a tilt about z", { rotationZ: -0.01 }],
    ["a part turn", { rotationY: 0.3 }],
    ["a fifth quarter turn", { rotationY: 2 * Math.PI }],
    ["off the grid", { x: base.x + 0.25 }],
    ["floating", { y: base.y + 0.5 }],
    ["a non-finite member", { z: Number.NaN }],
  ])("ignores %s", (_, change) => {
    expect(surfaceCellOf({ ...base, ...change }, 20, 20)).toBeNull();
  });
});

describe("surface placement", () => {
  const world: SurfaceWorld = {
    ...empty(),
    boxes: [{ id: "b", size: "normal", gridX: 10, gridY: 0, gridZ: 10, rotationQuarterTurns: 0 }] as never,
    segments: [{ gridX: 5, gridZ: 0, orientation: "vertical", span: 20 }],
    surfaces: [{ minX: 12, minZ: 2, maxX: 17, maxZ: 3 }],
  };
  it.each([
    [{ gridX: 16, gridZ: 0, turns: 0 }, "bounds"],
    [{ gridX: -1, gridZ: 0, turns: 0 }, "bounds"],
    [{ gridX: 8, gridZ: 10, turns: 0 }, "occupied"],
    [{ gridX: 14, gridZ: 2, turns: 0 }, "occupied"],
    [{ gridX: 3, gridZ: 6, turns: 0 }, "wall"],
    // Turned, the footprint runs along the wall and does not cross it.
    [{ gridX: 5, gridZ: 6, turns: 1 }, "none"],
    [{ gridX: 6, gridZ: 6, turns: 0 }, "none"],
  ])("%o → %s", (cell, reason) => {
    expect(surfacePlacementReason(cell, 4.9, world)).toBe(reason);
  });

  it("takes the nearest free cell, ties by the smaller |dz|, then gridZ, then gridX", () => {
    // Wanted (10, 10) overlaps the box at (10, 10); (11, 10) and (10, 9) are free at the same distance, and
    // (11, 10) wins by its |dz| of 0.
    const placed = nearestFreeSurfaceCell({ gridX: 10, gridZ: 10 }, 0, 4.9, world);
    expect(placed).not.toBeNull();
    expect(surfacePlacementReason(placed!, 4.9, world)).toBe("none");
    expect(placed).toEqual({ gridX: 11, gridZ: 10, turns: 0 });
  });

  it("finds no place in a room too narrow for a screen", () => {
    expect(nearestFreeSurfaceCell({ gridX: 0, gridZ: 0 }, 0, 4.9, empty(4, 4))).toBeNull();
  });
});

// Where a point of the room shows in a view of `shape` from the eye at `player` looking along `view`:
// normalised coordinates, −1..1 across the window when in sight.
function projected(
  point: { x: number; y: number; z: number },
  player: { x: number; z: number },
  view: { yaw: number; pitch: number },
  shape: ViewShape,
) {
  const dx = point.x - player.x;
  const dy = point.y - 1.65;
  const dz = point.z - player.z;
  const x1 = dx * Math.cos(view.yaw) - dz * Math.sin(view.yaw);
  const z1 = dx * Math.sin(view.yaw) + dz * Math.cos(view.yaw);
  const y2 = dy * Math.cos(view.pitch) + z1 * Math.sin(view.pitch);
  const z2 = -dy * Math.sin(view.pitch) + z1 * Math.cos(view.pitch);
  const half = Math.tan(((shape.fieldOfView / 2) * Math.PI) / 180);
  return { x: x1 / (-z2 * half * shape.aspect), y: y2 / (-z2 * half), depth: -z2 };
}

// The corners of a screen drawn at `t` (its handle's top for the upper ones) as seen from `player`.
function cornersSeen(
  t: { x: number; y: number; z: number; rotationY: number; width: number; height: number; scale: number },
  player: { x: number; z: number },
  view: { yaw: number; pitch: number },
  shape: ViewShape,
) {
  const along = { x: Math.cos(t.rotationY), z: -Math.sin(t.rotationY) };
  const half = { width: (t.width * t.scale) / 2, height: (t.height * t.scale) / 2 };
  return [-1, 1].flatMap((side) =>
    [t.y - half.height, t.y + half.height + SURFACE_HANDLE_HEIGHT * t.scale].map((y) =>
      projected({ x: t.x + along.x * side * half.width, y, z: t.z + along.z * side * half.width }, player, view, shape),
    ),
  );
}

// Opens a screen as the room does (placed, then the player turns onto where it is drawn) and answers
// what the player sees: the screen's corners and its handle's top in view, and how far it stands.
function opened(
  player: { x: number; z: number; yaw: number },
  world: SurfaceWorld,
  shape: ViewShape,
  size: { width: number; height: number } = { width: 4.9, height: 3.55 },
) {
  const place = newSurfacePlace({ ...player }, world, shape, size.width, size.height);
  if (!place) return null;
  const t = surfaceTransformFor(place.cell, world.gridWidth, world.gridDepth, size.width, size.height);
  const drawn = place.drawn;
  const view = viewFacingSurface(player, drawn);
  const corners = cornersSeen(drawn, player, view, shape);
  return {
    cell: place.cell,
    t,
    drawn,
    view,
    corners,
    inView: corners.every((c) => c.depth > 0 && Math.abs(c.x) <= 1 && Math.abs(c.y) <= 1),
    // Square on: both ends of the screen stand equally far along the view.
    square: Math.abs(corners[0]!.depth - corners[2]!.depth) < 1e-9,
    distance: Math.hypot(drawn.x - player.x, drawn.z - player.z),
  };
}

const box = (gridX: number, gridZ: number) => ({
  id: `b${gridX}-${gridZ}`,
  size: "normal",
  gridX,
  gridY: 0,
  gridZ,
  rotationQuarterTurns: 0,
});

const WIDE: ViewShape = { fieldOfView: 72, aspect: 1.6 };

describe("where a new screen opens", () => {
  it("stands square before the player, turned to face them, as near as shows it whole", () => {
    // Facing -z from the room's centre: the footprint's row 4.5 m ahead is the first that shows it whole.
    const ahead = newSurfacePlace({ x: 0, z: 0, yaw: 0 }, empty(), WIDE)!;
    expect(ahead.cell).toEqual({ gridX: 8, gridZ: 5, turns: 0 });
    // Drawn where it stands, at its own size.
    expect(ahead.drawn).toEqual({ ...surfaceTransformFor(ahead.cell, 20, 20), scale: 1 });
    // Turned a quarter to the left and a little more (facing about -x), the screen turns with the player.
    expect(newSurfacePlace({ x: 0, z: 0, yaw: Math.PI / 2 + 0.2 }, empty(), WIDE)!.cell).toEqual({
      gridX: 5,
      gridZ: 8,
      turns: 1,
    });
  });

  const blockedAhead: SurfaceWorld = {
    ...empty(),
    // Two rows of boxes across the place ahead and the row behind it.
    boxes: [5, 6].flatMap((gridZ) => [6, 7, 8, 9, 10, 11, 12, 13, 14].map((gridX) => box(gridX, gridZ))) as never,
  };
  // The place ahead taken by one box a little to the right (as a file box added there does).
  const oneBoxAhead: SurfaceWorld = { ...empty(30, 30), boxes: [box(15, 12)] as never };

  it.each([
    ["an empty room, a wide window", empty(), { x: 0, z: 0, yaw: 0 }, WIDE],
    ["an empty room, a square window", empty(), { x: 0, z: 0, yaw: 0 }, { fieldOfView: 72, aspect: 1 }],
    ["a narrow field of view", empty(30, 30), { x: 0, z: 0, yaw: 0 }, { fieldOfView: 40, aspect: 1.6 }],
    ["the widest field of view", empty(), { x: 0, z: 0, yaw: 0 }, { fieldOfView: 90, aspect: 2 }],
    ["looking between two quarter turns", empty(), { x: 0, z: 0, yaw: 0.7 }, WIDE],
    ["a box where the screen would stand", oneBoxAhead, { x: 0, z: 0.5, yaw: 0 }, WIDE],
  ])("%s: wholly in view, square on, on free cells and at a readable distance", (_name, world, player, shape) => {
    const screen = opened(player, world, shape)!;
    expect(screen).not.toBeNull();
    expect(surfacePlacementReason(screen.cell, 4.9, world)).toBe("none");
    expect(screen.inView).toBe(true);
    expect(screen.square).toBe(true);
    // No farther than the nearest distance that shows it whole, and a few metres more.
    const half = ((shape.fieldOfView / 2) * Math.PI) / 180;
    expect(screen.distance).toBeLessThan(
      Math.max(2.2 / Math.tan(half - 0.14), 2.45 / Math.tan(half) / shape.aspect) + 5,
    );
  });

  it("never stands behind a box from the player, where the box's lid and label would hide it", () => {
    // A box straight ahead whose front stands 4.5 m off: the row before it is too near to show the screen
    // whole, and the rows behind the box are hidden by it.
    const world: SurfaceWorld = { ...empty(), boxes: [box(10, 5)] as never };
    const screen = opened({ x: 0.5, z: 0.5, yaw: 0 }, world, WIDE)!;
    expect(screen.inView).toBe(true);
    // The line to its middle keeps clear of the box (its middle at 0.5, -4.5) by the box's half and more.
    const { x, z } = screen.t;
    const share = Math.max(
      0,
      Math.min(1, ((0.5 - 0.5) * (x - 0.5) + (-4.5 - 0.5) * (z - 0.5)) / ((x - 0.5) ** 2 + (z - 0.5) ** 2)),
    );
    const gap = Math.hypot(0.5 + share * (x - 0.5) - 0.5, 0.5 + share * (z - 0.5) + 4.5);
    expect(gap).toBeGreaterThan(1);
  });

  it("stands before a row of boxes across the whole view, not hidden behind them", () => {
    const screen = opened({ x: 0, z: 0, yaw: 0 }, blockedAhead, WIDE)!;
    expect(surfacePlacementReason(screen.cell, 4.9, blockedAhead)).toBe("none");
    // The boxes' rows run from z = -5 to -3.
    expect(screen.t.z).toBeGreaterThan(-3);
    expect(screen.square).toBe(true);
  });

  it("keeps a larger field of view's screen nearer than a narrow one's", () => {
    const wide = opened({ x: 0, z: 0, yaw: 0 }, empty(40, 40), { fieldOfView: 90, aspect: 1.6 })!;
    const narrow = opened({ x: 0, z: 0, yaw: 0 }, empty(40, 40), { fieldOfView: 30, aspect: 1.6 })!;
    expect(wide.distance).toBeLessThan(narrow.distance);
  });
});

describe("a screen opened where the floor ahead is shorter than its reading distance", () => {
  // A wall across the room on the line z = -4, and whatever else stands before it.
  const wallAt = (extra: Partial<SurfaceWorld> = {}, kind = "wall"): SurfaceWorld => ({
    ...empty(),
    segments: [{ gridX: 0, gridZ: 6, orientation: "horizontal", span: 20, kind }] as never,
    ...extra,
  });
  // The row of boxes against that wall, before the player.
  const boxesAgainst = { boxes: [7, 8, 9, 10, 11, 12].map((gridX) => box(gridX, 6)) as never };
  const TALL: ViewShape = { fieldOfView: 72, aspect: 1 };
  it.each([
    // name, world, metres from the player to the wall's line, the pitch the player looked at, view, screen size, what is ahead
    ["2.2 m before a wall, looking steeply down", wallAt(), 2.2, -1.2, WIDE, undefined, 2.2],
    ["2.2 m before a wall, looking steeply up", wallAt(), 2.2, 1.1, WIDE, undefined, 2.2],
    ["a metre before a wall", wallAt(), 1, INITIAL_PITCH, WIDE, undefined, 1],
    ["half a metre before a wall", wallAt(), 0.5, INITIAL_PITCH, WIDE, undefined, 0.5],
    ["3 m before a wall, a narrow field of view", wallAt(), 3, 0, { fieldOfView: 40, aspect: 1.6 }, undefined, 3],
    ["2.2 m before a wall, a square window, a small screen", wallAt(), 2.2, 0.5, TALL, { width: 2, height: 1.5 }, 2.2],
    ["1.5 m before a closed door", wallAt({}, "door"), 1.5, -0.6, WIDE, undefined, 1.5],
    ["1.5 m before a window", wallAt({}, "window"), 1.5, 0, WIDE, undefined, 1.5],
    // The boxes fill the row before the wall: their front stands 1.2 m off.
    ["2.2 m before a wall with boxes against it", wallAt(boxesAgainst), 2.2, -1.2, WIDE, undefined, 1.2],
  ])(
    "%s: drawn nearer, smaller, wholly in view as at its reading distance",
    (_name, world, gap, pitch, shape, size, free) => {
      const width = size?.width ?? 4.9;
      const height = size?.height ?? 3.55;
      // Facing the wall (-z), a little off the grid's lines.
      const player = { x: 0.3, z: -4 + gap, yaw: 0, pitch };
      const screen = opened(player, world, shape, size)!;
      expect(screen).not.toBeNull();
      const reading = wholeViewDistance(shape, width, height);
      const depth = player.z - screen.drawn.z;
      // Straight ahead, between the player and what stands there, clear of the camera's near plane (0.06 m)
      // and never in or behind the wall.
      expect(screen.drawn.x).toBeCloseTo(player.x, 9);
      expect(depth).toBeGreaterThanOrEqual(0.25 - 1e-9);
      expect(depth).toBeLessThan(free);
      expect(screen.drawn.z).toBeGreaterThan(-4 + 0.07);
      // As far off as the floor leaves room for (its reading distance at the most), and shrunk in
      // proportion to that.
      expect(depth).toBeGreaterThan(Math.min(free, reading) - 0.25);
      expect(screen.drawn.scale).toBeCloseTo(depth / reading, 9);
      // Upright, square on and facing the player, wholly in the view levelled onto it, whatever the pitch was.
      expect([screen.drawn.rotationX, screen.drawn.rotationY, screen.drawn.rotationZ]).toEqual([0, 0, 0]);
      expect(screen.view.pitch).toBe(INITIAL_PITCH);
      expect(screen.square).toBe(true);
      expect(screen.inView).toBe(true);
      // It fills the very part of the view that the screen at its reading distance would.
      const full = { ...screen.drawn, x: player.x, y: height / 2, z: player.z - reading, scale: 1 };
      cornersSeen(full, player, screen.view, shape).forEach((corner, i) => {
        expect(screen.corners[i]!.x).toBeCloseTo(corner.x, 9);
        expect(screen.corners[i]!.y).toBeCloseTo(corner.y, 9);
      });
      // The core keeps it on free cells on the player's side of the wall.
      expect(surfacePlacementReason(screen.cell, width, world)).toBe("none");
      expect(screen.t.z).toBeGreaterThan(-4);
    },
  );

  it("turns with the player: facing +x before a wall along x = 6", () => {
    const world: SurfaceWorld = {
      ...empty(),
      segments: [{ gridX: 16, gridZ: 0, orientation: "vertical", span: 20 }] as never,
    };
    const screen = opened({ x: 4.2, z: 0.4, yaw: -Math.PI / 2 - 0.3 }, world, WIDE)!;
    expect(screen.cell.turns).toBe(3);
    expect(screen.drawn.x).toBeGreaterThan(4.2);
    expect(screen.drawn.x).toBeLessThan(6 - 0.07);
    expect(screen.drawn.scale).toBeLessThan(1);
    expect(screen.inView).toBe(true);
    expect(screen.square).toBe(true);
  });

  it("is drawn where it stands when the floor ahead is long enough", () => {
    const screen = opened({ x: 0, z: 2, yaw: 0 }, wallAt(), WIDE)!;
    expect(screen.drawn.scale).toBe(1);
    expect(screen.drawn).toMatchObject(surfaceTransformFor(screen.cell, 20, 20));
  });
});

describe("the view that faces a new screen", () => {
  const screenAt = (x: number, z: number, turns: number) => ({
    ...surfaceTransformFor({ gridX: 0, gridZ: 0, turns }, 20, 20),
    x,
    z,
  });
  it.each([
    ["straight ahead", { x: 0, z: 0, yaw: 0 }, screenAt(0, -4.5, 0), 0],
    [
      "a quarter to the left, turned the short way round",
      { x: 2, z: 1, yaw: 6.2 },
      screenAt(-2.5, 1, 1),
      2.5 * Math.PI,
    ],
    ["behind the player: towards its centre", { x: 0, z: 0, yaw: 0 }, screenAt(0, 4, 0), Math.PI],
  ])("%s, at the walker's resting pitch", (_name, player, screen, yaw) => {
    const view = viewFacingSurface(player, screen);
    expect(Math.cos(view.yaw - yaw)).toBeCloseTo(1, 9);
    expect(Math.abs(view.yaw - player.yaw)).toBeLessThanOrEqual(Math.PI);
    expect(view.pitch).toBe(INITIAL_PITCH);
  });
});

describe("overlays on a surface", () => {
  it.each([
    [4.9, 3.55, { pixelWidth: 882, pixelHeight: 639, pdfPageWidth: 834 }],
    [2, 1, { pixelWidth: 720, pixelHeight: 360, pdfPageWidth: 680 }],
    [20, 5, { pixelWidth: 2048, pixelHeight: 512, pdfPageWidth: 1360 }],
  ])("%s × %s m", (width, height, expected) => {
    const layout = overlayLayout(width, height);
    expect(layout).toMatchObject(expected);
    expect(layout.scale * layout.pixelWidth).toBeCloseTo(width, 9);
  });

  it("stacks the nearest at 70 down to the farthest at 30", () => {
    expect(overlayStacking(0)).toEqual([]);
    expect(overlayStacking(1)).toEqual([70]);
    expect(overlayStacking(3)).toEqual([70, 50, 30]);
  });

  it("captions the preview with its state and footprint", () => {
    const t = (key: string) => ({ "workspaceSession.validPlacement": "Valid screen position" })[key] ?? key;
    expect(surfacePreviewCaption(true, 4.9, 1, t)).toBe("Valid screen position · 1 × 5");
    expect(surfacePreviewCaption(false, 4.9, 0, t)).toBe("workspaceSession.blockedPlacement · 5 × 1");
  });
});

describe("forwarded wheel events", () => {
  it.each([
    [{ targetId: "document:wall:p", deltaY: 120, ctrlKey: false }, true],
    [{ targetId: "document:loose:i", deltaY: -3.5, ctrlKey: true }, true],
    [{ targetId: "", deltaY: 1, ctrlKey: false }, false],
    [{ targetId: 7, deltaY: 1, ctrlKey: false }, false],
    [{ targetId: "x", deltaY: Number.POSITIVE_INFINITY, ctrlKey: false }, false],
    [{ targetId: "x", deltaY: "1", ctrlKey: false }, false],
    [{ targetId: "x", deltaY: 1, ctrlKey: "yes" }, false],
    [{ targetId: "x", deltaY: 1 }, false],
    [null, false],
    ["document:wall:p", false],
  ])("%o accepted: %s", (detail, accepted) => {
    expect(spatialWheelDetail(detail) !== null).toBe(accepted);
  });
});
