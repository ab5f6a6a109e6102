// Zooming the field of view with the wheel and the = / - keys; the new value is reported 280 ms after the
// last step.

export const FIELD_OF_VIEW_MIN = 25;
export const FIELD_OF_VIEW_MAX = 90;
export const WHEEL_DEGREES_PER_UNIT = 0.1;
export const KEY_ZOOM_DEGREES = 5;
export const ZOOM_SAVE_DELAY_MS = 280;

export function clampFieldOfView(value: number): number {
  return Math.min(FIELD_OF_VIEW_MAX, Math.max(FIELD_OF_VIEW_MIN, value));
}

export interface ZoomTimers {
  setTimeout(callback: () => void, delayMs: number): unknown;
  clearTimeout(handle: unknown): void;
}

const windowTimers: ZoomTimers = {
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class FieldOfViewZoom {
  private timer: unknown = null;
  value: number;

  constructor(
    initial: number,
    private readonly apply: (fieldOfView: number) => void,
    private readonly commit: (fieldOfView: number) => void,
    private readonly timers: ZoomTimers = windowTimers,
  ) {
    this.value = clampFieldOfView(initial);
  }

  /** Takes a new value from the preferences without reporting it back. */
  reset(value: number): void {
    this.value = clampFieldOfView(value);
  }

  /** A wheel step: a positive delta (rolling towards the user) widens the view. */
  wheel(deltaY: number): void {
    this.step(deltaY * WHEEL_DEGREES_PER_UNIT);
  }

  /** "=" narrows the view, "-" widens it. */
  key(code: "Equal" | "Minus"): void {
    this.step(code === "Equal" ? -KEY_ZOOM_DEGREES : KEY_ZOOM_DEGREES);
  }

  step(degrees: number): void {
    if (!Number.isFinite(degrees)) return;
    this.value = clampFieldOfView(this.value + degrees);
    this.apply(this.value);
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.commit(Math.round(this.value * 100) / 100);
    }, ZOOM_SAVE_DELAY_MS);
  }

  dispose(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}
