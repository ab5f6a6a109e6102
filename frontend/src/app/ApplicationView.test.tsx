// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CoreEventSource, WorkspaceSyncEvent } from "../store/coreEvents";
import { createInterfaceStore } from "../store/interfaceStore";
import { PlayerPoseSaver } from "../store/playerPoseSaver";
import type { StartupIndexDto } from "../store/records";
import { deferred, fakeServices, preferences, roomFrameShown, startupIndex, world, worldSwitch } from "../testStore";
import { ApplicationView } from "./ApplicationView";
import { LOCAL_NOTICE_DURATION_MS, NOTICE_DURATION_MS } from "./hud/useNoticeTimers";
import { WorldEntry } from "./worldEntry";

vi.mock("./RoomStage", () => ({
  default: ({ room }: { room: { name: string } }) => <div className="room-stage">{room.name}</div>,
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Texts show as "key" or "[message]" so the tests see which catalog entry a text came from.
const texts = (language: string) => ({
  t: (key: string) => `${language}:${key}`,
  message: (text: string) => `${language}:[${text}]`,
});

const emptyScanPage = {
  config: null,
  queuedEntries: 0,
  createdObjects: 0,
  preservedObjects: 0,
  newNestedItems: 0,
  skippedEntries: 0,
  scannedAt: null,
  hasMore: false,
  boxes: [],
  removedBoxIds: [],
  removedWallPosterIds: [],
};

const quietCoreEvents = {
  subscribeWorkspaceSync: () => Promise.resolve(() => undefined),
  subscribeManagedSync: () => Promise.resolve(() => undefined),
};

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

async function render(
  answers: Parameters<typeof fakeServices>[0] = {},
  commandAnswers: Parameters<typeof fakeServices>[1] = {},
  coreEvents: CoreEventSource = quietCoreEvents,
) {
  // A shown world asks for source statuses and a silent scan; by default the core has nothing to tell.
  const fake = fakeServices(answers, {
    refresh_source_statuses: () => Promise.resolve([]),
    synchronize_managed_root: () => Promise.resolve({ ...emptyScanPage }),
    ...commandAnswers,
  });
  const store = createInterfaceStore(fake.services);
  const entry = new WorldEntry({
    store,
    poseSaver: new PlayerPoseSaver(fake.services.commands.savePlayerPose),
    publishSession: fake.services.commands.publishPortableWorkspaceSession,
    report: () => {},
    playCue: fake.services.playCue,
    walkableIn: () => () => true,
  });
  await act(async () => {
    root.render(
      <ApplicationView
        store={store}
        entry={entry}
        texts={texts}
        languages={["en", "nl"]}
        languageName={(code) => (code === "en" ? "English" : "Nederlands")}
        playCue={fake.services.playCue}
        coreEvents={coreEvents}
      />,
    );
  });
  return { ...fake, store };
}

const click = async (element: Element | null) => {
  expect(element).not.toBeNull();
  await act(async () => {
    (element as HTMLElement).click();
  });
};

describe("ApplicationView", () => {
  it("shows the loading screen until the light index arrives, then the picker", async () => {
    const index = deferred<StartupIndexDto>();
    await render({ getStartupIndex: () => index.promise });
    expect(container.textContent).toContain("en:app.loading");
    expect(container.querySelector(".vt-picker")).toBeNull();
    await act(async () => index.resolve(startupIndex()));
    expect(container.textContent).toContain("en:startupWorldPicker.title");
    const rows = [...container.querySelectorAll(".vt-world")].map((row) => row.textContent);
    expect(rows).toEqual([
      "My roomen:startupWorldPicker.localWorlden:startupWorldPicker.lastOpened",
      "Vaulten:startupWorldPicker.passwordProtected",
    ]);
  });

  it("opens the chosen world and shows the room", async () => {
    const { calls, cues } = await render({ getWorld: () => Promise.resolve(worldSwitch(world("w1", "My room"))) });
    await click(container.querySelector(".vt-picker button.vt-primary"));
    expect(calls.find((c) => c.command === "getWorld")?.args).toEqual(["w1", null]);
    await act(async () => {});
    expect(container.querySelector(".room-stage")?.textContent).toBe("My room");
    expect(cues).toContain("teleport");
    expect(container.querySelector(".vt-notices")?.textContent).toBe("en:[You are now in My room.]");
  });

  it("asks for the password of a protected world and keeps asking after a wrong one", async () => {
    const denied = { code: "permission_denied", message: "Enter the password to open this world.", retryable: false };
    const { calls, store } = await render({ getWorld: () => Promise.reject(denied) });
    await click(container.querySelectorAll(".vt-world")[1]!);
    await click(container.querySelector(".vt-picker button.vt-primary"));
    expect(calls.some((c) => c.command === "getWorld")).toBe(false);
    // The dialog shows once its code has loaded.
    await act(() => vi.dynamicImportSettled());
    const input = container.querySelector<HTMLInputElement>(".vt-dialog input[type=password]")!;
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(input, "not the password");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => {
      container.querySelector<HTMLFormElement>(".vt-dialog form")!.requestSubmit();
    });
    expect(calls.find((c) => c.command === "getWorld")?.args).toEqual(["w2", "not the password"]);
    expect(container.querySelector(".vt-dialog [role=alert]")?.textContent).toBe(
      "en:roomDialogs.thatPasswordDidNotUnlockThisWorld",
    );
    // Told in the dialog only, not again in the picker.
    expect(store.getState().error).toBeNull();
  });

  it("shows a failed open in the picker with a Close control that clears it", async () => {
    const failure = { code: "database", message: "The local storage could not be updated.", retryable: false };
    const { cues } = await render({ getWorld: () => Promise.reject(failure) });
    await click(container.querySelector(".vt-picker button.vt-primary"));
    const alert = container.querySelector(".vt-alert");
    expect(alert?.textContent).toContain("en:[The local storage could not be updated.]");
    expect(cues).toContain("error");
    await click(alert!.querySelector("button"));
    expect(container.querySelector(".vt-alert")).toBeNull();
  });

  it("switches the language through the core's preference", async () => {
    const { calls } = await render({ setLanguage: () => Promise.resolve(preferences({ language: "nl" })) });
    const select = container.querySelector<HTMLSelectElement>(".vt-language select")!;
    await act(async () => {
      select.value = "nl";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(calls.find((c) => c.command === "setLanguage")?.args).toEqual(["nl"]);
    expect(container.textContent).toContain("nl:startupWorldPicker.title");
  });
});

describe("ApplicationView undo status", () => {
  it("asks the core again whenever a change announces the undo state changed", async () => {
    const { calls, store } = await render({
      getUndoStatus: () => Promise.resolve({ canUndo: true, label: "Move object" }),
    });
    const before = calls.filter((c) => c.command === "getUndoStatus").length;
    await act(async () => {
      window.dispatchEvent(new Event("vantarel:undo-state-changed"));
    });
    expect(calls.filter((c) => c.command === "getUndoStatus").length).toBe(before + 1);
    expect(store.getState().undoStatus).toEqual({ canUndo: true, label: "Move object" });
  });
});

describe("StartupWorldPicker keyboard", () => {
  it("chooses with the arrow keys (wrapping around) and opens with Enter", async () => {
    // The chosen world is protected, so Enter asks for its password instead of loading it.
    const { calls } = await render({ getWorld: (roomId) => Promise.resolve(worldSwitch(world(roomId, "Chosen"))) });
    const picker = container.querySelector(".vt-picker")!;
    const press = (key: string) =>
      act(async () => {
        picker.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      });
    expect(document.activeElement?.className).toBe("vt-world-list");
    await press("ArrowDown");
    await press("ArrowDown");
    await press("ArrowUp");
    const chosen = () => container.querySelector(".vt-world.chosen .vt-world-name")?.textContent;
    expect(chosen()).toBe("Vault");
    await press("Enter");
    expect(calls.some((c) => c.command === "getWorld")).toBe(false);
    expect(container.querySelector(".vt-dialog")).not.toBeNull();
  });
});

describe("ApplicationView in a shown world", () => {
  const room = world("w1", "My room");
  async function inRoom(
    commandAnswers: Parameters<typeof fakeServices>[1] = {},
    coreEvents: CoreEventSource = quietCoreEvents,
  ) {
    const rendered = await render(
      {
        getWorld: () => Promise.resolve(worldSwitch(room)),
        getUndoStatus: () => Promise.resolve({ canUndo: true, label: "Move object" }),
      },
      commandAnswers,
      coreEvents,
    );
    await act(async () => {
      await rendered.store.getState().switchWorld("w1");
    });
    await act(() => roomFrameShown());
    return rendered;
  }

  it("scans the managed root silently and refreshes source statuses when a world is shown", async () => {
    const { calls, store } = await inRoom({
      synchronize_managed_root: () =>
        Promise.reject({ code: "unsupported", message: "Not available.", retryable: false }),
    });
    const commands = calls.map((c) => c.command);
    expect(commands).toContain("synchronize_managed_root");
    expect(commands).toContain("refresh_source_statuses");
    expect(store.getState().error).toBeNull();
  });

  it("refreshes the source statuses when the window gets the focus back", async () => {
    const { calls } = await inRoom();
    const refreshes = () => calls.filter((c) => c.command === "refresh_source_statuses").length;
    const before = refreshes();
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(refreshes()).toBe(before + 1);
  });

  it("keeps a failing background publication in view past the notices' fade until a pass gets through", async () => {
    let pass: (payload: WorkspaceSyncEvent) => void = () => undefined;
    const { store } = await inRoom(
      {},
      { ...quietCoreEvents, subscribeWorkspaceSync: (handler) => ((pass = handler), Promise.resolve(() => undefined)) },
    );
    const full = "There is not enough free disk space to finish this operation.";
    const failed: WorkspaceSyncEvent = {
      workspace: { status: "publishing_changes", workspaceIdShort: "ab12" },
      appliedOperations: 0,
      failure: { code: "io", message: full, retryable: false },
    };
    const shown = () => container.querySelector(".vt-notices")?.textContent ?? "";
    await act(async () => store.setState({ notice: "" }));
    vi.useFakeTimers();
    try {
      await act(async () => pass(failed));
      expect(shown()).toContain(`en:[${full}]`);
      // Long after every notice has faded it is still shown (the core tells a cause once), and a later pass
      // failing the same way shows it once.
      await act(async () => vi.advanceTimersByTime(NOTICE_DURATION_MS + LOCAL_NOTICE_DURATION_MS));
      expect(shown()).toBe(`en:[${full}]`);
      await act(async () => pass(failed));
      expect(shown()).toBe(`en:[${full}]`);
      await act(async () =>
        pass({ workspace: { status: "up_to_date", workspaceIdShort: "ab12" }, appliedOperations: 0 }),
      );
      expect(shown()).not.toContain(full);
    } finally {
      vi.useRealTimers();
    }
  });

  const pressUndo = (target: EventTarget, init: KeyboardEventInit = {}) =>
    act(async () => {
      target.dispatchEvent(new KeyboardEvent("keydown", { code: "KeyZ", ctrlKey: true, bubbles: true, ...init }));
    });

  it("Ctrl+Z undoes the last change", async () => {
    const { calls } = await inRoom({
      undo_last_action: () =>
        Promise.resolve({
          label: "Move object",
          startup: { rooms: [room], preferences: preferences(), activeRoomId: "w1", bootstrap: null },
        }),
    });
    await pressUndo(window);
    expect(calls.filter((c) => c.command === "undo_last_action")).toHaveLength(1);
  });

  it.each([
    ["in a text field", { target: "input" }],
    ["with Shift", { shiftKey: true }],
    ["repeating", { repeat: true }],
  ])("Ctrl+Z does nothing %s", async (_name, options) => {
    const { calls } = await inRoom({ undo_last_action: () => Promise.reject(new Error("not expected")) });
    const { target, ...init } = options as KeyboardEventInit & { target?: string };
    const field = document.createElement("input");
    container.appendChild(field);
    await pressUndo(target ? field : window, init);
    expect(calls.filter((c) => c.command === "undo_last_action")).toHaveLength(0);
  });
});
