import { describe, expect, it } from "vitest";

import {
  isSpatialItem,
  nearestFreeSurfaceCell,
  newSurfaceCell,
  overlayLayout,
  overlayStacking,
  spatialWheelDetail,
  surfaceCellOf,
  surfaceFootprint,
  surfacePlacementReason,
  surfacePreviewCaption,
  surfaceTransformFor,
  viewFacingSurface,
  type SurfaceWorld,
} from "./spatialSurfaces";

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

  it("puts a new screen 3.5 m ahead of the player, turned to face them", () => {
    // Facing -z from the room's centre: the screen's footprint centres 3.5 m ahead.
    expect(newSurfaceCell({ x: 0, z: 0, yaw: 0 }, empty())).toEqual({ gridX: 8, gridZ: 6, turns: 0 });
    // Turned a quarter to the left (facing -x), the screen turns with the player.
    expect(newSurfaceCell({ x: 0, z: 0, yaw: Math.PI / 2 + 0.2 }, empty())).toEqual({ gridX: 6, gridZ: 8, turns: 1 });
  });

  it("puts a new screen farther along the view when the free place nearest is too close to see it whole", () => {
    // Two rows of boxes across the place 3.5 m ahead and the row behind it: the nearest free row would be
    // 2.5 m away, too close.
    const blocked: SurfaceWorld = {
      ...empty(),
      boxes: [5, 6].flatMap((gridZ) =>
        [6, 7, 8, 9, 10, 11, 12, 13, 14].map((gridX) => ({
          id: `b${gridX}-${gridZ}`,
          size: "normal",
          gridX,
          gridY: 0,
          gridZ,
          rotationQuarterTurns: 0,
        })),
      ) as never,
    };
    const cell = newSurfaceCell({ x: 0, z: 0, yaw: 0 }, blocked)!;
    const t = surfaceTransformFor(cell, 20, 20);
    expect(surfacePlacementReason(cell, 4.9, blocked)).toBe("none");
    expect(-t.z).toBeGreaterThanOrEqual(3);
    expect(Math.abs(t.x)).toBeLessThan(1.5);
  });
});

describe("the view that faces a new screen", () => {
  it.each([
    ["straight ahead, above the eye", { x: 0, z: 0 }, { x: 0, y: 1.775, z: -3.5 }, 0, Math.atan2(0.125, 3.5)],
    ["to the player's left", { x: 2, z: 1 }, { x: -1.5, y: 1.65, z: 1 }, Math.PI / 2, 0],
    ["behind the player", { x: 0, z: 0 }, { x: 0, y: 1.65, z: 4 }, Math.PI, 0],
  ])("%s", (_name, player, screen, yaw, pitch) => {
    const view = viewFacingSurface(player, screen, 1.65);
    expect(Math.cos(view.yaw - yaw)).toBeCloseTo(1, 9);
    expect(view.pitch).toBeCloseTo(pitch, 9);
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
