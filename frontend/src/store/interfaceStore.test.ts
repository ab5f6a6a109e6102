import { describe, expect, it } from "vitest";

import { createInterfaceStore, fillPlaceholders } from "./interfaceStore";
import { deferred, fakeServices, preferences, startupIndex, world, worldState, worldSwitch } from "../testStore";
import type { StartupIndexDto } from "./records";

async function startedStore(answers: Parameters<typeof fakeServices>[0] = {}) {
  const fake = fakeServices(answers);
  const store = createInterfaceStore(fake.services);
  await store.getState().initialize();
  return { ...fake, store };
}

describe("initialize", () => {
  it("loads the light index and the undo status, applying language and sound first", async () => {
    const order: string[] = [];
    const fake = fakeServices({
      getStartupIndex: () =>
        Promise.resolve(
          startupIndex({
            preferences: preferences({ language: "nl", soundEnabled: false }),
            backupWarning: "startup.automaticBackupsUnavailable",
          }),
        ),
      getUndoStatus: () => Promise.resolve({ canUndo: true, label: "Create world" }),
    });
    const store = createInterfaceStore(fake.services);
    const loadLanguage = fake.services.loadLanguage;
    fake.services.loadLanguage = (language) => {
      order.push(`language while loading=${store.getState().loading}`);
      return loadLanguage(language);
    };
    expect(store.getState().loading).toBe(true);

    await store.getState().initialize();

    const state = store.getState();
    expect(order).toEqual(["language while loading=true"]);
    expect(fake.languages).toEqual(["nl"]);
    expect(fake.sound).toEqual([false]);
    expect(state.loading).toBe(false);
    expect(state.availableWorlds.map((w) => w.id)).toEqual(["w1", "w2"]);
    expect(state.lastOpenedWorldId).toBe("w1");
    expect(state.backupWarning).toBe("startup.automaticBackupsUnavailable");
    expect(state.managedSync).toBeNull();
    expect(state.workspace).toBeNull();
    expect(state.undoStatus).toEqual({ canUndo: true, label: "Create world" });
    expect(state.room).toBeNull();
    expect(fake.calls.map((c) => c.command).sort()).toEqual(["getStartupIndex", "getUndoStatus"]);
  });

  it("reads an empty last opened world as none", async () => {
    const { store } = await startedStore({
      getStartupIndex: () => Promise.resolve(startupIndex({ lastOpenedWorldId: "" })),
    });
    expect(store.getState().lastOpenedWorldId).toBeNull();
  });

  it("is single-flight: a second call while one runs gets the running one", async () => {
    const index = deferred<StartupIndexDto>();
    const fake = fakeServices({ getStartupIndex: () => index.promise });
    const store = createInterfaceStore(fake.services);
    const first = store.getState().initialize();
    const second = store.getState().initialize();
    expect(second).toBe(first);
    index.resolve(startupIndex());
    await first;
    expect(fake.calls.filter((c) => c.command === "getStartupIndex")).toHaveLength(1);
  });

  it.each([
    [
      "an error record is kept as it came",
      { code: "database", message: "The local storage could not be updated.", retryable: false },
      { code: "database", message: "The local storage could not be updated.", retryable: false },
    ],
    [
      "anything else becomes the store's io error",
      new TypeError("bridge gone"),
      { code: "io", message: "Something went wrong while running the local operation.", retryable: true },
    ],
  ])("stores a failure and ends loading: %s", async (_name, failure, stored) => {
    const { store } = await startedStore({ getStartupIndex: () => Promise.reject(failure) });
    expect(store.getState().loading).toBe(false);
    expect(store.getState().error).toEqual(stored);
    expect(store.getState().availableWorlds).toEqual([]);
  });
});

describe("initialize without the undo status", () => {
  it("fails as a whole: the picker shows the error and no worlds", async () => {
    const unsupported = {
      code: "unsupported",
      message: "This action is not available in this version of Vantarel.",
      retryable: false,
    };
    const { store } = await startedStore({ getUndoStatus: () => Promise.reject(unsupported) });
    expect(store.getState()).toMatchObject({ loading: false, error: unsupported, availableWorlds: [] });
  });
});

