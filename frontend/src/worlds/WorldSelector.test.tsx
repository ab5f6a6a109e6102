// @vitest-environment jsdom
import { act } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../store/interfaceStore";
import { fakeServices, roomFrameShown, world } from "../testStore";
import WorldSelector from "./WorldSelector";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

function setup() {
  const hall = world("w1", "My room");
  const other = world("w2", "Atelier", { revision: 4 });
  const fake = fakeServices(
    {},
    {
      list_world_backups: () => Promise.resolve([]),
      set_world_password: () => Promise.resolve({ ...hall, passwordProtected: true, revision: 2 }),
    },
  );
  const store = createInterfaceStore(fake.services);
  store.setState({ rooms: [hall, other], room: hall, loading: false, busyId: null });
  const enterBy = vi.fn((action: () => Promise<boolean>) => action());
  act(() => root.render(<WorldSelector store={store} onClose={vi.fn()} onOpenWorld={vi.fn()} enterBy={enterBy} />));
  const sent = (command: string) => fake.calls.filter((c) => c.command === command);
  return { fake, store, enterBy, sent };
}

const input = (scope: ParentNode, label: string) =>
  [...scope.querySelectorAll("label")].find((l) => l.textContent?.includes(label))!.querySelector("input")!;

function type(element: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(element, value);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const submit = (form: HTMLFormElement) =>
  act(() => form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true })));
const click = (element: Element) => act(() => (element as HTMLElement).click());
const button = (label: string) => host.querySelector(`button[aria-label="${label}"]`)!;

// The world selector shows over a shown room.
beforeAll(roomFrameShown);

describe("the world selector refuses bad input before sending", () => {
  it.each([["9"], ["201"], ["200.5"], [""]])("sends no create_world for a width of %j, even on Enter", (width) => {
    const { enterBy, sent } = setup();
    const form = host.querySelector<HTMLFormElement>('form[aria-label="worldSelector.newWorld"]')!;
    type(input(form, "worldSelector.worldName"), "Atelier 2");
    type(input(form, "worldSelector.widthMetres"), width);
    expect(form.querySelector<HTMLButtonElement>('button[type="submit"]')!.disabled).toBe(true);
    submit(form);
    expect(enterBy).not.toHaveBeenCalled();
    expect(sent("create_world")).toHaveLength(0);
  });

  it("shows the mismatch and sends nothing until both new passwords agree", async () => {
    const { sent } = setup();
    click(button("worldSelector.manageSecurityForValue"));
    const form = host.querySelector<HTMLFormElement>('form[aria-label="worldSelector.manageSecurityForValue"]')!;
    type(input(form, "worldSelector.newPassword"), "correct horse");
    type(input(form, "worldSelector.repeatNewPassword"), "correct house");
    submit(form);
    expect(form.querySelector('[role="alert"]')?.textContent).toBe("worldSelector.theNewPasswordsDoNotMatch");
    expect(sent("set_world_password")).toHaveLength(0);
    type(input(form, "worldSelector.repeatNewPassword"), "correct horse");
    expect(form.querySelector('[role="alert"]')).toBeNull();
    submit(form);
    await act(async () => {});
    expect(sent("set_world_password").map((c) => c.args[0])).toEqual([
      { roomId: "w1", currentPassword: null, newPassword: "correct horse", revision: 1 },
    ]);
  });

  it("keeps a 7-character password from being sent", () => {
    const { sent } = setup();
    click(button("worldSelector.manageSecurityForValue"));
    const form = host.querySelector<HTMLFormElement>('form[aria-label="worldSelector.manageSecurityForValue"]')!;
    type(input(form, "worldSelector.newPassword"), "1234567");
    type(input(form, "worldSelector.repeatNewPassword"), "1234567");
    submit(form);
    expect(sent("set_world_password")).toHaveLength(0);
  });

  it("sends no delete_world for a confirmation that is not the exact name", () => {
    const { sent } = setup();
    click(host.querySelectorAll('button[aria-label="worldSelector.deleteValue"]')[1]!);
    const form = host.querySelector<HTMLFormElement>('form[aria-label="worldSelector.deleteValue"]')!;
    type(input(form, "worldSelector.toConfirm"), "atelier");
    submit(form);
    expect(sent("delete_world")).toHaveLength(0);
  });
});

describe("continuing another device's session", () => {
  const session = (extra: Record<string, unknown> = {}) => ({
    sessionRef: "s1",
    worldId: "w1",
    deviceName: "Studio desk",
    itemCount: 3,
    savedAt: Date.UTC(2026, 5, 1, 9, 30),
    unavailableItemCount: 0,
    suspendedItemCount: 0,
    currentDevice: false,
    ...extra,
  });

  function showSessions(sessions: ReturnType<typeof session>[], onResumeSession = vi.fn(() => Promise.resolve(true))) {
    const hall = world("w1", "My room");
    const fake = fakeServices({}, { list_world_backups: () => Promise.resolve([]) });
    const store = createInterfaceStore(fake.services);
    store.setState({ rooms: [hall], room: hall, loading: false, busyId: null });
    act(() =>
      root.render(
        <WorldSelector
          store={store}
          onClose={vi.fn()}
          onOpenWorld={vi.fn()}
          enterBy={vi.fn()}
          sessions={sessions}
          onResumeSession={onResumeSession}
        />,
      ),
    );
    return { store, onResumeSession };
  }

  const section = () => host.querySelector('section[aria-label="worldSelector.continueFromAnotherDevice"]');

  it("is left out without sessions of other devices", () => {
    showSessions([]);
    expect(section()).toBeNull();
  });

  it("lists a session with its limits and continues it explicitly, not while busy", () => {
    const { store, onResumeSession } = showSessions([
      session(),
      session({ sessionRef: "s2", deviceName: "Laptop", unavailableItemCount: 2, suspendedItemCount: 1 }),
    ]);
    const rows = [...section()!.querySelectorAll("li")];
    expect(rows.map((row) => row.querySelectorAll("small").length)).toEqual([1, 2]);
    expect(rows[0]!.textContent).toContain("Studio desk");
    click(rows[1]!.querySelector("button")!);
    expect(onResumeSession).toHaveBeenCalledWith("s2", "w1");
    act(() => store.setState({ busyId: "world" }));
    expect(rows[0]!.querySelector("button")!.disabled).toBe(true);
  });
});
