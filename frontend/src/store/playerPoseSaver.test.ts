import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PlayerPoseSaver } from "./playerPoseSaver";

type Saved = [string, number, number, number];

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("PlayerPoseSaver", () => {
  it("turns ten movements within a second into one save, 1500 ms after the first, of the last pose", async () => {
    const saved: Saved[] = [];
    const saver = new PlayerPoseSaver((...args: Saved) => (saved.push(args), Promise.resolve()));
    for (let i = 0; i < 10; i += 1) {
      saver.record("w1", { x: i, z: -i, yaw: i / 10 });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(499);
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saved).toEqual([["w1", 9, -9, 0.9]]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toHaveLength(1);
  });

  it("never restarts a running timer, so continuous walking still saves every 1500 ms", async () => {
    const saved: Saved[] = [];
    const saver = new PlayerPoseSaver((...args: Saved) => (saved.push(args), Promise.resolve()));
    for (let ms = 0; ms < 3000; ms += 250) {
      saver.record("w1", { x: ms, z: 0, yaw: 0 });
      await vi.advanceTimersByTimeAsync(250);
    }
    expect(saved.map((s) => s[1])).toEqual([1250, 2750]);
  });

  it("flush saves at once, stops the timer and resolves after every save issued so far", async () => {
    const order: string[] = [];
    let releaseFirst!: () => void;
    const saves = [
      () => new Promise<void>((resolve) => (releaseFirst = resolve)).then(() => void order.push("first done")),
      () => (order.push("second started"), Promise.reject(new Error("core gone"))),
    ];
    const saver = new PlayerPoseSaver(() => saves.shift()!());
    saver.record("w1", { x: 1, z: 1, yaw: 0 });
    const firstFlush = saver.flush();
    saver.record("w1", { x: 2, z: 2, yaw: 0 });
    const secondFlush = saver.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual([]);
    releaseFirst();
    await firstFlush;
    // A failed save is swallowed: the chain still resolves.
    await expect(secondFlush).resolves.toBeUndefined();
    expect(order).toEqual(["first done", "second started"]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(saves).toHaveLength(0);
  });

  it("flush with nothing unsaved calls nothing", async () => {
    const save = vi.fn(() => Promise.resolve());
    const saver = new PlayerPoseSaver(save);
    await saver.flush();
    saver.record("w1", { x: 1, z: 1, yaw: 0 });
    await saver.flush();
    await saver.flush();
    expect(save).toHaveBeenCalledTimes(1);
  });
});
