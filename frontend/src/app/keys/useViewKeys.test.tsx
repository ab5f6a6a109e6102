// @vitest-environment jsdom
import { act, useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../../store/interfaceStore";
import type { InterfaceStore } from "../../store/interfaceState";
import { fakeServices, world } from "../../testStore";
import { host, root, setUpTestRoot } from "../../testRoot";
import type { KeyAction } from "../keyMap";
import { createViewStore, type ViewParts } from "../shell/viewStore";
import { useViewKeys, type ViewKeyOptions } from "./useViewKeys";

// The key table cannot be fetched the first time it is asked for, as after a lost connection.
const tableLoad = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("../keyMap", async (original) => {
  tableLoad.attempts += 1;
  if (tableLoad.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

setUpTestRoot();

let store: InterfaceStore;
let ran: KeyAction[];
// What reached the room after the view: each key event as the room's listeners on the window saw it.
let room: string[];

beforeEach(() => {
  store = createInterfaceStore(fakeServices().services);
  store.setState({ room: world("w1", "Home"), loading: false });
  ran = [];
  room = [];
  const heard = (event: KeyboardEvent) => void room.push(`${event.type} ${event.code}`);
  window.addEventListener("keydown", heard);
  window.addEventListener("keyup", heard);
  return () => {
    window.removeEventListener("keydown", heard);
    window.removeEventListener("keyup", heard);
  };
});

function View() {
  const [views] = useState(() =>
    createViewStore({
      workspace: {
        controller: { handleKey: () => false, state: { switcherOpen: false } },
        opened: { handleKey: () => false, unpacked: null, focus: { kind: "none" } },
        readerShown: false,
      } as unknown as ViewParts["workspace"],
    }),
  );
  const options = {
    store,
    views,
    runKey: (action: KeyAction) => void ran.push(action),
    organize: async () => undefined,
    overlayActions: {} as ViewKeyOptions["overlayActions"],
    notify: () => undefined,
  } as unknown as ViewKeyOptions;
  useViewKeys(options);
  return <input aria-label="field" />;
}

const press = (type: "keydown" | "keyup", code: string, target: EventTarget = window) =>
  target.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true, cancelable: true }));

// The tests run in order: the table loads once for the page.
describe("the view's keys before the key table has loaded", () => {
  it("are all the room's while no world is shown", () => {
    store.setState({ room: null });
    act(() => root.render(<View />));
    press("keydown", "KeyH");
    press("keyup", "KeyH");
    expect(room).toEqual(["keydown KeyH", "keyup KeyH"]);
    expect(tableLoad.attempts).toBe(0);
  });

  it("go on to the room with the error shown when the table cannot be loaded", async () => {
    act(() => root.render(<View />));
    press("keydown", "KeyH");
    press("keydown", "KeyW");
    expect(room).toEqual([]);
    await act(() => vi.waitFor(() => expect(room).toEqual(["keydown KeyH", "keydown KeyW"])));
    expect(ran).toEqual([]);
    expect(store.getState().error?.message).toBeTruthy();
  });

  it("are taken with what follows them, then acted on or passed on in the order they came", async () => {
    act(() => root.render(<View />));
    press("keydown", "KeyH");
    press("keydown", "KeyW");
    press("keyup", "KeyW");
    press("keyup", "KeyH");
    // A key typed into a field goes on at once: the field's own handling of it cannot be repeated.
    press("keydown", "KeyQ", host.querySelector("input")!);
    expect(room).toEqual(["keydown KeyQ"]);
    expect(ran).toEqual([]);
    await act(() => vi.waitFor(() => expect(ran).toEqual([{ type: "togglePanel", panel: "helpCompact" }])));
    expect(tableLoad.attempts).toBe(2);
    expect(room).toEqual(["keydown KeyQ", "keydown KeyW", "keyup KeyW", "keyup KeyH"]);
    // Once the table is there a key is decided at once.
    press("keydown", "F1");
    press("keydown", "KeyD");
    expect(ran.at(-1)).toEqual({ type: "togglePanel", panel: "help" });
    expect(room.at(-1)).toEqual("keydown KeyD");
  });
});
