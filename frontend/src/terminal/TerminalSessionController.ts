// One terminal poster's session as the interface holds it: one widget with its scrollback for the whole
// page, the core session behind it, and the snapshot the readers show. Mounting a reader again reuses the
// controller, so the screen survives moving between the wall and the 2D layer.

import { isCommandError, type CommandError } from "../client/errors";
import type { TerminalEvent, TerminalSessionDto } from "../client/records";

export type TerminalStatus = "connecting" | "warning" | "running" | "exited" | "stopped" | "failed";

export interface TerminalSnapshot {
  status: TerminalStatus;
  shell: string | null;
  error: CommandError | null;
}

/** What the controller needs of the terminal-emulator widget and its fit add-on. */
export interface TerminalWidget {
  readonly cols: number;
  readonly rows: number;
  open(host: HTMLElement): void;
  readonly element: HTMLElement | undefined;
  write(data: Uint8Array): void;
  onData(listener: (text: string) => void): void;
  onResize(listener: (size: { cols: number; rows: number }) => void): void;
  reset(): void;
  clear(): void;
  focus(): void;
  blur(): void;
  fit(): void;
  setFontSize(size: number): void;
  dispose(): void;
}

export interface TerminalSessionPort {
  openTerminal(
    request: { posterId: string; cols: number; rows: number; confirmSafety: boolean },
    onMessage: (message: TerminalEvent) => void,
  ): Promise<{ result: TerminalSessionDto & { safetyWarningRequired?: boolean }; disconnect: () => void }>;
  writeTerminal(sessionId: string, data: Uint8Array): Promise<unknown>;
  resizeTerminal(args: { sessionId: string; cols: number; rows: number }): Promise<unknown>;
  restartTerminal(args: { sessionId: string; cols: number; rows: number }): Promise<TerminalSessionDto>;
  stopTerminal(args: { sessionId: string }): Promise<unknown>;
}

const STOPPED_RESPONDING = "The PowerShell terminal stopped responding.";
/** The most input the core takes in one write. */
export const TERMINAL_WRITE_LIMIT = 65536;

export function terminalError(failure: unknown): CommandError {
  return isCommandError(failure) && typeof (failure as CommandError).retryable === "boolean"
    ? failure
    : { code: "io", message: STOPPED_RESPONDING, retryable: true };
}

const encoder = new TextEncoder();

/** Takes up to `limit` bytes off the front of the queued pieces, joined. */
function takeBytes(queue: Uint8Array[], limit: number): Uint8Array {
  let total = 0;
  for (const piece of queue) total += piece.length;
  const out = new Uint8Array(Math.min(total, limit));
  let filled = 0;
  while (filled < out.length) {
    const piece = queue[0]!;
    const part = Math.min(piece.length, out.length - filled);
    out.set(piece.subarray(0, part), filled);
    filled += part;
    if (part === piece.length) queue.shift();
    else queue[0] = piece.subarray(part);
  }
  return out;
}

export class TerminalSessionController {
  private snapshotValue: TerminalSnapshot = { status: "connecting", shell: null, error: null };
  private readonly listeners = new Set<() => void>();
  private connection: { disconnect: () => void } | null = null;
  private sessionId: string | null = null;
  private host: HTMLElement | null = null;
  private opened = false;
  private fontSize = 14;
  // Calls to the core may overtake each other, so input is sent one write at a time, in the order it was
  // typed: what arrives during a write waits, joined, for the next. Sizes likewise, the latest winning.
  private input: Uint8Array[] = [];
  private writing = false;
  private wantedSize: { cols: number; rows: number } | null = null;
  private resizing = false;

  constructor(
    readonly posterId: string,
    readonly widget: TerminalWidget,
    private readonly port: TerminalSessionPort,
  ) {
    widget.onData((text) => {
      if (!this.running()) return;
      this.input.push(encoder.encode(text));
      this.sendInput();
    });
    widget.onResize((size) => {
      if (!this.running()) return;
      this.wantedSize = size;
      this.sendSize();
    });
  }

  private running(): boolean {
    return this.sessionId !== null && this.snapshotValue.status === "running";
  }

  /** Sends the waiting input, at most the core's limit per write, one write at a time. */
  private sendInput() {
    if (this.writing || this.input.length === 0) return;
    const sessionId = this.sessionId;
    if (sessionId === null || !this.running()) {
      this.input = [];
      return;
    }
    const bytes = takeBytes(this.input, TERMINAL_WRITE_LIMIT);
    this.writing = true;
    this.port.writeTerminal(sessionId, bytes).then(
      () => {
        this.writing = false;
        this.sendInput();
      },
      (failure) => {
        this.writing = false;
        this.input = [];
        this.fail(failure);
      },
    );
  }

