// Closing the main window in order: the host announces the user's first close request instead of
// closing; the view saves the last pose, the open items and the drafts of unsaved documents, then
// publishes the shown world's session (each step given at most a second, a failing step counting as
// done), then asks the core to close the window. Later requests are not intercepted: the core destroys
// the window itself.

import { isCommandError } from "../client";

/** The event both hosts send for the main window's first close request. */
export const CLOSE_REQUEST_EVENT = "vantarel:close-requested";
export const CLOSE_STEP_LIMIT_MS = 1000;

export interface CloseFlushDeps {
  listen(event: string, handler: () => void): Promise<() => Promise<void>>;
  /** The pending pose saves. */
  flushPose(): Promise<unknown>;
  /** The open items' saves and the recovery drafts of documents with unsaved edits. */
  flushItems(): Promise<unknown>;
  /** The session publication of the shown world (after the items' saves, so that it holds them). */
  flushWorkspace(): Promise<unknown>;
  closeWindow(): Promise<unknown>;
  report(origin: string, context: string, failure: unknown): void;
  setTimeout?(callback: () => void, ms: number): unknown;
}

/** Resolves when the step settles or after the limit, whichever comes first; never rejects. */
export function bounded(
  step: () => Promise<unknown>,
  limitMs: number,
  setTimer: (callback: () => void, ms: number) => unknown = (callback, ms) => globalThis.setTimeout(callback, ms),
): Promise<void> {
  return new Promise<void>((resolve) => {
    setTimer(resolve, limitMs);
    try {
      step().then(
        () => resolve(),
        () => resolve(),
      );
    } catch {
      resolve();
    }
  });
}

/**
 * Registers for the close request; returns the function that ends the registration. A failure to
 * register is reported and the window then closes the ordinary way (the unload handler still saves).
 */
export function installCloseFlush(deps: CloseFlushDeps): () => void {
  let live = true;
  let handled = false;
  let unlisten: (() => Promise<void>) | null = null;
  const stop = () => {
    const u = unlisten;
    unlisten = null;
    if (u) void u().catch(() => undefined);
  };
  const onCloseRequest = () => {
    if (handled) return;
    handled = true;
    stop();
    const timer = deps.setTimeout ?? ((callback: () => void, ms: number) => globalThis.setTimeout(callback, ms));
    void Promise.all([
      bounded(deps.flushPose, CLOSE_STEP_LIMIT_MS, timer),
      bounded(deps.flushItems, CLOSE_STEP_LIMIT_MS, timer).then(() =>
        bounded(deps.flushWorkspace, CLOSE_STEP_LIMIT_MS, timer),
      ),
    ]).then(() =>
      deps.closeWindow().catch((failure: unknown) => {
        // A core that cannot close the window yet says so; anything else is worth a diagnostic.
        if (!(isCommandError(failure) && failure.code === "unsupported"))
          deps.report("frontend.window", "close_application_window", failure);
      }),
    );
  };
  deps.listen(CLOSE_REQUEST_EVENT, onCloseRequest).then(
    (u) => {
      unlisten = u;
      if (!live || handled) stop();
    },
    (failure: unknown) => deps.report("frontend.window", "install_close_flush", failure),
  );
  return () => {
    live = false;
    stop();
  };
}
