import { describe, expect, it, vi } from "vitest";

import { normalisedVideoPolicy, WallVideoManager, type WallVideoElement } from "./WallVideoManager";

vi.mock("../client", () => ({ report: vi.fn() }));

function video(failing = false): WallVideoElement & { plays: number } {
  return {
    plays: 0,
    paused: true,
    muted: true,
    volume: 0,
    currentTime: 0,
    async play() {
      if (failing) throw new Error("NotAllowedError");
      this.plays += 1;
      (this as { paused: boolean }).paused = false;
    },
    pause() {
      (this as { paused: boolean }).paused = true;
    },
  };
}

function manager(max = 3, rooms: string | null = "r1") {
  const m = new WallVideoManager();
  m.configure({ maxActiveVideos: max, pauseVideosOutOfView: true, pauseVideosOutsideActiveRoom: true }, rooms);
  return m;
}

describe("the wall video manager", () => {
  it.each([
    [0, 1],
    [1.4, 1],
    [5.6, 6],
    [12, 8],
    [Number.NaN, 3],
  ])("clamps %s videos at once to %s", (given, applied) => {
    expect(normalisedVideoPolicy({ maxActiveVideos: given }).maxActiveVideos).toBe(applied);
  });

  it("with one video at a time, starting a second pauses the first", async () => {
    const m = manager(1);
    const a = video();
    const b = video();
    m.register("a", a, "r1");
    m.register("b", b, "r1");
    expect(await m.play("a", false)).toBe(true);
    expect(await m.play("b", false)).toBe(true);
    expect([a.paused, b.paused]).toEqual([true, false]);
  });

  it("refuses videos of another room, out of view or while the window is hidden", async () => {
    const m = manager();
    const other = video();
    const away = video();
    m.register("other", other, "r2");
    m.register("away", away, "r1");
    m.setInView("away", false);
    expect(await m.play("other", true)).toBe(false);
    expect(await m.play("away", true)).toBe(false);
    m.setInView("away", true);
    m.setWindowVisible(false);
    expect(await m.play("away", true)).toBe(false);
  });

  it("mutes videos the user did not start and any at volume 0", async () => {
    const m = manager();
    const a = video();
    m.register("a", a, "r1", 0.5);
    await m.play("a", false);
    expect([a.muted, a.volume]).toEqual([true, 0.5]);
    a.pause();
    await m.play("a", true);
    expect(a.muted).toBe(false);
    m.setVolume("a", -2);
    expect([a.volume, a.muted]).toEqual([0, true]);
  });

  it("toggles: unknown → unavailable, paused → playing, playing → paused", async () => {
    const m = manager();
    const a = video();
    m.register("a", a, "r1", 1);
    expect(await m.toggle("zz")).toBe("unavailable");
    expect(await m.toggle("a")).toBe("playing");
    expect(a.muted).toBe(false);
    expect(await m.toggle("a")).toBe("paused");
    m.register("bad", video(true), "r1");
    expect(await m.toggle("bad")).toBe("unavailable");
  });

  it("hiding the window pauses every video; showing it resumes exactly those, muted as before", async () => {
    const m = manager();
    const loud = video();
    const quiet = video();
    const idle = video();
    m.register("loud", loud, "r1", 1);
    m.register("quiet", quiet, "r1", 1);
    m.register("idle", idle, "r1", 1);
    await m.play("loud", true);
    await m.play("quiet", false);
    m.setWindowVisible(false);
    expect([loud.paused, quiet.paused]).toEqual([true, true]);
    m.setWindowVisible(true);
    await Promise.resolve();
    expect([loud.paused, quiet.paused, idle.paused]).toEqual([false, false, true]);
    expect([loud.muted, quiet.muted]).toEqual([false, true]);
  });

  it("does not resume a video that left the view when it comes back", async () => {
    const m = manager();
    const a = video();
    m.register("a", a, "r1");
    await m.play("a", false);
    m.setInView("a", false);
    m.setInView("a", true);
    expect(a.paused).toBe(true);
  });

  it("a restored state pauses the video at it, and autoplay waits until a toggle", async () => {
    const m = manager();
    const states: unknown[] = [];
    m.subscribe((id, state) => states.push({ id, ...state }));
    m.restore("a", { positionSeconds: 12, volume: 0.4, muted: false, paused: true });
    const a = video();
    m.register("a", a, "r1");
    expect([a.currentTime, a.volume, a.muted, a.paused]).toEqual([12, 0.4, false, true]);
    expect(states.at(-1)).toEqual({ id: "a", positionSeconds: 12, volume: 0.4, muted: false, paused: true });
    expect(await m.autoplay("a")).toBe(false);
    expect(await m.toggle("a")).toBe("playing");
    a.pause();
    expect(await m.autoplay("a")).toBe(true);
  });

  it("configuring pauses what may no longer play, then all but the most recent", async () => {
    const m = manager(3);
    const [a, b, c] = [video(), video(), video()];
    m.register("a", a, "r1");
    m.register("b", b, "r1");
    m.register("c", c, "r2");
    await m.play("a", false);
    await m.play("b", false);
    m.configure({ maxActiveVideos: 1, pauseVideosOutsideActiveRoom: false, pauseVideosOutOfView: true }, "r1");
    await m.play("c", false);
    m.configure({ maxActiveVideos: 1, pauseVideosOutsideActiveRoom: true, pauseVideosOutOfView: true }, "r1");
    expect([a.paused, b.paused, c.paused]).toEqual([true, true, true]);
  });
});
