import { describe, expect, it } from "vitest";
import { RenderActivityScheduler, type SchedulerClock } from "./renderScheduler";

// The browser as the scheduler meets it: a display that offers a frame every `period` ms, and one page
// thread. A frame asked for is served at the first display frame after the asking, and its work keeps the
// thread busy for `frameCost` ms; timers and served frames wait until the thread is free again. A renderer
// in another process (`renderMs`, as a software WebGL renderer in the browser's GPU process) serves the
// next frame no sooner than that after the last one, however little the page itself works.
class FakeBrowser implements SchedulerClock {
  time = 0;
  frameTimes: number[] = [];
  /** Runs in each served frame before the canvas reports it (the walker's frame work). */
  beforeFrame: (() => void) | null = null;
  private busyUntil = 0;
  private renderReady = Number.NEGATIVE_INFINITY;
  private askedAt: number | null = null;
  private timers: { at: number; callback: () => void; id: number }[] = [];
  private next = 1;
  constructor(
    private readonly scheduler: () => RenderActivityScheduler,
    private readonly period: number,
    private readonly frameCost: number,
    private readonly renderMs = 0,
  ) {}
  now = () => this.time;
  setTimeout = (callback: () => void, delayMs: number) => {
    const id = this.next++;
    this.timers.push({ at: this.time + delayMs, callback, id });
    return id;
  };
  clearTimeout = (handle: unknown) => {
    this.timers = this.timers.filter((t) => t.id !== handle);
  };
  /** The canvas asking for a frame. */
  askFrame = () => {
    if (this.askedAt === null) this.askedAt = this.time;
  };
  advance(ms: number) {
    const end = this.time + ms;
    for (;;) {
      this.timers.sort((a, b) => a.at - b.at);
      const timer = this.timers[0];
      const timerAt = timer ? Math.max(timer.at, this.busyUntil) : Infinity;
      // (Asked for at a display frame's own time, the frame is the next one, whatever the rounding.)
      const from = this.askedAt === null ? Infinity : Math.max(this.askedAt, this.renderReady);
      const tick = (Math.floor(from / this.period + 1e-9) + 1) * this.period;
      const frameAt = Math.max(tick, this.busyUntil);
      if (Math.min(timerAt, frameAt) > end) break;
      if (!timer || frameAt <= timerAt) {
        this.time = frameAt;
        this.askedAt = null;
        this.frameTimes.push(tick);
        this.renderReady = tick + this.renderMs;
        this.beforeFrame?.();
        this.scheduler().frameDrawn(tick);
        this.time += this.frameCost;
        this.scheduler().frameEnded();
        this.busyUntil = this.time;
      } else {
        this.timers.shift();
        this.time = timerAt;
        timer.callback();
      }
    }
    this.time = end;
  }
  /** Frames drawn from `from` ms on, per second of the time since. */
  rateSince(from: number): number {
    return (this.frameTimes.filter((t) => t >= from).length * 1000) / (this.time - from);
  }
}

function setup(
  fps: number | null = 60,
  display: { period: number; frameCost: number; renderMs?: number } = { period: 1000 / 60, frameCost: 0 },
) {
  let scheduler: RenderActivityScheduler | null = null;
  const clock = new FakeBrowser(() => scheduler!, display.period, display.frameCost, display.renderMs);
  scheduler = new RenderActivityScheduler(clock);
  scheduler.setMaximumFps(fps);
  scheduler.attach(clock.askFrame);
  return { clock, scheduler, frames: () => clock.frameTimes.length };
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

  // Each row: the limit, the display's rate and how long each frame keeps the page busy; the frames a
  // second drawn while a key is held. A limit holds on the display's own frame clock.
  it.each([
    { limit: 60, hz: 60, frameCost: 0, least: 59, most: 60 },
    { limit: 30, hz: 60, frameCost: 0, least: 29, most: 30 },
    { limit: 60, hz: 120, frameCost: 0, least: 59, most: 60 },
    { limit: null, hz: 120, frameCost: 0, least: 119, most: 120 },
    // Drawing keeps the page busy past the display's next frames: the next frame is asked for within the
    // drawn one, so the display frame that comes while the page is busy is served as soon as it is free.
    // Asked for once the page was free, it waited for the display frame after that (20 a second here).
    { limit: 60, hz: 60, frameCost: 40, least: 24.5, most: 25 },
    { limit: 90, hz: 60, frameCost: 70, least: 14, most: 14.3 },
  ])(
    "draws $least–$most frames a second at the limit $limit on a $hz Hz display with $frameCost ms of work a frame",
    ({ limit, hz, frameCost, least, most }) => {
      const { clock, scheduler } = setup(limit, { period: 1000 / hz, frameCost });
      clock.advance(1000);
      scheduler.keepAlive("controller", true);
      clock.advance(1000);
      const from = clock.time;
      clock.advance(3000);
      const rate = clock.rateSince(from);
      expect(rate).toBeGreaterThanOrEqual(least);
      // Give or take one frame in the three seconds counted.
      expect(rate).toBeLessThanOrEqual(most + 1 / 3);
      scheduler.keepAlive("controller", false);
      clock.advance(600);
      const still = scheduler.framesDrawn;
      clock.advance(2000);
      expect(scheduler.framesDrawn).toBe(still);
    },
  );

  // An opening is a chain of answers, each asked for when the one before has come. A renderer that takes
  // 250 ms a frame must not make every link of the chain wait behind a whole frame.
  it.each([
    { frameCost: 250, mostFrames: 2 },
    { frameCost: 400, mostFrames: 2 },
  ])(
    "a chain of ten 5 ms answers waits behind at most $mostFrames frames of $frameCost ms",
    ({ frameCost, mostFrames }) => {
      const { clock, scheduler, frames } = setup(60, { period: 1000 / 60, frameCost });
      clock.advance(1000);
      scheduler.keepAlive("controller", true);
      clock.advance(1000);
      const before = frames();
      let links = 0;
      let doneAt: number | null = null;
      const link = () => {
        links += 1;
        if (links === 10) doneAt = frames();
        else clock.setTimeout(link, 5);
      };
      clock.setTimeout(link, 5);
      clock.advance(5000);
      expect(doneAt).not.toBeNull();
      expect(doneAt! - before).toBeLessThanOrEqual(mostFrames);
      // The frames go on meanwhile.
      expect(frames() - before).toBeGreaterThan(5000 / (frameCost + 1000 / 60) - 2);
    },
  );

  // The graphics fitting reads each frame's cost. With the drawing in another process the page works 1 ms a
  // frame; what the frame costs is its distance from the one before, also when the walker's frame work
  // asks for the next frame again ahead of the canvas's report.
  it.each([{ walkerPulses: false }, { walkerPulses: true }])(
    "a turn's frames drawn in 50 ms by another process cost 50 ms (the walker pulsing each frame: $walkerPulses)",
    ({ walkerPulses }) => {
      const { clock, scheduler } = setup(60, { period: 1000 / 60, frameCost: 1, renderMs: 50 });
      const costs: number[] = [];
      scheduler.onFrameCost((cost) => costs.push(cost));
      clock.advance(1000);
      scheduler.keepAlive("controller", true);
      if (walkerPulses) clock.beforeFrame = () => scheduler.pulse("input");
      clock.advance(1000);
      const turn = costs.slice(-10).sort((a, b) => a - b);
      expect(turn.length).toBe(10);
      expect(turn[5]).toBeGreaterThanOrEqual(49);
      expect(clock.rateSince(1000)).toBeLessThanOrEqual(20);
    },
  );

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
