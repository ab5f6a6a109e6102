// @vitest-environment jsdom
// The view's commands before their code is there: a key action then waits for it and runs, one whose code
// could not be loaded is the store's error, and the next one loads it again.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../../store/interfaceStore";
import type { ViewAction } from "../../store/viewState";
import { fakeServices } from "../../testStore";
import { root, setUpTestRoot } from "../../testRoot";
import { createViewStore } from "../shell/viewStore";
import type { RoomCommands } from "./roomCommands";
import { useRoomCommands } from "./useRoomCommands";

// The commands' code cannot be fetched the first time it is asked for, as after a lost connection.
const load = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("./roomCommands", async (original) => {
  load.attempts += 1;
  if (load.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

setUpTestRoot();

describe("the view's commands before their code has loaded", () => {
  it("store a failed load as the error, then wait for the next load and run in order, and run at once after", async () => {
    const store = createInterfaceStore(fakeServices().services);
    const actions: ViewAction[] = [];
    const view = { current: null as RoomCommands | null };
    const views = createViewStore();
    views.setState({ dispatch: (action) => void actions.push(action), managedDispatch: () => undefined });
    function Probe() {
      view.current = useRoomCommands({
        store,
        views,
        notify: () => undefined,
        playCue: () => undefined,
      });
      return null;
    }
    act(() => root.render(<Probe />));
    const runKey = (action: Parameters<RoomCommands["runKey"]>[0]) =>
      view.current!.runKey(action) as unknown as Promise<unknown> | undefined;

    await act(async () => void (await runKey({ type: "closeInspector" })));
    expect(actions).toEqual([]);
    expect(store.getState().error).toMatchObject({ code: "io", retryable: true });

    // Two keys before the code is there: both run once it is, in the order they came.
    const first = runKey({ type: "closeInspector" });
    const second = runKey({ type: "closeWorldSelector" });
    expect(actions).toEqual([]);
    await act(async () => void (await Promise.all([first, second])));
    expect(actions).toEqual([{ type: "closeOverlay" }, { type: "closePanel" }]);
    expect(load.attempts).toBe(2);

    // Loaded, a key's command runs in the same call.
    expect(runKey({ type: "closeInspector" })).not.toBeInstanceOf(Promise);
    expect(actions).toHaveLength(3);
  });
});
