// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBridge } from "./bridge";
import { call, UNDO_STATE_CHANGED_EVENT } from "./call";
import { client } from "./commands";
import { busy, diagnosticsOf, fakeBridge, type FakeBridge } from "./testBridge";

let fake: FakeBridge;
let undoEvents = 0;
const countUndo = () => {
  undoEvents += 1;
};

beforeEach(() => {
  fake = fakeBridge();
  setBridge(fake);
  undoEvents = 0;
  window.addEventListener(UNDO_STATE_CHANGED_EVENT, countUndo);
});
afterEach(() => {
  window.removeEventListener(UNDO_STATE_CHANGED_EVENT, countUndo);
  setBridge(undefined);
  vi.useRealTimers();
});

const commandCalls = (command: string) => fake.calls.filter((c) => c.command === command);

describe("busy retries", () => {
  it("gives up after the eighth busy refusal, having waited 25 to 1000 ms, and reports it", async () => {
    vi.useFakeTimers();
    fake.answer("move_box", busy);
    const outcome = call("move_box", { id: "b" }).catch((error: unknown) => error);
    const waits = [25, 50, 100, 200, 400, 800, 1000];
    for (const [index, ms] of waits.entries()) {
      await vi.advanceTimersByTimeAsync(ms - 1);
      expect(commandCalls("move_box")).toHaveLength(index + 1);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(await outcome).toEqual(busy.err);
    expect(commandCalls("move_box")).toHaveLength(8);
    expect(diagnosticsOf(fake)).toEqual([
      {
        origin: "frontend.ipc",
        context: "move_box",
        message: "Vantarel is busy.",
        details: "code=busy\nretryable=true",
        backtrace: null,
      },
    ]);
    expect(undoEvents).toBe(0);
  });

  it("resolves after a busy refusal and announces the undo event once", async () => {
    vi.useFakeTimers();
    fake.answer("move_box", busy, { ok: { id: "b" } });
    const result = call("move_box", { id: "b" });
    await vi.advanceTimersByTimeAsync(25);
    await expect(result).resolves.toEqual({ id: "b" });
    expect(undoEvents).toBe(1);
    expect(diagnosticsOf(fake)).toEqual([]);
  });

  it("does not retry other refusals, whatever their retryable flag says", async () => {
    const conflict = { code: "conflict", message: "Changed elsewhere.", retryable: true };
    fake.answer("move_box", { err: conflict });
    await expect(call("move_box", {})).rejects.toBe(conflict);
    expect(commandCalls("move_box")).toHaveLength(1);
  });
});

describe("reports", () => {
  it("leave out a failure its caller takes on itself, and only that", async () => {
    const gone = {
      code: "not_found",
      message: "This item no longer exists. Refresh the folder view.",
      retryable: false,
    };
    fake.answer("get_folder_view", { err: gone }, { err: gone }, { err: gone });
    let replaced = true;
    const handled = () => replaced;
    await expect(client.getFolderView({ boxId: "b" }, { handled })).rejects.toBe(gone);
    expect(diagnosticsOf(fake)).toEqual([]);
    replaced = false;
    await expect(client.getFolderView({ boxId: "b" }, { handled })).rejects.toBe(gone);
    await expect(client.getFolderView({ boxId: "b" })).rejects.toBe(gone);
    expect(diagnosticsOf(fake).map((d) => d.context)).toEqual(["get_folder_view", "get_folder_view"]);
    expect(commandCalls("get_folder_view")[0]?.args).toEqual({ boxId: "b", directoryId: null, page: 0 });
  });
});

describe("undo event", () => {
  it.each([
    ["an undo-relevant command that succeeds", "remove_plan_light", { ok: null }, 1],
    [
      "an undo-relevant command that fails",
      "remove_plan_light",
      { err: { code: "not_found", message: "Gone.", retryable: false } },
      0,
    ],
    ["a preference outside the set", "set_language", { ok: {} }, 0],
    ["a read", "get_undo_status", { ok: {} }, 0],
  ] as const)("%s", async (_name, command, answer, expected) => {
    fake.answer(command, answer);
    await call(command, {}).catch(() => undefined);
    expect(undoEvents).toBe(expected);
  });

  it("follows the command list's undoable mark through the client's operations", async () => {
    fake.answer("move_box", { ok: {} });
    fake.answer("set_appearance_theme", { ok: {} });
    await client.setAppearanceTheme({ appearanceTheme: "dark" });
    expect(undoEvents).toBe(0);
    await client.moveBox({ id: "b", gridX: 1, gridY: 0, gridZ: 2, rotationQuarterTurns: 0, revision: 3 });
    expect(undoEvents).toBe(1);
    expect(commandCalls("move_box")[0]?.args).toEqual({
      id: "b",
      gridX: 1,
      gridY: 0,
      gridZ: 2,
      rotationQuarterTurns: 0,
      revision: 3,
    });
  });

  it("announces a world built from a folder, not a cancelled choice", async () => {
    fake.answer("choose_and_create_world_from_folder", { ok: null }, { ok: { world: {}, skippedItemCount: 0 } });
    await expect(client.createWorldFromFolder()).resolves.toBeNull();
    expect(undoEvents).toBe(0);
    await client.createWorldFromFolder();
    expect(undoEvents).toBe(1);
  });
});

describe("failures that are not error records", () => {
  it("turn a plain text into the fallback error and report the text", async () => {
    fake.answer("get_world", { err: "socket closed" });
    await expect(call("get_world", {})).rejects.toEqual({
      code: "io",
      message: "Vantarel could not complete the local operation.",
      retryable: true,
    });
    expect(diagnosticsOf(fake)[0]).toMatchObject({ message: "socket closed", details: "value_type=string" });
  });

  it("fail with the fallback error when no host is reachable", async () => {
    setBridge(null);
    await expect(call("get_world")).rejects.toMatchObject({ code: "io" });
  });
});

describe("operations", () => {
  it("send their arguments under the core's keys and the defaults the interface relies on", async () => {
    await client.getWorld({ roomId: "r" });
    await client.getFolderView({ boxId: "b" });
    await client.createManagedFile({ boxId: "b", directoryId: "d", name: "n.md" });
    await client.createManagedFolderBox({ roomId: "r", gridX: 1, gridY: 0, gridZ: 2 });
    await client.createManagedFileBox({ roomId: "r", gridX: 1, gridY: 0, gridZ: 2, name: "Notes" });
    await client.writeTerminal("s", new TextEncoder().encode("é"));
    await client.getUndoStatus();
    expect(fake.calls).toEqual([
      { command: "get_world", args: { roomId: "r", password: null } },
      { command: "get_folder_view", args: { boxId: "b", directoryId: null, page: 0 } },
      { command: "create_managed_file", args: { boxId: "b", directoryId: "d", name: "n.md", content: "" } },
      { command: "create_managed_folder_box", args: { roomId: "r", gridX: 1, gridY: 0, gridZ: 2 } },
      { command: "create_managed_file_box", args: { roomId: "r", gridX: 1, gridY: 0, gridZ: 2, name: "Notes" } },
      { command: "terminal_write", args: { sessionId: "s", data: [195, 169] } },
      { command: "get_undo_status", args: undefined },
    ]);
  });

  it("open a terminal on a channel and silence it on disconnect or failure", async () => {
    fake.answer("terminal_open", { ok: { sessionId: "s", shell: "pwsh", running: true } });
    const seen: unknown[] = [];
    const { result, disconnect } = await client.openTerminal(
      { posterId: "p", cols: 80, rows: 24, confirmSafety: true },
      (message) => seen.push(message),
    );
    expect(result.sessionId).toBe("s");
    expect(fake.calls[0]).toEqual({
      command: "terminal_open",
      args: { posterId: "p", cols: 80, rows: 24, confirmSafety: true, channel: { __channel: 1 } },
    });
    fake.channels[0]!.onmessage({ kind: "exited" });
    disconnect();
    fake.channels[0]!.onmessage({ kind: "output", data: [65] });
    expect(seen).toEqual([{ kind: "exited" }]);

    fake.answer("terminal_open", {
      err: { code: "validation", message: "Four terminals are already running.", retryable: false },
    });
    const late: unknown[] = [];
    await expect(
      client.openTerminal({ posterId: "p", cols: 80, rows: 24, confirmSafety: true }, (m) => late.push(m)),
    ).rejects.toMatchObject({
      code: "validation",
    });
    fake.channels[1]!.onmessage({ kind: "exited" });
    expect(late).toEqual([]);
  });

  it("unsubscribe from drops by silencing the channel first, then telling the core", async () => {
    fake.answer("subscribe_external_drops", { ok: "sub-1" });
    const seen: unknown[] = [];
    const unsubscribe = await client.subscribeExternalDrops((m) => seen.push(m));
    fake.channels[0]!.onmessage({ kind: "dropped", dropId: "d", clientX: 1, clientY: 2 });
    await unsubscribe();
    fake.channels[0]!.onmessage({ kind: "rejected", error: "late" });
    expect(seen).toHaveLength(1);
    expect(fake.calls.map((c) => c.command)).toEqual(["subscribe_external_drops", "unsubscribe_external_drops"]);
    expect(fake.calls[1]!.args).toEqual({ subscriptionId: "sub-1" });
  });

  it("subscribe to core events, and do nothing in a plain browser", async () => {
    const payloads: unknown[] = [];
    const stop = await client.subscribeManagedSync((p) => payloads.push(p));
    fake.emit("vantarel:managed-sync", { a: 1 });
    await stop();
    fake.emit("vantarel:managed-sync", { a: 2 });
    expect(payloads).toEqual([{ a: 1 }]);

    setBridge(null);
    const none = await client.subscribeWorkspaceSync(() => undefined);
    await expect(none()).resolves.toBeUndefined();
  });
});
