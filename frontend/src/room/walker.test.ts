import { describe, expect, it } from "vitest";
import {
  EYE_HEIGHT,
  PoseReporter,
  applyLook,
  crossedDoorLine,
  lockedDoorsFor,
  senseDoors,
  stepLift,
  swingLeaf,
  walk,
  walkDirection,
  type DoorEvent,
  type DoorState,
  type WalkResult,
} from "./walker";
import { WalkMap } from "./walkability";
import { segment } from "./testWorlds";
import type { DoorSide } from "./types";

const result = (): WalkResult => ({ wanted: 0, covered: 0, collided: false });
const none = new Set<string>();

describe("walking", () => {
  // A 10 × 10 room with an inner wall along z = 0 (metres) from x = -5 to x = 0.
  const map = new WalkMap({
    gridWidth: 10,
    gridDepth: 10,
    boxes: [],
    containers: [],
    segments: [segment({ gridX: 0, gridZ: 5, orientation: "horizontal", span: 5 })],
  });

  it("walks the full step in open space, capped at 0.05 s", () => {
    const p = { x: 2, z: 2 };
    const r = walk(p, 0, -1, 8.5, 0.2, map, none, result());
    expect(r.wanted).toBeCloseTo(0.425);
    expect(p.z).toBeCloseTo(2 - 0.425);
    expect(r.collided).toBe(false);
  });

  it("slides along a wall when walking diagonally into it", () => {
    const p = { x: -3, z: 0.5 };
    const r = walk(p, 1, -1, 8.5, 0.05, map, none, result());
    expect(p.z).toBeGreaterThanOrEqual(0.39);
    expect(p.x).toBeGreaterThan(-3 + 0.2);
    expect(r.covered).toBeGreaterThan(0.2);
  });

  it("stops in a corner and reports a collision", () => {
    const p = { x: -4.6, z: 0.45 };
    const r = walk(p, -1, -1, 8.5, 0.05, map, none, result());
    expect(p.x).toBeCloseTo(-4.6, 1);
    expect(r.collided).toBe(true);
  });

  it("moves forward towards −z at yaw 0 and right towards +x", () => {
    const out = { x: 0, z: 0 };
    walkDirection(0, 1, 0, out);
    expect(out.x).toBeCloseTo(0);
    expect(out.z).toBeCloseTo(-1);
    walkDirection(0, 0, 1, out);
    expect(out.x).toBeCloseTo(1);
    walkDirection(Math.PI / 2, 1, 0, out);
    expect(out.x).toBeCloseTo(-1);
  });
});