describe("switchWorld", () => {
  it("is refused while start-up runs, without a call", async () => {
    const fake = fakeServices({ getStartupIndex: () => new Promise(() => {}) });
    const store = createInterfaceStore(fake.services);
    void store.getState().initialize();
    expect(await store.getState().switchWorld("w1")).toBe(false);
    expect(fake.calls.some((c) => c.command === "getWorld")).toBe(false);
  });

  it("applies the switch in one update and merges the world list", async () => {
    const renamed = world("w1", "My renamed room");
    const added = world("w3", "Workshop", { passwordProtected: true });
    const { store, calls, sound } = await startedStore({
      getWorld: () => Promise.resolve(worldSwitch(renamed, [renamed, added])),
    });
    store.getState().selectBox("stale");
    const updates: { room: string | null; notice: string; boxes: number }[] = [];
    store.subscribe((state) =>
      updates.push({ room: state.room?.id ?? null, notice: state.notice, boxes: state.boxes.length }),
    );

    expect(await store.getState().switchWorld("w1", null)).toBe(true);

    const state = store.getState();
    expect(calls.find((c) => c.command === "getWorld")?.args).toEqual(["w1", null]);
    expect(state.room?.name).toBe("My renamed room");
    expect(state.floorPlan?.roomId).toBe("w1");
    expect(state.boxes.map((b) => b.id)).toEqual(["w1-box"]);
    expect(state.loadedWorkspaceSession).toEqual({ worldId: "w1", items: [] });
    expect(state.lastOpenedWorldId).toBe("w1");
    expect(state.selectedId).toBeNull();
    const { gridWidth, gridDepth, createdAt, updatedAt } = renamed;
    const apart = { gridWidth, gridDepth, createdAt, updatedAt };
    expect(state.availableWorlds).toEqual([
      { id: "w1", name: "My renamed room", passwordProtected: false, loadable: true, ...apart },
      { id: "w2", name: "Vault", passwordProtected: true, loadable: true },
      { id: "w3", name: "Workshop", passwordProtected: true, loadable: true, ...apart },
    ]);
    expect(state.notice).toBe("You are now in My renamed room.");
    expect(state.busyId).toBeNull();
    expect(sound.at(-1)).toBe(true);
    // The world arrives whole: no update shows a half-switched state.
    const shown = updates.filter((update) => update.room === "w1");
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.every((update) => update.notice !== "" && update.boxes === 1)).toBe(true);
  });

  it("returns true without a call for the world already shown", async () => {
    const { store, calls } = await startedStore({
      getWorld: () => Promise.resolve(worldSwitch(world("w1", "My room"))),
    });
    await store.getState().switchWorld("w1");
    const before = calls.length;
    expect(await store.getState().switchWorld("w1")).toBe(true);
    expect(calls.length).toBe(before);
  });

  it("refuses a second guarded action while one runs", async () => {
    const answer = deferred<ReturnType<typeof worldSwitch>>();
    const { store, calls } = await startedStore({
      getWorld: () => answer.promise,
      setLanguage: () => Promise.resolve(preferences()),
    });
    const first = store.getState().switchWorld("w1");
    expect(store.getState().busyId).toBe("world");
    expect(await store.getState().switchWorld("w2")).toBe(false);
    expect(await store.getState().setLanguage("nl")).toBe(false);
    answer.resolve(worldSwitch(world("w1", "My room")));
    expect(await first).toBe(true);
    expect(calls.filter((c) => c.command === "getWorld")).toHaveLength(1);
    expect(calls.some((c) => c.command === "setLanguage")).toBe(false);
  });

  it("keeps the picker and stores the error on failure", async () => {
    const denied = { code: "permission_denied", message: "Enter the password to open this world.", retryable: false };
    const { store } = await startedStore({ getWorld: () => Promise.reject(denied) });
    expect(await store.getState().switchWorld("w2", "wrong password")).toBe(false);
    expect(store.getState().room).toBeNull();
    expect(store.getState().error).toEqual(denied);
    expect(store.getState().busyId).toBeNull();
  });

  it("clears the previous error and notice when it starts", async () => {
    let answer: Promise<ReturnType<typeof worldSwitch>> = Promise.reject({ code: "io", message: "x", retryable: true });
    const { store } = await startedStore({ getWorld: () => answer });
    await store.getState().switchWorld("w1");
    expect(store.getState().error).not.toBeNull();
    const later = deferred<ReturnType<typeof worldSwitch>>();
    answer = later.promise;
    store.setState({ notice: "old" });
    const pending = store.getState().switchWorld("w1");
    expect(store.getState().error).toBeNull();
    expect(store.getState().notice).toBe("");
    later.resolve(worldSwitch(world("w1", "My room")));
    expect(await pending).toBe(true);
  });
});

