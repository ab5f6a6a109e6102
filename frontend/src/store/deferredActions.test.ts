// The store's actions whose code loads on demand: on the picker, before any room frame, and when the code
// cannot be loaded.
import { describe, expect, it } from "vitest";

import { actionCode, deferredActions } from "./actions/deferred";
import type { ActionContext } from "./actions/context";
import { createInterfaceStore } from "./interfaceStore";
import type { InterfaceState } from "./interfaceState";
import { fakeServices, world, worldSwitch } from "../testStore";

describe("actions that load on demand", () => {
  it("run on the picker before any room frame, loading their code with the first call", async () => {
    const atelier = world("w3", "Atelier");
    const fake = fakeServices({}, { create_world: () => Promise.resolve(worldSwitch(atelier)) });
    const store = createInterfaceStore(fake.services);
    await store.getState().initialize();
    expect(await store.getState().createWorld("Atelier", 40, 30)).toBe(true);
    expect(fake.calls.filter((c) => c.command === "create_world")).toHaveLength(1);
    expect(store.getState().room?.id).toBe("w3");
    expect(store.getState().notice).toBe("Atelier was created and opened.");
  });

  it("store a failed load as the error, answer falsy, and load again on the next call", async () => {
    let state: Partial<InterfaceState> = {};
    // Of the context, a failed load uses the state's setter only.
    const set = (change: Partial<InterfaceState>) => void (state = { ...state, ...change });
    const ctx = { set } as unknown as ActionContext;
    let attempts = 0;
    const code = actionCode(() => {
      attempts += 1;
      if (attempts === 1) return Promise.reject(new Error("Failed to fetch dynamically imported module"));
      return Promise.resolve(() => ({ save: (value: number) => Promise.resolve(value > 0) }));
    });
    const actions = deferredActions<{ save(value: number): Promise<boolean> }>(ctx, { save: true }, code);
    expect(await actions.save(1)).toBeFalsy();
    expect(state.error).toMatchObject({ code: "io", retryable: true });
    expect(await actions.save(1)).toBe(true);
    expect(attempts).toBe(2);
    // Loaded, an action answers straight from its code.
    expect(code.loaded).not.toBeNull();
  });
});
