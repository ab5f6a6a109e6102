// Functions offered before their code has loaded: calls before the load wait and run in order once it is
// there, a loaded call answers at once, and a failed load reaches the caller's handler and is tried again.
import { describe, expect, it } from "vitest";

import { codeOnDemand, deferredCalls } from "./deferredCalls";

interface Counter {
  add(amount: number): number;
}

// Code whose load the test finishes (or fails) when it wants.
function heldCode() {
  const loads: { resolve(code: { counter(log: number[]): Counter }): void; reject(error: Error): void }[] = [];
  const code = codeOnDemand(
    () => new Promise<{ counter(log: number[]): Counter }>((resolve, reject) => loads.push({ resolve, reject })),
  );
  const module = {
    counter: (log: number[]): Counter => ({
      add: (amount) => {
        log.push(amount);
        return log.reduce((sum, value) => sum + value, 0);
      },
    }),
  };
  const log: number[] = [];
  const failures: unknown[] = [];
  const counter = deferredCalls(
    code,
    { add: true },
    (loaded, options: number[]) => loaded.counter(options),
    () => log,
    (failure) => failures.push(failure),
  );
  return { code, loads, module, log, failures, counter };
}

describe("calls offered before their code", () => {
  it("wait for the one load, run in the order they came, and answer at once once it is there", async () => {
    const { loads, module, log, failures, counter } = heldCode();
    const first = counter.add(1);
    const second = counter.add(2);
    expect(loads).toHaveLength(1);
    expect(log).toEqual([]);
    loads[0]!.resolve(module);
    expect(await first).toBe(1);
    expect(await second).toBe(3);
    expect(counter.add(4)).toBe(7);
    expect(failures).toEqual([]);
  });

  it("hand a failed load to the caller, answer undefined, and load again on the next call", async () => {
    const { code, loads, module, log, failures, counter } = heldCode();
    const failed = counter.add(1);
    loads[0]!.reject(new Error("Failed to fetch dynamically imported module"));
    expect(await failed).toBeUndefined();
    expect(failures).toHaveLength(1);
    expect(log).toEqual([]);
    expect(code.loaded).toBeNull();

    const retried = counter.add(5);
    expect(loads).toHaveLength(2);
    loads[1]!.resolve(module);
    expect(await retried).toBe(5);
    expect(code.loaded).toBe(module);
  });
});