describe("setLanguage", () => {
  it("switches the catalog before the preferences change and says so in the new language", async () => {
    const dutch = preferences({ language: "nl" });
    const { store, calls, languages } = await startedStore({ setLanguage: () => Promise.resolve(dutch) });
    let languageAtChange = "";
    store.subscribe((state, previous) => {
      if (state.preferences !== previous.preferences) languageAtChange = languages.at(-1) ?? "";
    });

    expect(await store.getState().setLanguage("nl")).toBe(true);

    expect(calls.find((c) => c.command === "setLanguage")?.args).toEqual(["nl"]);
    expect(languageAtChange).toBe("nl");
    expect(store.getState().preferences?.language).toBe("nl");
    expect(store.getState().notice).toBe("De interfacetaal is opgeslagen.");
  });

  it("keeps the language when the core refuses", async () => {
    const { store, languages } = await startedStore({
      setLanguage: () => Promise.reject({ code: "validation", message: "Choose English or Dutch.", retryable: false }),
    });
    expect(await store.getState().setLanguage("fr")).toBe(false);
    expect(store.getState().preferences?.language).toBe("en");
    expect(languages).toEqual(["en"]);
    expect(store.getState().error?.code).toBe("validation");
  });
});

describe("importWorldPackage", () => {
  it("gives the cancellation notice when the user cancels the dialog", async () => {
    const { store } = await startedStore({ importWorldPackage: () => Promise.resolve(null) });
    expect(await store.getState().importWorldPackage()).toBe(false);
    expect(store.getState().notice).toBe("World import was canceled.");
    expect(store.getState().error).toBeNull();
  });

  it("switches to the imported world and lists its warnings", async () => {
    const imported = world("w9", "Imported");
    const { store, cues } = await startedStore({
      importWorldPackage: () =>
        Promise.resolve({ ...worldSwitch(imported), sourceCount: 0, warnings: ["One poster was skipped."] }),
    });
    expect(await store.getState().importWorldPackage()).toBe(true);
    expect(store.getState().room?.id).toBe("w9");
    expect(cues).toEqual(["success"]);
    expect(store.getState().notice).toBe(
      "Imported was imported and opened. This package contained the world layout only. One poster was skipped.",
    );
  });
});

describe("refreshAfterWorkspaceSync", () => {
  it("shows the core's active world and keeps the selection only while its box exists", async () => {
    const room = world("w1", "My room");
    const { store } = await startedStore({ getBootstrap: () => Promise.resolve(worldState(room)) });
    store.getState().selectBox("w1-box");
    await store.getState().refreshAfterWorkspaceSync();
    expect(store.getState().room?.id).toBe("w1");
    expect(store.getState().selectedId).toBe("w1-box");

    store.getState().selectBox("gone");
    await store.getState().refreshAfterWorkspaceSync();
    expect(store.getState().selectedId).toBeNull();
  });

  it("records a protected active world whose contents the core withheld as locked", async () => {
    const { store } = await startedStore({
      getBootstrap: () => Promise.resolve(worldState(null, { activeRoomId: "w2", rooms: [world("w2", "Vault")] })),
    });
    await store.getState().refreshAfterWorkspaceSync();
    expect(store.getState().room).toBeNull();
    expect(store.getState().lockedRoomId).toBe("w2");
  });

  it("waits for a running start-up first", async () => {
    const index = deferred<StartupIndexDto>();
    const order: string[] = [];
    const fake = fakeServices({
      getStartupIndex: () => index.promise.then((value) => (order.push("index"), value)),
      getBootstrap: () => (order.push("bootstrap"), Promise.resolve(worldState(world("w1", "My room")))),
    });
    const store = createInterfaceStore(fake.services);
    const started = store.getState().initialize();
    const refreshed = store.getState().refreshAfterWorkspaceSync();
    index.resolve(startupIndex());
    await Promise.all([started, refreshed]);
    expect(order).toEqual(["index", "bootstrap"]);
    expect(store.getState().room?.id).toBe("w1");
  });
});

describe("fillPlaceholders", () => {
  it.each([
    ["You are now in {{name}}.", { name: "Atelier" }, "You are now in Atelier."],
    ["{{count}} of {{count}}", { count: 2 }, "2 of 2"],
    ["{{missing}} stays", {}, "{{missing}} stays"],
    ["{detail} is not a placeholder", { detail: "x" }, "{detail} is not a placeholder"],
  ])("%s", (text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});
