// The terminal-emulator widget: xterm.js with its fit add-on, in the reader's colours and settings.

import { FitAddon } from "@xterm/addon-fit";
import { Terminal } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";

import { client } from "../client";
import type { TerminalEvent } from "../client/records";
import { TerminalControllerTable, type TerminalSessionPort, type TerminalWidget } from "./TerminalSessionController";

const THEME = {
  background: "#0b1220",
  foreground: "#e2e8f0",
  cursor: "#f8fafc",
  selectionBackground: "#2563eb88",
  black: "#111827",
  red: "#f87171",
  green: "#4ade80",
  yellow: "#facc15",
  blue: "#60a5fa",
  magenta: "#c084fc",
  cyan: "#22d3ee",
  white: "#e2e8f0",
  brightBlack: "#64748b",
  brightRed: "#fca5a5",
  brightGreen: "#86efac",
  brightYellow: "#fde68a",
  brightBlue: "#93c5fd",
  brightMagenta: "#d8b4fe",
  brightCyan: "#67e8f9",
  brightWhite: "#f8fafc",
};

/** The keys the reader keeps from the terminal: F6 and the copy and paste chords. */
export type ReservedKey = "f6" | "copy" | "paste" | null;

export function reservedKey(event: Pick<KeyboardEvent, "code" | "ctrlKey" | "shiftKey" | "type">): ReservedKey {
  if (event.type !== "keydown") return null;
  if (event.code === "F6") return "f6";
  if (
    (event.ctrlKey && event.shiftKey && event.code === "KeyC") ||
    (event.ctrlKey && !event.shiftKey && event.code === "Insert")
  )
    return "copy";
  if (
    (event.ctrlKey && event.shiftKey && event.code === "KeyV") ||
    (event.shiftKey && !event.ctrlKey && event.code === "Insert")
  )
    return "paste";
  return null;
}

export interface XtermWidget extends TerminalWidget {
  readonly terminal: Terminal;
}

export function createXtermWidget(): XtermWidget {
  const terminal = new Terminal({
    cursorBlink: true,
    cursorStyle: "block",
    fontFamily:
      '"Cascadia Mono", "Cascadia Code", Consolas, "Courier New", "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 14,
    lineHeight: 1.12,
    scrollback: 10000,
    convertEol: false,
    rightClickSelectsWord: false,
    allowTransparency: false,
    theme: THEME,
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.attachCustomKeyEventHandler((event) => reservedKey(event) === null);
  return {
    terminal,
    get cols() {
      return terminal.cols;
    },
    get rows() {
      return terminal.rows;
    },
    get element() {
      return terminal.element;
    },
    open: (host) => terminal.open(host),
    write: (data) => terminal.write(data),
    onData: (listener) => void terminal.onData(listener),
    onResize: (listener) => void terminal.onResize(listener),
    reset: () => terminal.reset(),
    clear: () => terminal.clear(),
    focus: () => terminal.focus(),
    blur: () => terminal.blur(),
    fit: () => fit.fit(),
    setFontSize: (size) => {
      terminal.options.fontSize = size;
    },
    dispose: () => terminal.dispose(),
  };
}

const port: TerminalSessionPort = {
  openTerminal: (request, onMessage: (message: TerminalEvent) => void) =>
    client.openTerminal(request, onMessage) as ReturnType<TerminalSessionPort["openTerminal"]>,
  writeTerminal: (sessionId, data) => client.writeTerminal(sessionId, data),
  resizeTerminal: (args) => client.resizeTerminal(args),
  restartTerminal: (args) => client.restartTerminal(args) as ReturnType<TerminalSessionPort["restartTerminal"]>,
  stopTerminal: (args) => client.stopTerminal(args),
};

/** The page's one table of terminal controllers. */
export const terminalControllers = new TerminalControllerTable(createXtermWidget, port);
