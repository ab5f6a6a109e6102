// Draws frames only on activity: for 500 ms after the last input or change, while a keep-alive reason
// holds, or once on request; never faster than the frame-rate limit, and never while the page is hidden.
//
// While something moves, the next frame is asked for from within the frame being drawn whenever the
// display's next frame is not too soon for the limit: the browser then serves it at its very next frame,
// however long the drawing keeps the page busy. Asked for after the drawn frame (from a timer), it would
// wait for the display frame after the page is free again: up to a display frame lost per drawn frame.
// Only a limit below the display's rate waits on a timer, timed from the frames' own times.
//
// A slow renderer (a software one draws a frame in hundreds of milliseconds) turns that round: asked for
// from within each frame, the next one starts as soon as the page is free, and an answer or a loaded
// module waits behind a whole frame at every step of an opening. Once frames come further apart than
// SLOW_FRAME_MS, the next frame is asked for from a timer at the end of the frame's work, so that what
// waits for the page runs first; a display frame lost per drawn frame is little beside such a frame. While
// the user moves (held keys, the pointer), the frames follow at once; otherwise the timer leaves a gap of
// a quarter of a frame (at most SLOW_FRAME_GAP_MS), long enough for an answer to come and its next call go
// out before the page is busy again.

export const ACTIVITY_WINDOW_MS = 500;

// A limit counts as met this much early, so that timer jitter never makes a limit equal to the display's
// refresh rate skip every other refresh: the canvas still draws on the display's own frame clock.
const FRAME_SLACK_MS = 2;

export const SLOW_FRAME_MS = 100;
export const SLOW_FRAME_GAP_MS = 100;

