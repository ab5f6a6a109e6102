import { describe, expect, it } from "vitest";

import { createInterfaceStore } from "./interfaceStore";
import type { BoxDto } from "./records";
import {
  bootstrap,
  box,
  deferred,
  fakeServices,
  roomFrameShown,
  world,
  worldState,
  worldSwitch,
  type CommandAnswers,
} from "../testStore";
import type { ManagedSyncResultDto } from "./records";

const shown = world("w1", "My room");
const failure = { code: "conflict", message: "The object was changed elsewhere.", retryable: false };

// A store that shows world w1 with one box, ready for guarded actions.
async function roomStore(commandAnswers: CommandAnswers = {}, storeAnswers: Parameters<typeof fakeServices>[0] = {}) {
  const fake = fakeServices({ getWorld: () => Promise.resolve(worldSwitch(shown)), ...storeAnswers }, commandAnswers);
  const store = createInterfaceStore(fake.services);
  await store.getState().initialize();
  await store.getState().switchWorld("w1");
  await roomFrameShown();
  store.setState({ boxes: [box()], notice: "" });
  fake.calls.length = 0;
  fake.cues.length = 0;
  return { ...fake, store };
}

type Store = Awaited<ReturnType<typeof roomStore>>["store"];

interface ActionCase {
  name: string;
  command: string;
  answer: unknown;
  run: (store: Store) => Promise<unknown>;
  cue: string | null;
  notice: string;
  check?: (store: Store) => void;
}

const actionCases: ActionCase[] = [
  {
    name: "createWorld",
    command: "create_world",
    answer: worldSwitch(world("w3", "Atelier"), [shown, world("w3", "Atelier")]),
    run: (s) => s.getState().createWorld("Atelier", 40, 30),
    cue: null,
    notice: "Atelier was created and opened.",
    check: (s) => expect(s.getState().room?.id).toBe("w3"),
  },
  {
    name: "addFolder",
    command: "choose_and_register_folder",
    answer: box({ id: "b2", name: "Photos", gridX: 0, gridZ: 9 }),
    run: (s) => s.getState().addFolder(0, 0, 9),
    cue: "boxCreate",
    notice: "Photos was added at grid position 1, 10. It stands beside Documents.",
    check: (s) => {
      expect(s.getState().boxes.map((b) => b.id)).toEqual(["b1", "b2"]);
      expect(s.getState().selectedId).toBe("b2");
    },
  },
  {
    name: "duplicateBoxReference",
    command: "duplicate_box_reference",
    answer: box({ id: "b3" }),
    run: (s) => s.getState().duplicateBoxReference("b1", 1),
    cue: "boxCreate",
    notice: "Another spatial reference to Documents was placed in this world.",
  },
  {
    name: "updateAppearance",
    command: "update_box_appearance",
    answer: box({ name: "Papers", color: "#112233", revision: 2 }),
    run: (s) => s.getState().updateAppearance("b1", "Papers", "#112233", "medium", 1),
    cue: "success",
    notice: "The appearance of Papers was saved.",
    check: (s) => expect(s.getState().boxes).toEqual([box({ name: "Papers", color: "#112233", revision: 2 })]),
  },
  {
    name: "unpackBoxPermanently",
    command: "unpack_box_permanently",
    answer: { boxes: [box({ id: "c1" }), box({ id: "c2" })], skippedEntries: 1 },
    run: (s) => s.getState().unpackBoxPermanently("b1", 1),
    cue: "build",
    notice:
      "Documents was permanently unpacked by one layer into 2 objects. 1 unsupported reference was skipped safely.",
    check: (s) => {
      expect(s.getState().boxes.map((b) => b.id)).toEqual(["c1", "c2"]);
      expect(s.getState().selectedId).toBe("c1");
    },
  },
  {
    name: "removeBox",
    command: "remove_box_reference",
    answer: undefined,
    run: (s) => s.getState().removeBox("b1", 1),
    cue: "delete",
    notice: "",
    check: (s) => expect(s.getState().boxes).toEqual([]),
  },
  {
    name: "setWorldPasswordForRoom",
    command: "set_world_password",
    answer: world("w1", "My room", { passwordProtected: true, revision: 2 }),
    run: (s) => s.getState().setWorldPasswordForRoom("w1", null, "secret"),
    cue: "success",
    notice: "My room is now password protected.",
    check: (s) => {
      expect(s.getState().room?.passwordProtected).toBe(true);
      expect(s.getState().rooms[0]?.revision).toBe(2);
    },
  },
];

