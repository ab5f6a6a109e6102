import { describe, expect, it } from "vitest";
import { FieldOfViewZoom, type ZoomTimers } from "./zoom";

function fakeTimers() {
  let now = 0;
  let timers: { at: number; callback: () => void; id: number }[] = [];
  let next = 1;
  const api: ZoomTimers = {
    setTimeout: (callback, delay) => {
      const id = next++;
      timers.push({ at: now + delay, callback, id });
      return id;
    },
    clearTimeout: (handle) => {
      timers = timers.filter((t) => t.id !== handle);
    },
  };
  const advance = (ms: number) => {
    now += ms;
    const due = timers.filter((t) => t.at <= now);
    timers = timers.filter((t) => t.at > now);
    due.forEach((t) => t.callback());
  };
  return { api, advance };
}

describe("field of view zoom", () => {
  it("reports once, 280 ms after the last of many wheel steps, rounded to two decimals", () => {
    const timers = fakeTimers();
    const applied: number[] = [];
    const committed: number[] = [];
    const zoom = new FieldOfViewZoom(
      70,
      (v) => applied.push(v),
      (v) => committed.push(v),
      timers.api,
    );
    for (let i = 0; i < 10; i += 1) {
      zoom.wheel(3.333);
      timers.advance(50);
    }
    expect(committed).toEqual([]);
    timers.advance(229);
    expect(committed).toEqual([]);
    timers.advance(1);
    expect(committed).toEqual([73.33]);
    expect(applied).toHaveLength(10);
  });

  it.each([
    [30, -40, 25],
    [85, 100, 90],
  ])("clamps %s° moved by %s wheel units… to %s°", (start, wheelSteps, expected) => {
    const timers = fakeTimers();
    const committed: number[] = [];
    const zoom = new FieldOfViewZoom(
      start,
      () => undefined,
      (v) => committed.push(v),
      timers.api,
    );
    zoom.wheel(wheelSteps * 10);
    timers.advance(300);
    expect(committed).toEqual([expected]);
  });

  it("narrows with = and widens with - by 5°", () => {
    const zoom = new FieldOfViewZoom(
      60,
      () => undefined,
      () => undefined,
      fakeTimers().api,
    );
    zoom.key("Equal");
    expect(zoom.value).toBe(55);
    zoom.key("Minus");
    zoom.key("Minus");
    expect(zoom.value).toBe(65);
  });
});
