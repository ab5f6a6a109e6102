import { describe, expect, it, vi } from "vitest";

import type { TerminalEvent } from "../client/records";
import {
  TERMINAL_WRITE_LIMIT,
  TerminalControllerTable,
  TerminalSessionController,
  type TerminalSessionPort,
  type TerminalWidget,
} from "./TerminalSessionController";

function fakeWidget(cols = 0, rows = 0) {
  const written: number[][] = [];
  let data: (text: string) => void = () => undefined;
  let resize: (size: { cols: number; rows: number }) => void = () => undefined;
  const widget: TerminalWidget & {
    written: number[][];
    type(text: string): void;
    resized(c: number, r: number): void;
    resets: number;
  } = {
    cols,
    rows,
    element: undefined,
    written,
    resets: 0,
    open: vi.fn(),
    write: (bytes) => written.push([...bytes]),
    onData: (listener) => (data = listener),
    onResize: (listener) => (resize = listener),
    reset: () => (widget.resets += 1),
    clear: vi.fn(),
    focus: vi.fn(),
    blur: vi.fn(),
    fit: vi.fn(),
    setFontSize: vi.fn(),
    dispose: vi.fn(),
    type: (text) => data(text),
    resized: (c, r) => resize({ cols: c, rows: r }),
  };
  return widget;
}

function fakePort(answers: { safety?: boolean; running?: boolean; fail?: unknown } = {}) {
  const calls: string[] = [];
  const writes: number[][] = [];
  let channel: ((message: TerminalEvent) => void) | null = null;
  const disconnects: number[] = [];
  let opened = 0;
  const port: TerminalSessionPort = {
    openTerminal: async (request, onMessage) => {
      calls.push(`open ${request.cols}x${request.rows} ${request.confirmSafety}`);
      if (answers.fail) throw answers.fail;
      const number = ++opened;
      channel = onMessage;
      const safetyWarningRequired = answers.safety === true && !request.confirmSafety;
      return {
        result: { sessionId: `s${number}`, shell: "bash", running: answers.running ?? true, safetyWarningRequired },
        disconnect: () => disconnects.push(number),
      };
    },
    writeTerminal: async (sessionId, data) => {
      calls.push(`write ${sessionId}`);
      writes.push([...data]);
    },
    resizeTerminal: async ({ sessionId, cols, rows }) => calls.push(`resize ${sessionId} ${cols}x${rows}`),
    restartTerminal: async ({ sessionId, cols, rows }) => {
      calls.push(`restart ${sessionId} ${cols}x${rows}`);
      return { sessionId, shell: "bash", running: true };
    },
    stopTerminal: async ({ sessionId }) => {
      calls.push(`stop ${sessionId}`);
    },
  };
  return { port, calls, writes, disconnects, send: (message: TerminalEvent) => channel?.(message) };
}

describe("connecting", () => {
  it("asks for the safety warning first, then starts with the confirmation", async () => {
    const { port, calls, disconnects } = fakePort({ safety: true });
    const controller = new TerminalSessionController("p1", fakeWidget(120, 40), port);
    await controller.connect(false);
    expect(controller.snapshot.status).toBe("warning");
    expect(disconnects).toEqual([1]);
    await controller.connect(true);
    expect(controller.snapshot).toEqual({ status: "running", shell: "bash", error: null });
    expect(calls).toEqual(["open 120x40 false", "open 120x40 true"]);
  });

  it.each([
    [0, 0, "open 100x30 false"],
    [3, 2, "open 10x4 false"],
    [600, 300, "open 600x300 false"],
  ])("a widget of %d × %d opens with %s", async (cols, rows, call) => {
    const { port, calls } = fakePort();
    await new TerminalSessionController("p", fakeWidget(cols, rows), port).connect(false);
    expect(calls).toEqual([call]);
  });

  it("a running session is not opened again; failures become the stopped-responding record", async () => {
    const { port, calls } = fakePort();
    const controller = new TerminalSessionController("p", fakeWidget(80, 24), port);
    await controller.connect(false);
    await controller.connect(false);
    expect(calls).toHaveLength(1);
    const broken = fakePort({ fail: new Error("socket") });
    const failing = new TerminalSessionController("p", fakeWidget(), broken.port);
    await failing.connect(false);
    expect(failing.snapshot.error).toEqual({
      code: "io",
      message: "The PowerShell terminal stopped responding.",
      retryable: true,
    });
    const refused = fakePort({
      fail: { code: "validation", message: "The terminal size is too large.", retryable: false },
    });
    const tooLarge = new TerminalSessionController("p", fakeWidget(), refused.port);
    await tooLarge.connect(false);
    expect(tooLarge.snapshot).toMatchObject({
      status: "failed",
      error: { message: "The terminal size is too large." },
    });
  });
});

