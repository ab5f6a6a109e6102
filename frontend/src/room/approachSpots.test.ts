import { describe, expect, it } from "vitest";

import { boxApproachSpot, posterApproachSpot, yawTowards } from "./approachSpots";
import { isWalkablePoint } from "./walkability";
import type { RoomBox } from "./types";

const W = 20;
const D = 20;
const box = (over: Partial<RoomBox> = {}) =>
  ({ id: "b", size: "normal", gridX: 10, gridY: 0, gridZ: 10, rotationQuarterTurns: 0, ...over }) as RoomBox;
const everywhere = () => true;
const world = (boxes: RoomBox[]) => (x: number, z: number) =>
  isWalkablePoint({ x, z }, { gridWidth: W, gridDepth: D, boxes, containers: [], segments: [] });

describe("approach spot of a box", () => {
  // The box at cell (10, 10) has its centre at (0.5, 0.5) in metres.
  it.each([
    ["player south of it", { x: 0.5, z: 6 }, { x: 0.5, z: 2.15 }],
    ["player north of it", { x: 0.5, z: -6 }, { x: 0.5, z: -1.15 }],
    ["player east of it", { x: 6, z: 0.5 }, { x: 2.15, z: 0.5 }],
    ["player west of it", { x: -6, z: 0.5 }, { x: -1.15, z: 0.5 }],
  ])("takes the nearest side with the %s", (_name, player, expected) => {
    const spot = boxApproachSpot(box(), player, everywhere, W, D);
    expect(spot.x).toBeCloseTo(expected.x);
    expect(spot.z).toBeCloseTo(expected.z);
    expect(spot.yaw).toBeCloseTo(yawTowards(spot, { x: 0.5, z: 0.5 }));
  });

  it("measures from the turned footprint of a wide box", () => {
    const spot = boxApproachSpot(box({ size: "wide", rotationQuarterTurns: 1 }), { x: 0.5, z: 9 }, everywhere, W, D);
    // Turned once the box is 1 × 2: its centre is at (0.5, 1) and its half depth is 1.
    expect(spot.z).toBeCloseTo(1 + 1 + 1.15);
  });

  it("skips a side where another box stands and faces the box from the next one", () => {
    const blocker = box({ id: "other", gridZ: 12 });
    const spot = boxApproachSpot(box(), { x: 0.5, z: 6 }, world([box(), blocker]), W, D);
    expect(spot.z).not.toBeCloseTo(2.15);
    expect(world([box(), blocker])(spot.x, spot.z)).toBe(true);
    // Facing the box means looking along (−sin yaw, −cos yaw) towards it.
    const look = { x: -Math.sin(spot.yaw), z: -Math.cos(spot.yaw) };
    expect(look.x * (0.5 - spot.x) + look.z * (0.5 - spot.z)).toBeGreaterThan(0);
  });

  it("falls back to the nearest walkable spot around the box when no side is free", () => {
    const fitsFar = (x: number, z: number) => Math.hypot(x - 0.5, z - 0.5) > 3;
    const spot = boxApproachSpot(box(), { x: 0.5, z: 6 }, fitsFar, W, D);
    expect(fitsFar(spot.x, spot.z)).toBe(true);
    expect(spot.yaw).toBeCloseTo(yawTowards(spot, { x: 0.5, z: 0.5 }));
  });
});

describe("approach spot of a poster", () => {
  const place = { centre: { x: 0, z: -9.9 }, facing: { x: 0, z: 1 }, program: false };

  it.each([
    ["a poster", false, 1.4],
    ["a program poster", true, 5],
  ])("stands in front of %s looking at it", (_name, program, reach) => {
    const spot = posterApproachSpot({ ...place, program }, everywhere, W, D)!;
    expect(spot.x).toBeCloseTo(0);
    expect(spot.z).toBeCloseTo(-9.9 + reach);
    // Looking along −z, towards the wall.
    expect(-Math.cos(spot.yaw)).toBeCloseTo(-1);
  });

  it("searches a walkable spot when the front is taken, facing the poster's centre", () => {
    const fits = (x: number, z: number) => !(Math.abs(x) < 0.5 && Math.abs(z + 8.5) < 0.5);
    const spot = posterApproachSpot(place, fits, W, D)!;
    expect(fits(spot.x, spot.z)).toBe(true);
    expect(spot.yaw).toBeCloseTo(yawTowards(spot, place.centre));
  });

  it.each([
    ["no place", null],
    ["no facing", { ...place, facing: { x: 0, z: 0 } }],
    ["a non-finite centre", { ...place, centre: { x: Number.NaN, z: 0 } }],
  ])("gives nothing for %s", (_name, where) => {
    expect(posterApproachSpot(where, everywhere, W, D)).toBeNull();
  });
});