export interface SchedulerClock {
  now(): number;
  setTimeout(callback: () => void, delayMs: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const browserClock: SchedulerClock = {
  now: () => performance.now(),
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class RenderActivityScheduler {
  private visible = true;
  private maximumFps: number | null = 60;
  private lastActivity = Number.NEGATIVE_INFINITY;
  private lastFrameTime = Number.NEGATIVE_INFINITY;
  // The display's frame period: the shortest time seen between two drawn frames (frames come on the
  // display's clock, so never sooner than one period apart). Unknown until two frames have been drawn.
  private displayPeriod = Number.POSITIVE_INFINITY;
  private drawing = false;
  // What the last frame cost: its work, or its distance from the one before when it was asked for at once
  // (a renderer in another process keeps the page waiting for its frames, not working); over
  // SLOW_FRAME_MS, frames are slow.
  private frameCost = 0;
  private slowFrames = false;
  private askedAtOnce = false;
  private frameStartedAt = 0;
  private measuredInterval = 0;
  private gapBeforeFrame = 0;
  private lastInput = Number.NEGATIVE_INFINITY;
  private costListener: ((costMs: number) => void) | null = null;
  private oneShot = false;
  private readonly keepAliveReasons = new Set<string>();
  private timer: unknown = null;
  private drawn = 0;
  private drawFrame: (() => void) | null = null;
  private readonly visibilityListeners = new Set<(visible: boolean) => void>();

  constructor(private readonly clock: SchedulerClock = browserClock) {}

  /** Connects the canvas: `draw` asks it for one frame (asking again before it is drawn asks for no more). */
  attach(draw: () => void): void {
    this.drawFrame = draw;
    this.requestRender();
  }

  detach(): void {
    this.cancelTimer();
    this.drawFrame = null;
    this.drawing = false;
  }

  get isVisible(): boolean {
    return this.visible;
  }

  get fpsLimit(): number | null {
    return this.maximumFps;
  }

  isActive(): boolean {
    return (
      this.visible &&
      (this.oneShot || this.keepAliveReasons.size > 0 || this.clock.now() - this.lastActivity < ACTIVITY_WINDOW_MS)
    );
  }

  hasKeepAlive(reason: string): boolean {
    return this.keepAliveReasons.has(reason);
  }

  pulse(reason: string): void {
    if (!this.visible) return;
    this.lastActivity = this.clock.now();
    if (reason === "input") this.lastInput = this.lastActivity;
    this.schedule();
  }

  keepAlive(reason: string, active: boolean): void {
    if (active && this.visible) {
      this.keepAliveReasons.add(reason);
      this.lastActivity = this.clock.now();
      this.schedule();
    } else {
      this.keepAliveReasons.delete(reason);
    }
  }

  requestRender(): void {
    if (!this.visible) return;
    this.oneShot = true;
    this.schedule();
  }

  /** The frames drawn so far: the honest frame count, since animation frames that draw nothing are many. */
  get framesDrawn(): number {
    return this.drawn;
  }

  /** Called by the canvas as it draws each frame, with the frame's time on the display's clock; until
   *  `frameEnded`, a frame asked for is asked for from within this one. */
  frameDrawn(frameTime: number = this.clock.now()): void {
    this.drawn += 1;
    this.oneShot = false;
    this.frameStartedAt = this.clock.now();
    // The gap left before this frame is not the drawing's.
    const interval = frameTime - this.lastFrameTime - this.gapBeforeFrame;
    this.gapBeforeFrame = 0;
    if (interval > 0) this.displayPeriod = Math.min(this.displayPeriod, interval);
    // Only a frame asked for at once tells the drawing's cost by its interval: one after a rest or a
    // limiter's wait says nothing.
    this.measuredInterval = this.askedAtOnce && interval > 0 ? interval : 0;
    this.askedAtOnce = false;
    this.lastFrameTime = frameTime;
    this.drawing = true;
    // A timer set before this frame is replaced by the request from within it.
    this.cancelTimer();
    if (!this.slowFrames) this.schedule();
  }

  /** Called by the canvas once the frame's work is done. */
  frameEnded(): void {
    this.drawing = false;
    const work = this.clock.now() - this.frameStartedAt;
    const asked = this.maximumFps === null ? 0 : 1000 / this.maximumFps;
    this.frameCost = Math.max(work, this.measuredInterval);
    this.costListener?.(this.frameCost);
    const wasSlow = this.slowFrames;
    this.slowFrames = this.frameCost > Math.max(SLOW_FRAME_MS, 2 * asked);
    // Asked for now, the frame would be lost: the canvas's loop has counted its frames to come already.
    if (wasSlow && this.timer === null)
      this.timer = this.clock.setTimeout(() => {
        this.timer = null;
        this.schedule();
      }, 0);
  }

  /** Hears what each drawn frame cost (its work, or its distance from the one before when drawn at once). */
  onFrameCost(listener: ((costMs: number) => void) | null): void {
    this.costListener = listener;
  }

  /** Whether frames now cost more than SLOW_FRAME_MS each. */
  get framesAreSlow(): boolean {
    return this.slowFrames;
  }

  setMaximumFps(value: number | null): void {
    const next = value === null ? null : Math.max(1, Math.floor(value));
    if (next === this.maximumFps) return;
    this.maximumFps = next;
    this.cancelTimer();
    this.requestRender();
  }

  setVisible(visible: boolean): void {
    if (visible === this.visible) return;
    this.visible = visible;
    this.cancelTimer();
    this.keepAliveReasons.clear();
    this.oneShot = false;
    this.drawing = false;
    this.askedAtOnce = false;
    this.lastActivity = Number.NEGATIVE_INFINITY;
    for (const listener of this.visibilityListeners) listener(visible);
    if (visible) this.requestRender();
  }

  /** Visibility changes are forwarded, e.g. to pause wall videos while the window is hidden. */
  onVisibilityChange(listener: (visible: boolean) => void): () => void {
    this.visibilityListeners.add(listener);
    return () => this.visibilityListeners.delete(listener);
  }

  private cancelTimer(): void {
    if (this.timer !== null) {
      this.clock.clearTimeout(this.timer);
      this.timer = null;
    }
  }

  private schedule(): void {
    if (!this.visible || !this.drawFrame || this.timer !== null || !this.isActive()) return;
    const now = this.clock.now();
    if (this.slowFrames) {
      // A slow frame asks for the next one at its end, after a gap unless the user moves.
      if (this.drawing) return;
      const moving = this.keepAliveReasons.has("controller") || now - this.lastInput < ACTIVITY_WINDOW_MS;
      const gap = moving ? 0 : Math.min(SLOW_FRAME_GAP_MS, this.frameCost / 4);
      this.timer = this.clock.setTimeout(() => {
        this.timer = null;
        if (!this.drawFrame || !this.isActive()) return;
        this.askedAtOnce = true;
        this.gapBeforeFrame = gap;
        this.drawFrame();
      }, gap);
      return;
    }
    const interval = this.maximumFps === null ? 0 : 1000 / this.maximumFps - FRAME_SLACK_MS;
    const due = this.lastFrameTime + interval;
    // Asked for now, the frame comes at the display's next frame: one period after the frame being drawn,
    // or about now between frames.
    const next = this.drawing ? this.lastFrameTime + this.displayPeriod : now;
    if (next >= due) {
      // Asked again before it is drawn (a pulse of the walker's frame work ahead of the frame), the frame
      // asked for at once stays so: its interval still tells what the drawing cost.
      this.askedAtOnce ||= this.drawing;
      this.drawFrame();
      return;
    }
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      if (this.drawFrame && this.isActive()) this.drawFrame();
    }, due - now);
  }
}
