import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  CLOSE_FAILED,
  DISCARD_QUESTION,
  RESTORE_FAILED,
  SAVE_FAILED,
  STOP_TERMINAL_QUESTION,
  WorkspaceSessionController,
  type TerminalHandle,
  type WorkspaceSessionPort,
} from "./WorkspaceSessionController";
import { item } from "./testItems";
import type { WorkspaceItemDto, WorkspaceItemUpdateInput, WorkspaceViewerState } from "../client/workspaceRecords";

const conflict = { code: "conflict", message: "The item changed elsewhere.", retryable: false };

// The core's side: the stored items with their revisions; every update checks the expected revision.
class FakeCore implements WorkspaceSessionPort {
  stored = new Map<string, WorkspaceItemDto>();
  updates: WorkspaceItemUpdateInput[] = [];
  calls: string[] = [];
  failNextUpdate: unknown = null;
  failCreate: unknown = null;
  loadFailure: unknown = null;
  // While set, updates wait for it (a save still running).
  hold: Promise<void> | null = null;

  constructor(items: WorkspaceItemDto[] = []) {
    for (const it of items) this.stored.set(it.id, it);
  }
  async loadWorkspaceSession({ worldId }: { worldId: string }) {
    this.calls.push(`load ${worldId}`);
    if (this.loadFailure) throw this.loadFailure;
    const items = [...this.stored.values()].filter((it) => it.worldId === worldId);
    return { worldId, activeItemId: items[0]?.id ?? null, items, skippedInvalidRecords: 2, revision: 1 };
  }
  async createWorkspaceItem({ input }: { input: Parameters<WorkspaceSessionPort["createWorkspaceItem"]>[0]["input"] }) {
    this.calls.push("create");
    if (this.failCreate) throw this.failCreate;
    const created = {
      ...item(`n${this.stored.size + 1}`, input.itemKind),
      ...input,
      id: `n${this.stored.size + 1}`,
      revision: 1,
      lastUsedAt: 5000,
    };
    this.stored.set(created.id, created);
    return created;
  }
  async updateWorkspaceItem({ input }: { input: WorkspaceItemUpdateInput }) {
    this.updates.push(structuredClone(input));
    if (this.hold) await this.hold;
    if (this.failNextUpdate) {
      const failure = this.failNextUpdate;
      this.failNextUpdate = null;
      throw failure;
    }
    const old = this.stored.get(input.id);
    if (!old || old.revision !== input.expectedRevision) throw conflict;
    const { expectedRevision: _unused, ...rest } = input;
    const saved = { ...old, ...rest, revision: old.revision + 1 };
    this.stored.set(saved.id, saved);
    return saved;
  }
  async updateWorkspaceTransform({
    input,
  }: {
    input: Parameters<WorkspaceSessionPort["updateWorkspaceTransform"]>[0]["input"];
  }) {
    this.calls.push(`transform ${input.expectedRevision}`);
    const old = this.stored.get(input.workspaceItemId)!;
    if (old.revision !== input.expectedRevision) throw conflict;
    const transform = {
      x: input.gridX,
      y: 1.5,
      z: input.gridZ,
      rotationX: 0,
      rotationY: 0,
      rotationZ: 0,
      width: 4.9,
      height: 3.55,
    };
    const saved = { ...old, transform, revision: old.revision + 1 };
    this.stored.set(saved.id, saved);
    return saved;
  }
  async focusWorkspaceItem({ itemId }: { worldId: string; itemId: string | null }) {
    this.calls.push(`focus ${itemId}`);
  }
  async closeWorkspaceItem({ itemId, expectedRevision }: { itemId: string; expectedRevision: number }) {
    this.calls.push(`close ${itemId} ${expectedRevision}`);
    this.stored.delete(itemId);
  }
  async resumePortableWorkspaceSession({ worldId }: { sessionRef: string; worldId: string }) {
    return this.loadWorkspaceSession({ worldId });
  }
}

const textState = (dirty: boolean, scrollRatio = 0): WorkspaceViewerState => ({
  kind: "text",
  viewMode: "source",
  scrollRatio,
  zoomPercent: 100,
  selectionStart: null,
  selectionEnd: null,
  dirty,
});

