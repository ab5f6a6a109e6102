import { describe, expect, it } from "vitest";
import {
  chunkWindow,
  containerCullCandidate,
  cullObjects,
  posterCullCandidate,
  rankShadowLights,
  refreshedCullingPoint,
  type CullCandidate,
} from "./culling";

describe("chunk window", () => {
  // A 64 × 64 grid; the camera at metre (−20, −20) stands in cell (12, 12), chunk origin (0, 0).
  const camera = { x: -20, z: -20 };

  it("draws only the camera chunk at distance 1", () => {
    expect(chunkWindow(camera, 1, 64, 64)).toEqual({ minX: 0, minZ: 0, maxX: 16, maxZ: 16 });
  });

  it.each([2, 4, 0, Number.NaN])("treats distance %s as 3", (distance) => {
    expect(chunkWindow({ x: 0, z: 0 }, distance, 64, 64)).toEqual({ minX: 16, minZ: 16, maxX: 64, maxZ: 64 });
  });

  it("clamps the window to the grid", () => {
    expect(chunkWindow(camera, 7, 64, 40)).toEqual({ minX: 0, minZ: 0, maxX: 64, maxZ: 40 });
  });
});

const candidate = (id: string, kind: CullCandidate["kind"], x: number, priority = false): CullCandidate => ({
  id,
  kind,
  rect: { minX: x, minZ: 0, maxX: x + 1, maxZ: 1 },
  centre: { x, z: 0 },
  priority,
});

describe("object culling", () => {
  const window = { minX: 0, minZ: 0, maxX: 16, maxZ: 16 };

  it("draws an object straddling the window edge and not one that only touches it", () => {
    const straddling = { ...candidate("in", "box", 15), rect: { minX: 15, minZ: 0, maxX: 17, maxZ: 1 } };
    const touching = { ...candidate("out", "box", 16), rect: { minX: 16, minZ: 0, maxX: 17, maxZ: 1 } };
    const drawn = cullObjects([straddling, touching], {
      window,
      camera: { x: 0, z: 0 },
      maxRenderedObjects: null,
      postersEnabled: true,
    });
    expect([...drawn]).toEqual(["in"]);
  });

  it("draws all 520 priority objects and nothing else under a limit of 500", () => {
    const objects = [
      ...Array.from({ length: 520 }, (_, i) => candidate(`p${i}`, "box", 40, true)),
      candidate("near", "box", 1),
    ];
    const drawn = cullObjects(objects, {
      window,
      camera: { x: 0, z: 0 },
      maxRenderedObjects: 500,
      postersEnabled: true,
    });
    expect(drawn.size).toBe(520);
    expect(drawn.has("near")).toBe(false);
  });

  it("fills the limit with the nearest, ties by kind and then list order", () => {
    const objects = [
      candidate("poster", "poster", 2),
      candidate("cabinet", "cabinet", 2),
      candidate("far", "box", 9),
      candidate("box", "box", 2),
      candidate("box2", "box", 2),
    ];
    const drawn = cullObjects(objects, { window, camera: { x: 0, z: 0 }, maxRenderedObjects: 3, postersEnabled: true });
    expect([...drawn].sort()).toEqual(["box", "box2", "cabinet"]);
  });

  it("draws only priority posters with posters off, and every mounted file or folder", () => {
    const objects = [
      candidate("poster", "poster", 2),
      candidate("active", "poster", 3, true),
      candidate("file", "mounted", 4),
    ];
    expect([
      ...cullObjects(objects, { window, camera: { x: 0, z: 0 }, maxRenderedObjects: null, postersEnabled: false }),
    ]).toEqual(["active", "file"]);
  });

  it("moves the distance point only after a metre of camera movement", () => {
    const first = refreshedCullingPoint(null, { x: 0, z: 0 });
    expect(refreshedCullingPoint(first, { x: 0.6, z: 0.6 })).toBe(first);
    expect(refreshedCullingPoint(first, { x: 0.8, z: 0.8 })).toEqual({ x: 0.8, z: 0.8 });
  });
});

describe("shadow budget", () => {
  it("lets only the nearest lights cast shadows, ties by list order", () => {
    const lights = [
      { x: 5, z: 0 },
      { x: 1, z: 0 },
      { x: -1, z: 0 },
      { x: 0, z: 3 },
    ];
    expect(rankShadowLights(lights, { x: 0, z: 0 }, 2, [])).toEqual([false, true, true, false]);
    expect(rankShadowLights(lights, { x: 0, z: 0 }, 0, [])).toEqual([false, false, false, false]);
    expect(rankShadowLights(lights, { x: 0, z: 0 }, 9, [])).toEqual([true, true, true, true]);
  });

  it("answers each frame afresh when the frame loop hands it the same flags and distances again", () => {
    const lights = [
      { x: 5, z: 0 },
      { x: 1, z: 0 },
      { x: -1, z: 0 },
      { x: 0, z: 3 },
    ];
    const flags: boolean[] = [];
    const scratch: number[] = [];
    const frames: Array<[readonly { x: number; z: number }[], { x: number; z: number }, number, boolean[]]> = [
      [lights, { x: 0, z: 0 }, 2, [false, true, true, false]],
      [lights, { x: 5, z: 1 }, 1, [true, false, false, false]],
      [lights, { x: 0, z: 4 }, 2, [false, true, false, true]],
      // Fewer lights than the frame before: nothing of the longer answer is left over.
      [lights.slice(0, 2), { x: 0, z: 0 }, 3, [true, true]],
      [lights.slice(2), { x: 9, z: 9 }, 1, [false, true]],
    ];
    for (const [points, camera, budget, expected] of frames)
      expect(rankShadowLights(points, camera, budget, flags, scratch)).toEqual(expected);
    expect(flags).toHaveLength(2);
  });
});

describe("culling candidates", () => {
  it("measures a turned cabinet from the middle of its turned footprint", () => {
    const upright = containerCullCandidate(
      { id: "c", kind: "cabinet", gridX: 2, gridZ: 3, rotationQuarterTurns: 0 },
      10,
      10,
    );
    const turned = containerCullCandidate(
      { id: "c", kind: "cabinet", gridX: 2, gridZ: 3, rotationQuarterTurns: 1 },
      10,
      10,
    );
    expect(upright.kind).toBe("cabinet");
    expect(upright.priority).toBe(false);
    expect(turned.rect.maxX - turned.rect.minX).toBe(upright.rect.maxZ - upright.rect.minZ);
    expect(turned.centre).toEqual({
      x: (turned.rect.minX + turned.rect.maxX) / 2 - 5,
      z: (turned.rect.minZ + turned.rect.maxZ) / 2 - 5,
    });
  });

  it("counts a mounted source as mounted and any other poster as a poster", () => {
    const rect = { minX: 2, maxX: 5, minZ: 0, maxZ: 1 };
    expect(posterCullCandidate({ id: "p", kind: "source" }, rect, 10, 10, false)).toEqual({
      id: "p",
      kind: "mounted",
      rect,
      centre: { x: -1.5, z: -4.5 },
      priority: false,
    });
    expect(posterCullCandidate({ id: "q", kind: "image" }, rect, 10, 10, true).kind).toBe("poster");
  });
});
