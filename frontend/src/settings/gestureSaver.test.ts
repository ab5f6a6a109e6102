import { describe, expect, it } from "vitest";

import { GestureSaver } from "./gestureSaver";

function deferredSaves() {
  const calls: { value: number; resolve(): void; reject(): void }[] = [];
  const save = (value: number) =>
    new Promise<void>((resolve, reject) => calls.push({ value, resolve, reject: () => reject(new Error("x")) }));
  return { calls, save };
}
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("saving a slider once per gesture", () => {
  it("sends one call per released gesture", async () => {
    const { calls, save } = deferredSaves();
    const saver = new GestureSaver(save, 8.5);
    saver.commit(12);
    expect(calls.map((c) => c.value)).toEqual([12]);
    calls[0]!.resolve();
    await flush();
    expect(calls).toHaveLength(1);
  });

  it("keeps one call in flight and saves only the latest value after it", async () => {
    const { calls, save } = deferredSaves();
    const saver = new GestureSaver(save, 8.5);
    saver.commit(10);
    saver.commit(11);
    saver.commit(14);
    expect(calls.map((c) => c.value)).toEqual([10]);
    calls[0]!.resolve();
    await flush();
    expect(calls.map((c) => c.value)).toEqual([10, 14]);
    calls[1]!.resolve();
    await flush();
    expect(calls).toHaveLength(2);
  });

  it("sends nothing for a gesture that ends on the stored value", async () => {
    const { calls, save } = deferredSaves();
    const saver = new GestureSaver(save, 8.5);
    saver.commit(8.5);
    await flush();
    expect(calls).toHaveLength(0);
  });

  it("tries again after a failed save", async () => {
    const { calls, save } = deferredSaves();
    const saver = new GestureSaver(save, 8.5);
    saver.commit(10);
    calls[0]!.reject();
    await flush();
    saver.commit(10);
    expect(calls.map((c) => c.value)).toEqual([10, 10]);
  });
});