describe("the channel and input", () => {
  it("writes output bytes, sends typed text as UTF-8 only while running, and resizes", async () => {
    const widget = fakeWidget(80, 24);
    const { port, writes, calls, send } = fakePort();
    const controller = new TerminalSessionController("p", widget, port);
    widget.type("dropped");
    await controller.connect(false);
    send({ kind: "output", data: [0xe2, 0x82] });
    send({ kind: "output", data: [0xac] });
    expect(widget.written).toEqual([[0xe2, 0x82], [0xac]]);
    widget.type("é\r");
    widget.resized(90, 30);
    await Promise.resolve();
    expect(writes).toEqual([[0xc3, 0xa9, 0x0d]]);
    expect(calls).toContain("resize s1 90x30");
    send({ kind: "exited" });
    expect(controller.snapshot.status).toBe("exited");
    widget.type("late");
    expect(writes).toHaveLength(1);
    send({ kind: "failed", error: { code: "io", message: "The shell failed.", retryable: true } });
    expect(controller.snapshot).toMatchObject({ status: "failed", error: { message: "The shell failed." } });
  });

  it("sends input in the order it was typed, one write at a time, joined while a write runs", async () => {
    const widget = fakeWidget(80, 24);
    const fake = fakePort();
    // Writes and resizes finish only when the test lets them, in any order the core might take.
    const finishing: (() => void)[] = [];
    const sent: string[] = [];
    fake.port.writeTerminal = (_sessionId, data) =>
      new Promise<void>((resolve) => {
        sent.push(`write ${new TextDecoder().decode(data)}`);
        finishing.push(resolve);
      });
    fake.port.resizeTerminal = ({ cols, rows }) =>
      new Promise<void>((resolve) => {
        sent.push(`resize ${cols}x${rows}`);
        finishing.push(resolve);
      });
    const controller = new TerminalSessionController("p", widget, fake.port);
    await controller.connect(false);
    for (const key of ["c", "a", "t", " ", "/", "t", "m", "p"]) widget.type(key);
    widget.resized(90, 30);
    widget.resized(100, 40);
    widget.resized(110, 44);
    expect(sent).toEqual(["write c", "resize 90x30"]);
    while (finishing.length > 0) {
      finishing.shift()!();
      await Promise.resolve();
      await Promise.resolve();
    }
    expect(sent).toEqual(["write c", "resize 90x30", "write at /tmp", "resize 110x44"]);

    // A paste larger than one write goes in pieces of the core's limit, still in order.
    sent.length = 0;
    widget.type("x".repeat(TERMINAL_WRITE_LIMIT + 10));
    widget.type("y");
    expect(sent.map((call) => call.length - "write ".length)).toEqual([TERMINAL_WRITE_LIMIT]);
    finishing.shift()!();
    await Promise.resolve();
    await Promise.resolve();
    expect(sent[1]).toBe(`write ${"x".repeat(10)}y`);
    // A failed write drops what waited and shows the failure; later typing is not sent.
    fake.port.writeTerminal = () => Promise.reject({ code: "io", message: "The shell failed.", retryable: true });
    finishing.shift()!();
    await Promise.resolve();
    widget.type("after");
    await Promise.resolve();
    await Promise.resolve();
    expect(controller.snapshot).toMatchObject({ status: "failed", error: { message: "The shell failed." } });
    expect(sent).toHaveLength(2);
  });

  it("Stop keeps stopped even when the exit arrives first; Restart afterwards opens with the confirmation", async () => {
    const widget = fakeWidget(80, 24);
    const { port, calls, send } = fakePort();
    const controller = new TerminalSessionController("p", widget, port);
    await controller.connect(false);
    send({ kind: "exited" });
    await controller.stop();
    expect(controller.snapshot.status).toBe("stopped");
    send({ kind: "exited" });
    expect(controller.snapshot.status).toBe("stopped");
    await controller.restart();
    expect(widget.resets).toBe(1);
    expect(calls.at(-1)).toBe("open 80x24 true");
    expect(controller.snapshot.status).toBe("running");
    await controller.restart();
    expect(calls.at(-1)).toBe("restart s2 80x24");
  });
});

describe("the page's table", () => {
  it("one controller per poster until the sessions end", () => {
    const { port } = fakePort();
    const table = new TerminalControllerTable(() => fakeWidget(), port);
    const first = table.for("p1");
    expect(table.for("p1")).toBe(first);
    table.disposeAll();
    expect(first.widget.dispose).toHaveBeenCalled();
    expect(table.for("p1")).not.toBe(first);
  });
});
