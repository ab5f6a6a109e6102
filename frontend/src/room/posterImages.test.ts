import { describe, expect, it } from "vitest";

import { loadQueue } from "./posterImages";

describe("the poster picture queue", () => {
  it("runs two loads at once, starts the others in order, and skips one no longer wanted", async () => {
    const load = loadQueue(2);
    const started: string[] = [];
    const finish: Record<string, () => void> = {};
    const job = (name: string) => () =>
      new Promise<string>((resolve) => {
        started.push(name);
        finish[name] = () => resolve(name);
      });
    let thirdWanted = true;
    const results = [
      load(job("a"), () => true),
      load(job("b"), () => true),
      load(job("c"), () => thirdWanted),
      load(job("d"), () => true),
    ];
    expect(started).toEqual(["a", "b"]);
    thirdWanted = false;
    finish.a!();
    await results[0];
    await Promise.resolve();
    expect(started).toEqual(["a", "b", "d"]);
    finish.b!();
    finish.d!();
    expect(await Promise.all(results)).toEqual(["a", "b", null, "d"]);
  });

  it("answers null for a load that fails, and the next one still runs", async () => {
    const load = loadQueue(1);
    const failed = load(
      () => Promise.reject(new Error("no")),
      () => true,
    );
    const next = load(
      () => Promise.resolve("ok"),
      () => true,
    );
    expect(await failed).toBeNull();
    expect(await next).toBe("ok");
  });
});