function setUp(items: WorkspaceItemDto[], answers: boolean[] = []) {
  const core = new FakeCore(items);
  const notices: string[] = [];
  const questions: string[] = [];
  const controller = new WorkspaceSessionController(core, {
    notify: (text) => notices.push(text),
    confirm: async (question) => {
      questions.push(question);
      return answers.shift() ?? true;
    },
    releaseLook: () => undefined,
  });
  return { core, controller, notices, questions };
}

function terminal(running: boolean, focused = false): TerminalHandle & { focused: boolean } {
  const handle = {
    focused,
    running: () => running,
    hasKeyboardFocus: () => handle.focused,
    focus: () => {
      handle.focused = true;
    },
    blur: () => {
      handle.focused = false;
    },
  };
  return handle;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("loading a world's session", () => {
  it("takes the delivered session without a call and starts every item afresh", async () => {
    const { core, controller } = setUp([]);
    const items = [item("t", "terminal"), item("p", "native_app"), item("v", "local_video"), item("y", "youtube")];
    await controller.showWorld("w1", {
      worldId: "w1",
      activeItemId: "v",
      items,
      skippedInvalidRecords: 3,
      revision: 4,
    });
    expect(core.calls).toEqual([]);
    const state = controller.state;
    expect(state.focusedItemId).toBe("v");
    expect(state.skippedInvalidRecords).toBe(3);
    expect(state.items.get("t")!.viewerState).toMatchObject({ needsRestart: true });
    expect(state.items.get("p")!.viewerState).toMatchObject({ needsResume: true });
    expect(state.items.get("v")!.viewerState).toMatchObject({ paused: true });
    expect(state.items.get("y")!.viewerState).toMatchObject({ paused: true });
  });

  it("loads when the delivered session is another world's, and a failed load gives an empty session", async () => {
    const { core, controller, notices } = setUp([item("a")]);
    await controller.showWorld("w1", {
      worldId: "w0",
      activeItemId: null,
      items: [],
      skippedInvalidRecords: 0,
      revision: 0,
    });
    expect(core.calls).toEqual(["load w1"]);
    expect(controller.items.map((it) => it.id)).toEqual(["a"]);
    core.loadFailure = { code: "io", message: "", retryable: false };
    await controller.showWorld("w2");
    expect(controller.state).toMatchObject({ worldId: "w2", loading: false });
    expect(controller.items).toEqual([]);
    expect(notices).toEqual([RESTORE_FAILED]);
  });

  it("drops a load that another world change overtook", async () => {
    const { controller } = setUp([item("a"), item("b", "text", { worldId: "w2" })]);
    const first = controller.showWorld("w1");
    const second = controller.showWorld("w2");
    await Promise.all([first, second]);
    expect(controller.state.worldId).toBe("w2");
    expect(controller.items.map((it) => it.id)).toEqual(["b"]);
  });
});

describe("saving", () => {
  it("debounces changes for 500 ms and sends only the latest", async () => {
    const { core, controller } = setUp([item("a")]);
    await controller.showWorld("w1");
    controller.updateViewerState("a", textState(false, 0.1));
    await vi.advanceTimersByTimeAsync(300);
    controller.updateViewerState("a", textState(false, 0.2));
    await vi.advanceTimersByTimeAsync(499);
    expect(core.updates).toEqual([]);
    expect(controller.state.items.get("a")!.viewerState).toMatchObject({ scrollRatio: 0.2 });
    await vi.advanceTimersByTimeAsync(1);
    expect(core.updates.map((u) => (u.viewerState as { scrollRatio: number }).scrollRatio)).toEqual([0.2]);
    expect(controller.state.items.get("a")!.revision).toBe(2);
  });

  it("saves one item at a time and sends a change made meanwhile with the new revision", async () => {
    const { core, controller } = setUp([item("a")]);
    await controller.showWorld("w1");
    let release = () => undefined as void;
    core.hold = new Promise<void>((resolve) => (release = resolve));
    controller.updateViewerState("a", textState(false, 0.1), true);
    await vi.advanceTimersByTimeAsync(0);
    controller.updateViewerState("a", textState(false, 0.2), true);
    controller.updateViewerState("a", textState(false, 0.3), true);
    expect(core.updates).toHaveLength(1);
    core.hold = null;
    release();
    await controller.flush();
    expect(core.updates.map((u) => (u.viewerState as { scrollRatio: number }).scrollRatio)).toEqual([0.1, 0.3]);
    expect(core.updates.map((u) => u.expectedRevision)).toEqual([1, 2]);
    expect(controller.state.items.get("a")!.revision).toBe(3);
  });

  it("retries once after a conflict with the core's transform and revision", async () => {
    const moved = { x: 1, y: 1, z: 2, rotationX: 0, rotationY: 0, rotationZ: 0, width: 4.9, height: 3.55 };
    const { core, controller, notices } = setUp([item("a")]);
    await controller.showWorld("w1");
    core.stored.set("a", { ...core.stored.get("a")!, revision: 7, transform: moved });
    controller.minimizeItem("a");
    await controller.flush();
    expect(core.updates.map((u) => u.expectedRevision)).toEqual([1, 7]);
    expect(core.updates[1]!.transform).toEqual(moved);
    expect(core.stored.get("a")!.lifecycleStatus).toBe("minimized");
    expect(notices).toEqual([]);
  });

  it.each([
    ["a second conflict", conflict, conflict, "The item changed elsewhere."],
    ["another failure", { code: "io", message: "", retryable: true }, null, SAVE_FAILED],
  ])("reports %s and keeps the optimistic state", async (_name, first, second, notice) => {
    const { core, controller, notices } = setUp([item("a")]);
    await controller.showWorld("w1");
    core.failNextUpdate = first;
    if (second) core.stored.set("a", { ...core.stored.get("a")!, revision: 9 });
    const update = core.updateWorkspaceItem.bind(core);
    if (second)
      core.updateWorkspaceItem = async (args) => {
        if (core.updates.length === 1) {
          core.updates.push(args.input);
          throw second;
        }
        return update(args);
      };
    controller.suspendItem("a");
    await controller.flush();
    expect(notices).toEqual([notice]);
    expect(controller.state.items.get("a")!.lifecycleStatus).toBe("suspended");
  });

  it("reports a conflict on an item the core no longer has", async () => {
    const { core, controller, notices } = setUp([item("a")]);
    await controller.showWorld("w1");
    core.stored.delete("a");
    controller.markUnavailable("a");
    await controller.flush();
    expect(notices).toEqual([SAVE_FAILED]);
  });

  it("saves the previous world's pending changes before the next world loads", async () => {
    const { core, controller } = setUp([item("a"), item("b", "text", { worldId: "w2" })]);
    await controller.showWorld("w1");
    controller.updateViewerState("a", textState(false, 0.5));
    await controller.showWorld("w2");
    expect(core.stored.get("a")!.viewerState).toMatchObject({ scrollRatio: 0.5 });
    expect(core.calls.at(-1)).toBe("load w2");
  });
});

describe("placing an item on the grid", () => {
  it("retries after a conflict when the core's transform is the one the interface had", async () => {
    const { core, controller } = setUp([item("a")]);
    await controller.showWorld("w1");
    core.stored.set("a", { ...core.stored.get("a")!, revision: 4 });
    expect(await controller.updateWorkspaceTransform("a", 3, 5, 1)).toBe(true);
    expect(core.calls.filter((c) => c.startsWith("transform"))).toEqual(["transform 1", "transform 4"]);
    expect(controller.state.items.get("a")!).toMatchObject({ revision: 5, transform: { x: 3, z: 5 } });
  });

  it("gives up when the core placed the item elsewhere meanwhile", async () => {
    const { core, controller } = setUp([item("a")]);
    await controller.showWorld("w1");
    const elsewhere = { x: 9, y: 1, z: 9, rotationX: 0, rotationY: 0, rotationZ: 0, width: 4.9, height: 3.55 };
    core.stored.set("a", { ...core.stored.get("a")!, revision: 4, transform: elsewhere });
    expect(await controller.updateWorkspaceTransform("a", 3, 5, 1)).toBe(false);
    expect(controller.state.items.get("a")!.transform).toEqual(elsewhere);
  });

  it("flushes the item's own saves first", async () => {
    const { core, controller } = setUp([item("a")]);
    await controller.showWorld("w1");
    controller.updateViewerState("a", textState(false, 0.4));
    expect(await controller.updateWorkspaceTransform("a", 1, 1, 0)).toBe(true);
    expect(core.calls.filter((c) => c.startsWith("transform"))).toEqual(["transform 2"]);
  });
});

describe("opening and closing", () => {
  it("opens and focuses a new item, and on the limit opens the list at the focused item", async () => {
    const { core, controller, notices } = setUp([item("a")]);
    await controller.showWorld("w1");
    const created = await controller.openItem({ ...item("x"), worldId: "w1" });
    expect(created?.id).toBe("n2");
    expect(controller.state.focusedItemId).toBe("n2");
    expect(core.calls.at(-1)).toBe("focus n2");
    core.failCreate = { code: "conflict", message: "The open-item limit has been reached.", retryable: false };
    expect(await controller.openItem({ ...item("y"), worldId: "w1" })).toBeNull();
    expect(controller.state).toMatchObject({ limitReached: true, switcherOpen: true, switcherSelectionId: "n2" });
    expect(notices).toEqual(["The open-item limit has been reached."]);
  });

  it.each([
    [
      "a dirty text, declined",
      item("a", "text", { viewerState: textState(true) }),
      null,
      [false],
      DISCARD_QUESTION,
      false,
    ],
    [
      "a dirty text, confirmed",
      item("a", "text", { viewerState: textState(true) }),
      null,
      [true],
      DISCARD_QUESTION,
      true,
    ],
    ["a running terminal, declined", item("a", "terminal"), terminal(true), [false], STOP_TERMINAL_QUESTION, false],
    ["a stopped terminal", item("a", "terminal"), terminal(false), [], null, true],
  ])("closing %s", async (_name, it0, handle, answers, question, closed) => {
    const { core, controller, questions } = setUp([it0], [...answers]);
    await controller.showWorld("w1", {
      worldId: "w1",
      activeItemId: "a",
      items: [it0],
      skippedInvalidRecords: 0,
      revision: 1,
    });
    if (handle) controller.registerTerminal("a", handle);
    expect(await controller.closeItem("a")).toBe(closed);
    expect(questions).toEqual(question ? [question] : []);
    expect(core.stored.has("a")).toBe(!closed);
    expect(controller.state.items.has("a")).toBe(!closed);
  });

  it("asks before closing a terminal that was running when its handle went", async () => {
    const { controller, questions } = setUp([item("a", "terminal")], [false]);
    await controller.showWorld("w1");
    controller.registerTerminal("a", terminal(true));
    controller.registerTerminal("a", null);
    expect(await controller.closeItem("a")).toBe(false);
    expect(questions).toEqual([STOP_TERMINAL_QUESTION]);
  });

  it("closes with the core's current revision after flushing, and moves the focus to the most recent item", async () => {
    const { core, controller } = setUp([
      item("a", "text", { lastUsedAt: 3 }),
      item("b", "text", { lastUsedAt: 2 }),
      item("c", "text", { lastUsedAt: 1 }),
    ]);
    await controller.showWorld("w1");
    controller.focusItem("c");
    controller.updateViewerState("c", textState(false, 0.9));
    expect(await controller.closeItem("c")).toBe(true);
    expect(core.calls.at(-1)).toBe("close c 2");
    expect(controller.state.focusedItemId).toBe("a");
  });

  it("removes an item the core no longer has without a close call, and reports a failed close", async () => {
    const { core, controller, notices } = setUp([item("a"), item("b")]);
    await controller.showWorld("w1");
    core.stored.delete("a");
    expect(await controller.closeItem("a")).toBe(true);
    expect(core.calls.some((c) => c.startsWith("close"))).toBe(false);
    core.closeWorkspaceItem = async () => {
      throw { code: "io", message: "", retryable: true };
    };
    expect(await controller.closeItem("b")).toBe(false);
    expect(notices).toEqual([CLOSE_FAILED]);
    expect(controller.state.items.has("b")).toBe(true);
  });
});

describe("the open-items list", () => {
  const ordered = [
    item("a", "text", { lastUsedAt: 30 }),
    item("b", "text", { lastUsedAt: 20 }),
    item("c", "text", { lastUsedAt: 10 }),
  ];

  it.each([
    ["Ctrl+Tab from the focused item", "a", [{ shift: false }], "b"],
    ["Ctrl+Tab twice", "a", [{ shift: false }, { shift: false }], "c"],
    ["Ctrl+Tab wraps at the end", "a", [{ shift: false }, { shift: false }, { shift: false }], "a"],
    ["Ctrl+Shift+Tab wraps at the start", "a", [{ shift: true }], "c"],
    ["Ctrl+Tab without a focus selects the first", null, [{ shift: false }], "a"],
    ["Ctrl+Shift+Tab without a focus selects the last", null, [{ shift: true }], "c"],
  ])("%s", async (_name, focused, presses, selected) => {
    const { controller } = setUp(ordered);
    await controller.showWorld("w1", {
      worldId: "w1",
      activeItemId: focused,
      items: ordered,
      skippedInvalidRecords: 0,
      revision: 1,
    });
    for (const press of presses)
      expect(
        controller.handleKey({
          code: "Tab",
          ctrlKey: true,
          shiftKey: press.shift,
          repeat: false,
          defaultPrevented: false,
        }),
      ).toBe(true);
    expect(controller.state).toMatchObject({ switcherOpen: true, switcherSelectionId: selected });
  });

  it("Enter activates the highlighted item, resuming it; Escape closes; other keys pass", async () => {
    const items = [ordered[0]!, { ...ordered[1]!, lifecycleStatus: "suspended" as const }];
    const { core, controller } = setUp(items);
    await controller.showWorld("w1", {
      worldId: "w1",
      activeItemId: "a",
      items,
      skippedInvalidRecords: 0,
      revision: 1,
    });
    const key = (code: string) =>
      controller.handleKey({ code, ctrlKey: code === "Tab", shiftKey: false, repeat: false, defaultPrevented: false });
    key("Tab");
    expect(key("KeyW")).toBe(false);
    expect(key("Enter")).toBe(true);
    expect(controller.state).toMatchObject({ switcherOpen: false, focusedItemId: "b" });
    await controller.flush();
    expect(core.stored.get("b")!.lifecycleStatus).toBe("open");
    key("Tab");
    expect(key("Escape")).toBe(true);
    expect(controller.state.switcherOpen).toBe(false);
    expect(
      controller.handleKey({ code: "Tab", ctrlKey: true, shiftKey: false, repeat: true, defaultPrevented: false }),
    ).toBe(false);
  });
});

describe("terminals and the keyboard", () => {
  it("F6 gives a running focused terminal the keyboard and takes it back", async () => {
    const { controller } = setUp([item("t", "terminal")]);
    await controller.showWorld("w1");
    const handle = terminal(true);
    controller.registerTerminal("t", handle);
    const f6 = () =>
      controller.handleKey({ code: "F6", ctrlKey: false, shiftKey: false, repeat: false, defaultPrevented: false });
    expect(f6()).toBe(true);
    expect(handle.focused).toBe(true);
    expect(controller.terminalInputItemId).toBe("t");
    expect(f6()).toBe(true);
    expect(handle.focused).toBe(false);
    expect(controller.terminalInputItemId).toBeNull();
  });

  it("a drag takes the keyboard from the dragged terminal and gives it back afterwards", async () => {
    const { controller } = setUp([item("t", "terminal")]);
    await controller.showWorld("w1");
    const handle = terminal(true);
    controller.registerTerminal("t", handle);
    controller.setTerminalInput("t", true);
    controller.setTransformDragging("t");
    expect(handle.focused).toBe(false);
    expect(controller.terminalInputItemId).toBeNull();
    controller.setTransformDragging(null);
    expect(handle.focused).toBe(true);
    expect(controller.terminalInputItemId).toBe("t");
  });
});
