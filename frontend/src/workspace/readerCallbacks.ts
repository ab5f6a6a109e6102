// What a mounted reader reports back to its open item, the same whether the reader stands on a screen in
// the room or over it.

import type { TerminalFocusController } from "../terminal/TerminalPosterReader";
import type { WorkspaceSessionController } from "./WorkspaceSessionController";
import type { WorkspaceViewerState } from "../client/workspaceRecords";

type TextViewerState = Extract<WorkspaceViewerState, { kind: "text" }>;

export function textReaderCallbacks(controller: WorkspaceSessionController, itemId: string) {
  return {
    onViewerStateChange(next: TextViewerState) {
      const now = controller.state.items.get(itemId)?.viewerState;
      if (JSON.stringify(now) === JSON.stringify(next)) return;
      // A change of the dirty mark is saved at once, so that Open items and a close see it.
      controller.updateViewerState(itemId, next, next.dirty !== (now?.kind === "text" && now.dirty));
    },
    onScrollRatioChange(scrollRatio: number) {
      const now = controller.state.items.get(itemId)?.viewerState;
      if (now?.kind === "text") controller.updateViewerState(itemId, { ...now, scrollRatio });
    },
  };
}

export function pdfViewerStateChange(controller: WorkspaceSessionController, itemId: string) {
  return (next: { page: number; scrollRatio: number; zoomPercent: number }) => {
    const now = controller.state.items.get(itemId)?.viewerState;
    const state = { kind: "pdf" as const, ...next };
    if (JSON.stringify(now) !== JSON.stringify(state)) controller.updateViewerState(itemId, state);
  };
}

export function terminalReaderCallbacks(controller: WorkspaceSessionController, itemId: string) {
  return {
    onNeedsRestartChange(value: boolean) {
      controller.updateViewerState(itemId, { kind: "terminal", needsRestart: value }, true);
    },
    onRegisterFocusController(handle: TerminalFocusController | null) {
      controller.registerTerminal(
        itemId,
        handle && {
          running: handle.isRunning,
          hasKeyboardFocus: handle.hasFocus,
          focus: handle.focus,
          blur: handle.blur,
        },
      );
    },
  };
}
