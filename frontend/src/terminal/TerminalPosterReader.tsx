// A terminal poster's session on screen: the one widget of its controller, the one-time safety
// confirmation, and Clear, Restart, Stop and Close. Loaded on first use with the terminal emulator.

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";

import { translateMessage } from "../client";
import { useTexts } from "../common/texts";
import { exitLookMode } from "../room/lookMode";
import { TERMINAL_SESSIONS_ENDED_EVENT } from "./terminalEvents";
import { reservedKey, terminalControllers, type XtermWidget } from "./xtermWidget";
import "../readers/readers.css";
import "./terminal.css";

export interface TerminalFocusController {
  blur(): void;
  focus(): void;
  hasFocus(): boolean;
  isRunning(): boolean;
}

export interface TerminalPosterReaderProps {
  posterId: string;
  title: string;
  /** Hung on its screen in the room; it can move into a 2D layer over the room and back. */
  wallMounted?: boolean;
  autoStart?: boolean;
  keyboardFocused?: boolean;
  onClose(): void;
  onKeyboardFocusChange?(focused: boolean): void;
  onNeedsRestartChange?(needsRestart: boolean): void;
  onRegisterFocusController?(controller: TerminalFocusController | null): void;
}

// A world switch ends every session; the widgets go with them.
if (typeof window !== "undefined")
  window.addEventListener(TERMINAL_SESSIONS_ENDED_EVENT, () => terminalControllers.disposeAll());

