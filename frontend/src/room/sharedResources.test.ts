import { describe, expect, it } from "vitest";
import { SharedResourceCache } from "./sharedResources";

describe("shared resources", () => {
  it("builds once per key and disposes on the last release", () => {
    const cache = new SharedResourceCache<{ dispose(): void; disposed: boolean }>();
    let built = 0;
    const build = () => {
      built += 1;
      const value = {
        disposed: false,
        dispose: () => {
          value.disposed = true;
        },
      };
      return value;
    };
    const a = cache.acquire("wood", build);
    const b = cache.acquire("wood", build);
    expect(a).toBe(b);
    expect(built).toBe(1);
    cache.release("wood");
    expect(a.disposed).toBe(false);
    cache.release("wood");
    expect(a.disposed).toBe(true);
    expect(cache.size).toBe(0);
    cache.release("wood");
    expect(cache.acquire("wood", build)).not.toBe(a);
  });
});
