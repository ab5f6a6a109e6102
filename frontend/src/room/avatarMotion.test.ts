import { describe, expect, it } from "vitest";

import { followAvatar, shortestTurn } from "./avatarMotion";

describe("avatar motion", () => {
  it.each([
    [0.1, 6.2, 6.2 - Math.PI * 2 - 0.1],
    [6.2, 0.1, 0.1 + Math.PI * 2 - 6.2],
    [0, 1, 1],
    [1, -1, -2],
  ])("turns the shorter way from %f to %f", (from, to, expected) => {
    expect(shortestTurn(from, to)).toBeCloseTo(expected);
  });

  it("moves the fraction 1 − e^(−4 dt) of the way in one frame", () => {
    const { pose, settled } = followAvatar({ x: 0, z: 0, yaw: 0 }, { x: 10, z: -10, yaw: 1 }, 0.25);
    const k = 1 - Math.exp(-1);
    expect(pose.x).toBeCloseTo(10 * k);
    expect(pose.z).toBeCloseTo(-10 * k);
    expect(pose.yaw).toBeCloseTo(k);
    expect(settled).toBe(false);
  });

  it("settles exactly on the target once within 0.002, and takes frames until then", () => {
    let drawn = { x: 0, z: 0, yaw: 3 };
    const target = { x: 1, z: 1, yaw: -3 };
    let frames = 0;
    for (; frames < 1000; frames += 1) {
      const step = followAvatar(drawn, target, 1 / 60);
      drawn = step.pose;
      if (step.settled) break;
    }
    expect(frames).toBeGreaterThan(10);
    expect(drawn).toEqual(target);
  });

  it("stands still for a frame of no time or a broken clock", () => {
    const from = { x: 1, z: 2, yaw: 0 };
    expect(followAvatar(from, { x: 5, z: 5, yaw: 1 }, Number.NaN).pose).toEqual(from);
  });
});