describe("guarded actions", () => {
  it.each(actionCases)("$name applies the result, plays its cue and sets the notice", async (c) => {
    const { store, calls, cues } = await roomStore({ [c.command]: () => Promise.resolve(c.answer) });
    const result = await c.run(store);
    expect(result === undefined || result === true).toBe(true);
    expect(calls.map((call) => call.command)).toEqual([c.command]);
    if (c.cue) expect(cues).toContain(c.cue);
    expect(store.getState().notice).toBe(c.notice);
    expect(store.getState().busyId).toBeNull();
    expect(store.getState().error).toBeNull();
    c.check?.(store);
  });

  it.each(actionCases)("$name is refused without a call while another action is busy", async (c) => {
    const { store, calls } = await roomStore({ [c.command]: () => Promise.resolve(c.answer) });
    store.setState({ busyId: "plan" });
    await c.run(store);
    expect(calls).toEqual([]);
    expect(store.getState().busyId).toBe("plan");
  });

  it.each(actionCases)("$name stores the failure and releases the busy marker", async (c) => {
    const { store } = await roomStore({ [c.command]: () => Promise.reject(failure) });
    const before = store.getState().boxes;
    const result = await c.run(store);
    expect(result === undefined || result === false).toBe(true);
    expect(store.getState().error).toEqual(failure);
    expect(store.getState().busyId).toBeNull();
    expect(store.getState().boxes).toBe(before);
  });

  it("marks itself busy with its tag while the command runs", async () => {
    const answer = deferred<unknown>();
    const { store } = await roomStore({ choose_and_register_folder: () => answer.promise });
    const running = store.getState().addFolder(1, 0, 1);
    expect(store.getState().busyId).toBe("add");
    expect(await store.getState().duplicateBoxReference("b1", 1)).toBe(false);
    answer.resolve(null);
    expect(await running).toBe(false);
    expect(store.getState().notice).toBe("");
  });

  it("refuses everything while loading", async () => {
    const fake = fakeServices({}, { create_world: () => Promise.resolve(worldSwitch(shown)) });
    const store = createInterfaceStore(fake.services);
    expect(await store.getState().createWorld("A", 10, 10)).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it("deleting a world that is not shown changes only the world list, preferences and backup warning", async () => {
    const other = world("w2", "Vault");
    const { store } = await roomStore({
      delete_world: () => Promise.resolve(worldState(shown, { backupWarning: "startup.automaticBackupsUnavailable" })),
    });
    store.setState({ rooms: [shown, other], selectedId: "b1" });
    expect(await store.getState().deleteWorld("w2")).toBe(true);
    const state = store.getState();
    expect(state.rooms.map((r) => r.id)).toEqual(["w1"]);
    expect(state.room?.id).toBe("w1");
    expect(state.boxes).toEqual([box()]);
    expect(state.selectedId).toBe("b1");
    expect(state.backupWarning).toBe("startup.automaticBackupsUnavailable");
    expect(state.notice).toBe("Vault was deleted from Vantarel. Real files and folders were not changed.");
  });

  it("an export that the user cancelled says so and returns false", async () => {
    const { store } = await roomStore({ choose_and_export_world_package: () => Promise.resolve(null) });
    expect(await store.getState().exportWorldPackage("w1", null, true, true)).toBe(false);
    expect(store.getState().notice).toBe("World export was canceled.");
  });

  it("an export lists its contents and translated warnings", async () => {
    const { store } = await roomStore({
      choose_and_export_world_package: () =>
        Promise.resolve({
          fileName: "room.vantarel",
          contentIncluded: false,
          sourceCount: 0,
          directoryCount: 0,
          fileCount: 0,
          warnings: ["Posters were left out."],
        }),
    });
    expect(await store.getState().exportWorldPackage("w1", null, false, false)).toBe(true);
    expect(store.getState().notice).toBe(
      "My room was exported as room.vantarel. It contains the world layout without folder or file objects. Posters were left out.",
    );
  });

  it("moving managed boxes with an empty selection calls nothing", async () => {
    const { store, calls } = await roomStore();
    expect(await store.getState().moveManagedBoxesIntoBox([], "b1")).toBe(false);
    expect(calls).toEqual([]);
  });

  it("a failed open refreshes the source statuses before storing the error", async () => {
    const order: string[] = [];
    const { store } = await roomStore({
      open_source: () => Promise.reject(failure),
      refresh_source_statuses: () => {
        order.push(`refresh error=${store.getState().error === null}`);
        return Promise.resolve([{ referenceId: "b1", status: "missing" }]);
      },
    });
    expect(await store.getState().openSource("b1")).toBe(false);
    expect(order).toEqual(["refresh error=true"]);
    expect(store.getState().boxes[0]?.status).toBe("missing");
    expect(store.getState().error).toEqual(failure);
  });
});

describe("moveBox", () => {
  it("moves the box at once and takes the core's record on success", async () => {
    const answer = deferred<BoxDto>();
    const { store, cues } = await roomStore({ move_box: () => answer.promise });
    const running = store.getState().moveBox("b1", 7, 0, 8, 1, 1);
    expect(store.getState().boxes[0]).toMatchObject({ gridX: 7, gridZ: 8, rotationQuarterTurns: 1 });
    expect(store.getState().busyId).toBe("b1");
    answer.resolve(box({ gridX: 7, gridZ: 8, rotationQuarterTurns: 1, revision: 2 }));
    expect(await running).toBe(true);
    expect(store.getState().boxes[0]?.revision).toBe(2);
    expect(cues).toContain("boxMove");
    expect(store.getState().notice).toBe("Documents was placed on the grid.");
  });

  const coreWith = (record: BoxDto | null) => () => {
    const state = worldState(shown);
    if (state.bootstrap) state.bootstrap.boxes = record ? [record] : [];
    return Promise.resolve(state);
  };

  it.each([
    [
      "the core applied the change",
      coreWith(box({ gridX: 7, gridZ: 8, revision: 2 })),
      true,
      { gridX: 7, revision: 2 },
    ],
    ["the core kept the old place", coreWith(box()), false, { gridX: 3, revision: 1 }],
    ["the core moved it but not newer", coreWith(box({ gridX: 7, gridZ: 8 })), false, { gridX: 7, revision: 1 }],
    ["the box is gone from the core", coreWith(null), false, { gridX: 3, revision: 1 }],
    ["the verification fails too", () => Promise.reject(failure), false, { gridX: 3, revision: 1 }],
  ])("a lost answer is verified: %s", async (_name, getBootstrap, saved, expected) => {
    const { store } = await roomStore({ move_box: () => Promise.reject(failure), get_bootstrap: getBootstrap });
    expect(await store.getState().moveBox("b1", 7, 0, 8, 0, 1)).toBe(saved);
    const state = store.getState();
    expect(state.boxes[0]).toMatchObject(expected);
    expect(state.busyId).toBeNull();
    if (saved) {
      expect(state.error).toBeNull();
      expect(state.notice).toBe(
        "Vantarel verified that the change to Documents was saved despite an interrupted response.",
      );
    } else {
      expect(state.error).toEqual(failure);
      expect(state.notice).toBe("The change to Documents was not saved. The last confirmed position was restored.");
    }
  });
});

const page = (overrides: Partial<ManagedSyncResultDto> = {}): ManagedSyncResultDto => ({
  config: { homeRoomId: "w1", landingGridX: 1, landingGridZ: 1, revision: 3 },
  processedEntries: 0,
  queuedEntries: 0,
  createdObjects: 0,
  preservedObjects: 0,
  newNestedItems: 0,
  skippedEntries: 0,
  scannedAt: 1_797_328_800_000,
  hasMore: false,
  boxes: [],
  removedBoxIds: [],
  removedWallPosterIds: [],
  ...overrides,
});

describe("managed-root synchronisation", () => {
  it("pages until the core has no more, forcing a rescan only for the first page", async () => {
    const pages = [
      page({ hasMore: true, createdObjects: 2, boxes: [box({ id: "m1" })], skippedEntries: 1 }),
      page({ preservedObjects: 1, removedBoxIds: ["b1"], skippedEntries: 3, queuedEntries: 4 }),
    ];
    const { store, calls } = await roomStore({ synchronize_managed_root: () => Promise.resolve(pages.shift()) });
    store.setState({ selectedId: "b1" });
    expect(await store.getState().synchronizeManagedRoot(true)).toBe(true);
    expect(calls.map((c) => c.args[0])).toEqual([{ forceRescan: true }, { forceRescan: false }]);
    const state = store.getState();
    expect(state.boxes.map((b) => b.id)).toEqual(["m1"]);
    expect(state.selectedId).toBeNull();
    expect(state.managedSyncQueued).toBe(4);
    expect(state.managedSyncBusy).toBe(false);
    expect(state.notice).toBe(
      "Vantarel workspace scan complete: 2 new objects, 1 renamed or moved objects preserved, 1 removed representations. 3 unsafe or unreadable entries were skipped.",
    );
  });

  it.each([
    [page(), "The Vantarel workspace is up to date."],
    [page({ skippedEntries: 2 }), "The Vantarel workspace is up to date. 2 unsafe or unreadable entries were skipped."],
    [page({ newNestedItems: 5 }), "Vantarel workspace scan complete: 5 new nested items."],
  ])("a requested scan reports %#", async (result, text) => {
    const { store } = await roomStore({ synchronize_managed_root: () => Promise.resolve(result) });
    await store.getState().synchronizeManagedRoot(true);
    expect(store.getState().notice).toBe(text);
  });

  it("a silent scan sets no notice and keeps its failure to itself", async () => {
    const { store } = await roomStore({ synchronize_managed_root: () => Promise.reject(failure) });
    expect(await store.getState().synchronizeManagedRoot()).toBe(false);
    expect(store.getState().error).toBeNull();
    expect(store.getState().notice).toBe("");
  });

  it("is single-flight", async () => {
    const answer = deferred<ManagedSyncResultDto>();
    const { store, calls } = await roomStore({ synchronize_managed_root: () => answer.promise });
    const first = store.getState().synchronizeManagedRoot();
    expect(store.getState().synchronizeManagedRoot(true)).toBe(first);
    answer.resolve(page());
    await first;
    expect(calls).toHaveLength(1);
  });

  it("a result that arrives while the picker shows changes no boxes but keeps the scan status", async () => {
    const fake = fakeServices();
    const store = createInterfaceStore(fake.services);
    await store.getState().initialize();
    store.getState().applyManagedSyncResult(page({ boxes: [box({ id: "m1" })], queuedEntries: 2 }));
    const state = store.getState();
    expect(state.boxes).toEqual([]);
    expect(state.managedSync?.revision).toBe(3);
    expect(state.managedSyncQueued).toBe(2);
    expect(state.managedSyncLastScanAt).toBe(1_797_328_800_000);
  });

  it("upserts only boxes of the shown world", async () => {
    const { store } = await roomStore();
    store
      .getState()
      .applyManagedSyncResult(
        page({ boxes: [box({ id: "b1", name: "Renamed" }), box({ id: "x", roomId: "w9" }), box({ id: "m2" })] }),
      );
    expect(store.getState().boxes.map((b) => [b.id, b.name])).toEqual([
      ["b1", "Renamed"],
      ["m2", "Documents"],
    ]);
  });
});

// After a delete nothing is selected, wherever the selection was, and the notice says where the item went.
describe("deleting", () => {
  const managed = box({ id: "m1", name: "Plans", managed: true });
  const other = box({ id: "b2", name: "Photos" });
  const deleteCases: {
    name: string;
    command: string;
    answer: unknown;
    run: (store: Store) => Promise<unknown>;
    boxes: string[];
    notice: string;
  }[] = [
    {
      name: "a managed box into the trash",
      command: "delete_managed_box",
      answer: { removedBoxIds: ["m1"], removedWallPosterIds: [], movedToTrash: true },
      run: (s) => s.getState().removeBox("m1", 1),
      boxes: ["b2"],
      notice: "“Plans” was moved to Vantarel Trash. Press Ctrl+Z to put it back.",
    },
    {
      name: "a managed box whose item is shown elsewhere",
      command: "delete_managed_box",
      answer: { removedBoxIds: ["m1"], removedWallPosterIds: [], movedToTrash: false },
      run: (s) => s.getState().removeBox("m1", 1),
      boxes: ["b2"],
      notice: "“Plans” was removed from this world; the real item stays where it is. Press Ctrl+Z to put it back.",
    },
    {
      name: "an external box",
      command: "remove_box_reference",
      answer: undefined,
      run: (s) => s.getState().removeBox("b2", 1),
      boxes: ["m1"],
      notice: "",
    },
    {
      name: "one named entry of a managed box",
      command: "delete_managed_entries",
      answer: 1,
      run: (s) => s.getState().deleteManagedEntries("m1", [{ id: "e1", kind: "file", name: "notes.md" }]),
      boxes: ["m1", "b2"],
      notice: "“notes.md” was moved to Vantarel Trash. Press Ctrl+Z to put it back.",
    },
    {
      name: "several entries of a managed box",
      command: "delete_managed_entries",
      answer: 2,
      run: (s) =>
        s.getState().deleteManagedEntries("m1", [
          { id: "e1", kind: "file", name: "notes.md" },
          { id: "e2", kind: "directory", name: "Old" },
          { id: "e3", kind: "file", name: "shown.md" },
        ]),
      boxes: ["m1", "b2"],
      notice: "2 real items were moved to Vantarel Trash. Press Ctrl+Z to put them back.",
    },
  ];

  it.each(deleteCases)("$name leaves nothing selected and says where it went", async (c) => {
    for (const selected of ["m1", "b2"]) {
      const { store, calls, cues } = await roomStore({ [c.command]: () => Promise.resolve(c.answer) });
      store.setState({ boxes: [managed, other], selectedId: selected });
      expect(await c.run(store)).toBe(true);
      expect(calls.map((call) => call.command)).toEqual([c.command]);
      expect(calls[0]?.args[0]).not.toHaveProperty("selections.0.name");
      expect(cues).toContain("delete");
      const state = store.getState();
      expect(state.boxes.map((b) => b.id)).toEqual(c.boxes);
      expect(state.selectedId).toBeNull();
      expect(state.notice).toBe(c.notice);
    }
  });
});

describe("undo", () => {
  it("applies the returned world state and names what was undone", async () => {
    const after = worldState(shown);
    const { store, cues } = await roomStore({
      undo_last_action: () => Promise.resolve({ label: "Move object", startup: after }),
    });
    store.setState({ undoStatus: { canUndo: true, label: "Move object" }, selectedId: "b1" });
    expect(await store.getState().undoLastAction()).toBe(true);
    const state = store.getState();
    expect(cues).toContain("success");
    expect(state.notice).toBe("Undid: Move object.");
    expect(state.boxes).toEqual(bootstrap(shown).boxes);
    expect(state.selectedId).toBeNull();
    expect(state.undoStatus).toEqual({ canUndo: false, label: null });
    expect(state.busyId).toBeNull();
  });

  it("names the deleted items it left in the trash", async () => {
    const { store } = await roomStore({
      undo_last_action: () =>
        Promise.resolve({
          label: "Move real managed items to Vantarel Trash",
          startup: worldState(shown),
          keptInTrash: ["two.txt", "Old"],
        }),
    });
    store.setState({ undoStatus: { canUndo: true, label: "Move real managed items to Vantarel Trash" } });
    expect(await store.getState().undoLastAction()).toBe(true);
    expect(store.getState().notice).toBe(
      "Undid: Move real managed items to Vantarel Trash. Not put back, because it changed in Vantarel Trash, " +
        "is no longer there, or its old place is taken: “two.txt”, “Old”.",
    );
  });

  it("does nothing when there is nothing to undo or something is busy", async () => {
    const { store, calls } = await roomStore({ undo_last_action: () => Promise.reject(failure) });
    expect(await store.getState().undoLastAction()).toBe(false);
    store.setState({ undoStatus: { canUndo: true, label: "x" }, busyId: "plan" });
    expect(await store.getState().undoLastAction()).toBe(false);
    expect(calls).toEqual([]);
  });

  it("stores a failure", async () => {
    const { store } = await roomStore({ undo_last_action: () => Promise.reject(failure) });
    store.setState({ undoStatus: { canUndo: true, label: "x" } });
    expect(await store.getState().undoLastAction()).toBe(false);
    expect(store.getState().error).toEqual(failure);
    expect(store.getState().busyId).toBeNull();
  });

  // A scan's result that came while the undo was on its way may be newer than the undone world state:
  // the world is read again rather than left without what the scan added.
  it.each([
    ["a scan's result came meanwhile", true, ["undo_last_action", "getBootstrap", "getUndoStatus"]],
    ["nothing came meanwhile", false, ["undo_last_action"]],
  ])("reads the world again when %s", async (_name, scanned, commands) => {
    const undone = deferred<unknown>();
    const arrived = box({ id: "m9", name: "Arrived" });
    const { store, calls } = await roomStore(
      { undo_last_action: () => undone.promise },
      {
        getBootstrap: () =>
          Promise.resolve(worldState(shown, { bootstrap: { ...bootstrap(shown), boxes: [arrived] } })),
      },
    );
    store.setState({ undoStatus: { canUndo: true, label: "Add storage container" } });
    const undoing = store.getState().undoLastAction();
    if (scanned) store.getState().applyManagedSyncResult(page({ boxes: [arrived] }));
    undone.resolve({ label: "Add storage container", startup: worldState(shown) });
    expect(await undoing).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls.map((c) => c.command)).toEqual(commands);
    expect(store.getState().boxes.some((b) => b.id === "m9")).toBe(scanned);
  });

  it("a refresh reads the world again while scans' results come during it, until none came", async () => {
    const arrived = box({ id: "m9", name: "Arrived" });
    const [first, second] = [deferred<ReturnType<typeof worldState>>(), deferred<ReturnType<typeof worldState>>()];
    let asked = 0;
    const { store } = await roomStore({}, { getBootstrap: () => (asked++ === 0 ? first : second).promise });
    const refreshing = store.getState().refreshAfterWorkspaceSync();
    store.getState().applyManagedSyncResult(page({ boxes: [arrived] }));
    first.resolve(worldState(shown));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(asked).toBe(2);
    second.resolve(worldState(shown, { bootstrap: { ...bootstrap(shown), boxes: [arrived] } }));
    await refreshing;
    expect(asked).toBe(2);
    expect(store.getState().boxes.map((b) => b.id)).toEqual(["m9"]);
  });
});

describe("workspace", () => {
  it.each([
    [
      "conflict_requires_attention",
      0,
      "Workspace synchronization preserved a conflict that requires attention in Settings.",
    ],
    [
      "workspace_metadata_is_invalid",
      0,
      "Invalid workspace metadata was skipped. The last valid local world remains intact.",
    ],
    ["up_to_date", 2, "Workspace synchronization completed: 1 published, 2 applied."],
  ])("synchronising with status %s", async (status, applied, text) => {
    const { store, calls } = await roomStore({
      synchronize_portable_workspace: () =>
        Promise.resolve({
          workspace: { status, workspaceIdShort: "ab12" },
          publishedOperations: 1,
          appliedOperations: applied,
        }),
    });
    const reloads = () => calls.filter((c) => c.command === "getBootstrap").length;
    // A background pass had failed: the one asked for got through.
    store.setState({ publicationFailure: "There is not enough free disk space to finish this operation." });
    expect(await store.getState().synchronizeWorkspace()).toBe(true);
    expect(store.getState().publicationFailure).toBeNull();
    expect(store.getState().notice).toBe(text);
    expect(store.getState().workspace?.status).toBe(status);
    expect(reloads()).toBe(applied > 0 ? 1 : 0);
    expect(store.getState().workspaceBusy).toBe(false);
  });

  it("a non-empty folder for a new workspace is activated only after the user agrees", async () => {
    for (const agrees of [true, false]) {
      const { store, calls, answerConfirmations } = await roomStore({
        choose_workspace_folder: () => Promise.resolve({ selectionId: "s1", displayName: "Docs", nonEmpty: true }),
        activate_workspace_selection: () => Promise.resolve(undefined),
      });
      answerConfirmations(agrees);
      expect(await store.getState().chooseWorkspace("create_new")).toBe(agrees);
      const activation = calls.find((c) => c.command === "activate_workspace_selection");
      expect(activation?.args[0]).toEqual(agrees ? { selectionId: "s1", confirmNonEmpty: true } : undefined);
    }
  });
});