export default function TerminalPosterReader({
  posterId,
  title,
  wallMounted = false,
  autoStart = true,
  keyboardFocused = false,
  onClose,
  onKeyboardFocusChange,
  onNeedsRestartChange,
  onRegisterFocusController,
}: TerminalPosterReaderProps) {
  const { message } = useTexts();
  const controller = terminalControllers.for(posterId);
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot, controller.getSnapshot);
  const host = useRef<HTMLDivElement>(null);
  const [hasFocus, setHasFocus] = useState(false);
  const [mode, setMode] = useState<"3d" | "2d">(wallMounted ? "3d" : "2d");
  const widget = controller.widget as XtermWidget;

  // The one widget moves into whichever host the reader shows now, keeping its screen.
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    controller.attach(element);
    const observer = new ResizeObserver(() => controller.fit());
    observer.observe(element);
    return () => {
      observer.disconnect();
      controller.detach(element);
    };
  }, [controller, mode]);

  useEffect(() => {
    controller.setFontSize(wallMounted && mode === "3d" ? 18 : 14);
  }, [controller, wallMounted, mode]);

  const openIn2D = () => {
    exitLookMode();
    setMode("2d");
    setTimeout(() => {
      controller.fit();
      if (controller.snapshot.status === "running") widget.focus();
    }, 0);
  };

  useEffect(() => {
    if (autoStart) void controller.connect(false);
    // Started once per mount; a restored terminal waits for "Start new terminal".
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [controller]);

  const focusChange = useRef(onKeyboardFocusChange);
  focusChange.current = onKeyboardFocusChange;
  useEffect(() => {
    onRegisterFocusController?.({
      blur: () => widget.blur(),
      focus: () => widget.focus(),
      hasFocus: () => host.current?.contains(document.activeElement) ?? false,
      isRunning: () => controller.snapshot.status === "running",
    });
    return () => onRegisterFocusController?.(null);
    // Registered once per controller.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [controller]);

  useEffect(() => {
    if (keyboardFocused && snapshot.status === "running") widget.focus();
    else if (!keyboardFocused && host.current?.contains(document.activeElement)) widget.blur();
  }, [keyboardFocused, snapshot.status, widget]);

  const copy = () => {
    const selection = widget.terminal.getSelection();
    if (selection) void navigator.clipboard?.writeText(selection).catch(() => undefined);
  };
  const paste = () => {
    void navigator.clipboard
      ?.readText()
      .then((text) => text && widget.terminal.paste(text))
      .catch(() => undefined);
  };

  const status = snapshot.status;
  const caption = message("PowerShell terminal");
  const reader = (
    <section
      className={wallMounted && mode === "3d" ? "vt-terminal vt-terminal-wall" : "vt-terminal"}
      role="dialog"
      aria-label={`${caption}: ${title}`}
      onPointerDown={(event) => event.stopPropagation()}
      onWheel={(event) => event.stopPropagation()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        if (widget.terminal.hasSelection()) copy();
        else paste();
      }}
      onKeyDownCapture={(event) => {
        const reserved = reservedKey(event.nativeEvent);
        if (reserved === "copy") {
          event.preventDefault();
          copy();
        } else if (reserved === "paste") {
          event.preventDefault();
          paste();
        }
      }}
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">{caption}</p>
          <h2>{title}</h2>
          <small>{snapshot.shell ?? message("PowerShell")}</small>
        </div>
        <div className="vt-reader-tools">
          {wallMounted && (
            <button type="button" onClick={mode === "3d" ? openIn2D : () => setMode("3d")}>
              {message(mode === "3d" ? "Open in 2D" : "Return to 3D")}
            </button>
          )}
          <button type="button" disabled={status === "warning"} onClick={() => controller.clear()}>
            {message("Clear")}
          </button>
          <button
            type="button"
            disabled={status === "connecting" || status === "warning"}
            onClick={() => void controller.restart()}
          >
            {message("Restart")}
          </button>
          <button type="button" disabled={status !== "running"} onClick={() => void controller.stop()}>
            {message("Stop")}
          </button>
          <button type="button" onClick={onClose}>
            {message("Close")}
          </button>
        </div>
      </header>
      {status === "connecting" && !autoStart && (
        <div className="vt-terminal-note">
          <p>{message("This terminal was restored without a process. Start a new terminal when you are ready.")}</p>
          <button
            type="button"
            onClick={() => {
              onNeedsRestartChange?.(false);
              void controller.connect(false);
            }}
          >
            {message("Start new terminal")}
          </button>
        </div>
      )}
      {status === "connecting" && autoStart && <p className="vt-terminal-note">{message("Starting PowerShell…")}</p>}
      {status === "warning" && (
        <div
          className="vt-terminal-note"
          role="alertdialog"
          aria-label={message("PowerShell can make real changes to this computer")}
        >
          <p className="vt-eyebrow">{caption}</p>
          <strong>{message("PowerShell can make real changes to this computer")}</strong>
          <p>
            {message(
              "Commands run with your user account and can change or delete files, install software, and access data outside Vantarel. Vantarel never starts commands from world.json, websites, or poster data. Only continue when you intend to type commands yourself.",
            )}
          </p>
          <div className="vt-actions">
            <button type="button" onClick={onClose}>
              {message("Cancel")}
            </button>
            <button type="button" className="vt-primary" onClick={() => void controller.connect(true)}>
              {message("I understand — Start PowerShell")}
            </button>
          </div>
        </div>
      )}
      {status === "exited" && (
        <p className="vt-terminal-note">
          {message("The PowerShell process has ended. Restart the terminal to continue.")}
        </p>
      )}
      {status === "stopped" && (
        <p className="vt-terminal-note">
          {message("The terminal is stopped. Restart it to create a new temporary session.")}
        </p>
      )}
      {snapshot.error && (
        <p className="vt-terminal-note" role="alert">
          {translateMessage(snapshot.error.message)}
        </p>
      )}
      <div
        ref={host}
        className="vt-terminal-host"
        onFocus={() => {
          setHasFocus(true);
          focusChange.current?.(true);
        }}
        onBlur={(event) => {
          if (event.currentTarget.contains(event.relatedTarget as Node | null)) return;
          setHasFocus(false);
          focusChange.current?.(false);
        }}
      />
      <footer className="vt-reader-foot">
        <span>{message(hasFocus ? "Terminal input active" : "3D controls active")}</span>
        <span>{message("F6 switches between terminal input and 3D controls")}</span>
        <span>{message("Select text and use Ctrl+Shift+C to copy or Ctrl+Shift+V to paste.")}</span>
      </footer>
    </section>
  );
  // In 2D the reader stands in a full-window layer over the room, outside the screen's 3D page.
  return wallMounted && mode === "2d"
    ? createPortal(<div className="vt-terminal-2d-layer">{reader}</div>, document.body)
    : reader;
}