  private sendSize() {
    const size = this.wantedSize;
    const sessionId = this.sessionId;
    if (this.resizing || size === null || sessionId === null || !this.running()) return;
    this.wantedSize = null;
    this.resizing = true;
    this.port.resizeTerminal({ sessionId, ...size }).then(
      () => {
        this.resizing = false;
        this.sendSize();
      },
      (failure) => {
        this.resizing = false;
        this.wantedSize = null;
        this.fail(failure);
      },
    );
  }

  get snapshot(): TerminalSnapshot {
    return this.snapshotValue;
  }

  get currentSessionId(): string | null {
    return this.sessionId;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): TerminalSnapshot => this.snapshotValue;

  private set(change: Partial<TerminalSnapshot>) {
    this.snapshotValue = { ...this.snapshotValue, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private fail(failure: unknown) {
    this.set({ status: "failed", error: terminalError(failure) });
  }

  private size() {
    return {
      cols: Math.max(10, this.widget.cols || 100),
      rows: Math.max(4, this.widget.rows || 30),
    };
  }

  private onMessage = (message: TerminalEvent) => {
    switch (message.kind) {
      case "output":
        this.widget.write(Uint8Array.from(message.data));
        return;
      case "started":
        return this.set({ error: null, shell: message.shell, status: "running" });
      case "exited":
        if (this.snapshotValue.status !== "stopped") this.set({ status: "exited" });
        return;
      case "failed":
        return this.set({ status: "failed", error: terminalError(message.error) });
    }
  };

  async connect(confirmSafety: boolean): Promise<void> {
    if (this.sessionId !== null && this.snapshotValue.status === "running") return;
    this.set({ status: "connecting", error: null });
    this.connection?.disconnect();
    this.connection = null;
    try {
      const { result, disconnect } = await this.port.openTerminal(
        { posterId: this.posterId, ...this.size(), confirmSafety },
        this.onMessage,
      );
      if (result.safetyWarningRequired) {
        disconnect();
        this.set({ status: "warning", error: null });
        return;
      }
      this.connection = { disconnect };
      this.sessionId = result.sessionId;
      this.set({ error: null, shell: result.shell ?? null, status: result.running ? "running" : "exited" });
      this.fit();
    } catch (failure) {
      this.fail(failure);
    }
  }

  async restart(): Promise<void> {
    this.widget.reset();
    this.set({ status: "connecting", error: null });
    if (this.sessionId === null) return this.connect(true);
    try {
      const result = await this.port.restartTerminal({ sessionId: this.sessionId, ...this.size() });
      this.set({ error: null, shell: result.shell ?? null, status: result.running ? "running" : "exited" });
      this.fit();
    } catch (failure) {
      this.fail(failure);
    }
  }

  async stop(): Promise<void> {
    if (this.sessionId === null) return this.set({ status: "stopped" });
    try {
      await this.port.stopTerminal({ sessionId: this.sessionId });
      this.connection?.disconnect();
      this.connection = null;
      this.sessionId = null;
      this.set({ error: null, status: "stopped" });
    } catch (failure) {
      this.fail(failure);
    }
  }

  clear(): void {
    this.widget.clear();
  }

  attach(host: HTMLElement): void {
    this.host = host;
    if (!this.opened) {
      this.widget.open(host);
      this.opened = true;
    } else if (this.widget.element && this.widget.element.parentElement !== host) {
      host.appendChild(this.widget.element);
    }
    this.fit();
  }

  detach(host: HTMLElement): void {
    if (this.host === host) this.host = null;
  }

  fit(): void {
    if (!this.host || this.host.clientWidth < 1 || this.host.clientHeight < 1) return;
    try {
      this.widget.fit();
    } catch {
      // A widget that cannot measure yet keeps its size.
    }
  }

  setFontSize(size: number): void {
    if (!Number.isFinite(size) || size < 8 || size === this.fontSize) return;
    this.fontSize = size;
    this.widget.setFontSize(size);
    this.fit();
  }

  dispose(): void {
    this.connection?.disconnect();
    this.connection = null;
    this.sessionId = null;
    this.listeners.clear();
    this.widget.dispose();
  }
}

/** The page's controllers by poster id; a world switch ends them all. */
export class TerminalControllerTable {
  private readonly controllers = new Map<string, TerminalSessionController>();

  constructor(
    private readonly createWidget: () => TerminalWidget,
    private readonly port: TerminalSessionPort,
  ) {}

  for(posterId: string): TerminalSessionController {
    let controller = this.controllers.get(posterId);
    if (!controller) {
      controller = new TerminalSessionController(posterId, this.createWidget(), this.port);
      this.controllers.set(posterId, controller);
    }
    return controller;
  }

  disposeAll(): void {
    for (const controller of this.controllers.values()) controller.dispose();
    this.controllers.clear();
  }
}
