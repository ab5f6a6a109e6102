// @vitest-environment jsdom
import { act } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../store/interfaceStore";
import { fakeServices, preferences, roomFrameShown, world } from "../testStore";
import SettingsPage from "./SettingsPage";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

function setup() {
  const stored = preferences();
  const fake = fakeServices(
    {},
    {
      set_walk_speed: (args) => Promise.resolve({ ...stored, walkSpeed: Number(args?.walkSpeed) }),
      set_world_password: () => Promise.resolve(world("w1", "My room", { passwordProtected: true })),
    },
  );
  const store = createInterfaceStore(fake.services);
  store.setState({
    preferences: stored,
    room: world("w1", "My room"),
    rooms: [world("w1", "My room")],
    loading: false,
  });
  act(() => root.render(<SettingsPage store={store} onClose={vi.fn()} />));
  return { fake, sent: (command: string) => fake.calls.filter((c) => c.command === command) };
}

function setValue(element: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  setter.call(element, value);
  element.dispatchEvent(new Event("input", { bubbles: true }));
}

// The settings page shows over a shown room.
beforeAll(roomFrameShown);

describe("the settings page", () => {
  it("saves the walking speed once when the slider gesture ends", async () => {
    const { sent } = setup();
    const slider = host.querySelector<HTMLInputElement>('input[name="walkSpeed"]')!;
    act(() => slider.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })));
    for (const value of ["9", "10.5", "12", "14"]) act(() => setValue(slider, value));
    expect(sent("set_walk_speed")).toHaveLength(0);
    expect(host.textContent).toContain("14.0");
    await act(async () => slider.dispatchEvent(new MouseEvent("pointerup", { bubbles: true })));
    expect(sent("set_walk_speed").map((c) => c.args[0])).toEqual([{ walkSpeed: 14 }]);
  });

  it("saves the turning speed when the arrow key is released", async () => {
    const fake = setup();
    const slider = host.querySelector<HTMLInputElement>('input[name="keyboardLookSpeed"]')!;
    act(() => slider.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, key: "ArrowRight" })));
    act(() => setValue(slider, "2"));
    expect(fake.sent("set_keyboard_look_speed")).toHaveLength(0);
    await act(async () => slider.dispatchEvent(new KeyboardEvent("keyup", { bubbles: true, key: "ArrowRight" })));
    expect(fake.sent("set_keyboard_look_speed").map((c) => c.args[0])).toEqual([{ keyboardLookSpeed: 2 }]);
  });

  it("refuses mismatched world passwords before anything is sent", () => {
    const { sent } = setup();
    const card = host.querySelector('section[aria-label="World password"]')!;
    const [next, repeat] = [...card.querySelectorAll<HTMLInputElement>('input[type="password"]')];
    act(() => setValue(next!, "correct horse"));
    act(() => setValue(repeat!, "correct house"));
    act(() => card.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })));
    expect(card.querySelector('[role="alert"]')?.textContent).toBe("The world passwords do not match.");
    expect(sent("set_world_password")).toHaveLength(0);
  });
});
