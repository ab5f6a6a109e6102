import { describe, expect, it } from "vitest";
import { RenderActivityScheduler, type SchedulerClock } from "./renderScheduler";

class FakeClock implements SchedulerClock {
  time = 0;
  private timers: { at: number; callback: () => void; id: number }[] = [];
  private next = 1;
  now = () => this.time;
  setTimeout = (callback: () => void, delayMs: number) => {
    const id = this.next++;
    this.timers.push({ at: this.time + delayMs, callback, id });
    return id;
  };
  clearTimeout = (handle: unknown) => {
    this.timers = this.timers.filter((t) => t.id !== handle);
  };
  advance(ms: number) {
    const end = this.time + ms;
    for (;;) {
      this.timers.sort((a, b) => a.at - b.at);
      const due = this.timers[0];
      if (!due || due.at > end) break;
      this.timers.shift();
      this.time = due.at;
      due.callback();
    }
    this.time = end;
  }
}

function setup(fps: number | null = 60) {
  const clock = new FakeClock();
  const scheduler = new RenderActivityScheduler(clock);
  let frames = 0;
  scheduler.setMaximumFps(fps);
  scheduler.attach(() => {
    frames += 1;
    scheduler.frameDrawn();
  });
  return { clock, scheduler, frames: () => frames };
}

describe("render activity scheduler", () => {
  it("draws once on request and then rests", () => {
    const { clock, frames } = setup();
    clock.advance(2000);
    expect(frames()).toBe(1);
  });

  it("keeps drawing for 500 ms after activity, at no more than the frame-rate limit", () => {
    const { clock, scheduler, frames } = setup(60);
    clock.advance(1000);
    const before = frames();
    scheduler.pulse("input");
    clock.advance(2000);
    const drawn = frames() - before;
    // 500 ms at 60 frames a second, give or take the frame asked for early to meet the display's clock.
    expect(drawn).toBeGreaterThanOrEqual(30);
    expect(drawn).toBeLessThanOrEqual(36);
    // The count the frame-rate figures read is that of the frames drawn, not of the time that passed.
    expect(scheduler.framesDrawn).toBe(frames());
  });

  it("keeps drawing while a keep-alive reason holds, and stops once it is removed", () => {
    const { clock, scheduler, frames } = setup(30);
    clock.advance(1000);
    scheduler.keepAlive("controller", true);
    const start = frames();
    clock.advance(3000);
    expect(frames() - start).toBeGreaterThanOrEqual(85);
    scheduler.keepAlive("controller", false);
    clock.advance(600);
    const stopped = frames();
    clock.advance(3000);
    expect(frames()).toBe(stopped);
  });

  it("draws nothing while hidden and once when shown again", () => {
    const { clock, scheduler, frames } = setup();
    clock.advance(1000);
    scheduler.setVisible(false);
    const hidden = frames();
    scheduler.pulse("input");
    scheduler.keepAlive("drag", true);
    scheduler.requestRender();
    clock.advance(1000);
    expect(frames()).toBe(hidden);
    scheduler.setVisible(true);
    clock.advance(2000);
    expect(frames()).toBe(hidden + 1);
    expect(scheduler.hasKeepAlive("drag")).toBe(false);
  });

  it("rounds the limit down, keeps at least 1 and allows no limit", () => {
    const { scheduler } = setup();
    scheduler.setMaximumFps(0.5);
    expect(scheduler.fpsLimit).toBe(1);
    scheduler.setMaximumFps(59.9);
    expect(scheduler.fpsLimit).toBe(59);
    scheduler.setMaximumFps(null);
    expect(scheduler.fpsLimit).toBeNull();
  });
});