describe("locked doors", () => {
  const door = segment({ id: "door", gridX: 4, gridZ: 5, orientation: "horizontal", kind: "door", span: 2 });
  const locks = new Map<string, DoorSide>([["door", "negative"]]);
  const map = new WalkMap({
    gridWidth: 10,
    gridDepth: 10,
    boxes: [],
    containers: [],
    segments: [
      segment({ gridX: 0, gridZ: 5, orientation: "horizontal", span: 4 }),
      door,
      segment({ gridX: 6, gridZ: 5, orientation: "horizontal", span: 4 }),
    ],
  });

  const cross = (startZ: number, dirZ: number) => {
    const p = { x: 0, z: startZ };
    const blocking = lockedDoorsFor(p, [door], locks, none, 10, 10, new Set());
    for (let i = 0; i < 40; i += 1) walk(p, 0, dirZ, 8.5, 0.05, map, blocking, result());
    return p.z;
  };

  it("keeps a walker on the locked side from passing", () => {
    expect(cross(-2, 1)).toBeLessThan(0);
  });

  it("lets a walker on the other side through", () => {
    expect(cross(2, -1)).toBeLessThan(-2);
  });

  it("stays shut and raises blocked once per approach on the locked side, and opens from the other", () => {
    const states = new Map<string, DoorState>();
    const events: DoorEvent[] = [];
    const frame = (z: number) => [...senseDoors([door], states, { x: 0, z }, locks, none, 10, 10, events)];
    expect(frame(-1)).toEqual([{ kind: "blocked", doorId: "door" }]);
    expect(frame(-0.8)).toEqual([]);
    expect(frame(-4)).toEqual([]);
    expect(frame(-1)).toEqual([{ kind: "blocked", doorId: "door" }]);
    expect(states.get("door")?.swing).toBe(0);
    expect(frame(4)).toEqual([]);
    expect(frame(1)).toEqual([{ kind: "open", doorId: "door" }]);
    expect(states.get("door")?.swing).toBe(-1);
    expect(frame(4)).toEqual([{ kind: "close", doorId: "door" }]);
  });

  it("opens an unlocked door away from the walker on either side", () => {
    const states = new Map<string, DoorState>();
    senseDoors([door], states, { x: 0, z: -1 }, locks, new Set(["door"]), 10, 10, []);
    expect(states.get("door")?.swing).toBe(1);
  });

  it("swings the leaf towards its target and snaps at the end", () => {
    const state: DoorState = { swing: 1, angle: 0, blockedRaised: false };
    let frames = 0;
    while (swingLeaf(state, 1 / 60)) frames += 1;
    expect(state.angle).toBe(1.18);
    expect(frames).toBeGreaterThan(10);
  });

  it("notices a step across a portal door only within its span", () => {
    expect(crossedDoorLine(door, { x: 0, z: -0.1 }, { x: 0, z: 0.1 }, 10, 10)).toBe(true);
    expect(crossedDoorLine(door, { x: 1.2, z: -0.1 }, { x: 1.2, z: 0.1 }, 10, 10)).toBe(false);
    expect(crossedDoorLine(door, { x: 0, z: 0.1 }, { x: 0, z: 0.3 }, 10, 10)).toBe(false);
  });
});

describe("the lift", () => {
  it("lifts the eye to 2.65 m while Space is held and falls back when released", () => {
    const lift = { height: 0, velocity: 0 };
    for (let i = 0; i < 120; i += 1) stepLift(lift, true, 1 / 60);
    expect(EYE_HEIGHT + lift.height).toBeCloseTo(2.65, 10);
    for (let i = 0; i < 120; i += 1) stepLift(lift, false, 1 / 60);
    expect(EYE_HEIGHT + lift.height).toBe(EYE_HEIGHT);
    expect(lift.velocity).toBe(0);
  });

  it("never rises above 1 m, even with long frames", () => {
    const lift = { height: 0, velocity: 0 };
    let highest = 0;
    for (let i = 0; i < 40; i += 1) {
      stepLift(lift, true, 0.5);
      highest = Math.max(highest, lift.height);
    }
    expect(highest).toBeLessThanOrEqual(1);
  });
});

describe("looking and pose reports", () => {
  it("clamps the pitch to its range", () => {
    const view = { yaw: 0, pitch: 0 };
    applyLook(view, 100, 10_000);
    expect(view.pitch).toBe(-1.28);
    expect(view.yaw).toBeCloseTo(-0.21);
    applyLook(view, 0, -20_000);
    expect(view.pitch).toBe(1.12);
  });

  it("reports at most every 0.1 s and only changes of more than 0.01", () => {
    const reports: { x: number; z: number; yaw: number }[] = [];
    const reporter = new PoseReporter((pose) => reports.push(pose));
    reporter.accept(0, 0, 0);
    reporter.tick(0.05, 1, 0, 0);
    expect(reports).toHaveLength(0);
    reporter.tick(0.05, 1, 0, 0);
    expect(reports).toEqual([{ x: 1, z: 0, yaw: 0 }]);
    reporter.tick(0.1, 1.005, 0, 0.01);
    expect(reports).toHaveLength(1);
    reporter.tick(0.1, 1, 0, 0.02);
    expect(reports).toHaveLength(2);
  });
});
