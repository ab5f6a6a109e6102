// Draws frames only on activity: for 500 ms after the last input or change, while a keep-alive reason
// holds, or once on request; never faster than the frame-rate limit, and never while the page is hidden.

export const ACTIVITY_WINDOW_MS = 500;

// Frames are asked for this much early, so that timer jitter never makes a limit equal to the display's
// refresh rate skip every other refresh: the canvas still draws on the display's own frame clock.
const FRAME_SLACK_MS = 2;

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
  private lastFrameRequest = Number.NEGATIVE_INFINITY;
  private oneShot = false;
  private readonly keepAliveReasons = new Set<string>();
  private timer: unknown = null;
  private drawn = 0;
  private drawFrame: (() => void) | null = null;
  private readonly visibilityListeners = new Set<(visible: boolean) => void>();

  constructor(private readonly clock: SchedulerClock = browserClock) {}

  /** Connects the canvas: `draw` asks it for exactly one frame. */
  attach(draw: () => void): void {
    this.drawFrame = draw;
    this.requestRender();
  }

  detach(): void {
    this.cancelTimer();
    this.drawFrame = null;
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

  pulse(_reason: string): void {
    if (!this.visible) return;
    this.lastActivity = this.clock.now();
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

  /** Called by the canvas after each drawn frame. */
  frameDrawn(): void {
    this.drawn += 1;
    this.oneShot = false;
    this.schedule();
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
    const interval = this.maximumFps === null ? 0 : 1000 / this.maximumFps - FRAME_SLACK_MS;
    const due = Math.max(now, this.lastFrameRequest + interval);
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      if (!this.drawFrame || !this.isActive()) return;
      this.lastFrameRequest = this.clock.now();
      this.drawFrame();
    }, due - now);
  }
}
