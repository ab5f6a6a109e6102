// The call routine: one named command with one camelCase argument object, retried while the core is
// busy, failing only with the error record, and announcing when what can be undone may have changed.

import { bridge } from "./bridge";
import { CommandError, normaliseError } from "./errors";
import { report } from "./diagnostics";
import { UNDOABLE_COMMANDS } from "./commandList";
import { BUSY_RETRY_DELAYS_MS } from "./busyRetry";

export const UNDO_STATE_CHANGED_EVENT = "vantarel:undo-state-changed";

/** The commands after whose success the undo event is announced (those the command list marks undoable). */
export const UNDO_RELEVANT_COMMANDS: ReadonlySet<string> = UNDOABLE_COMMANDS;

export function announceUndoStateChanged(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(UNDO_STATE_CHANGED_EVENT));
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function invokeOnce(command: string, args: object | undefined): Promise<unknown> {
  const b = bridge();
  if (!b) throw new Error("The Vantarel core is not reachable from this page.");
  return b.invoke(command, args);
}

/** How a caller follows its call: `handled` answers whether the caller takes this failure on itself (a
 *  newer request of its own replaced the call, or it asks again or falls back), so that it is no error to
 *  report. */
export interface CallOptions {
  handled?(error: CommandError): boolean;
}

/** Resolves with the command's result as the bridge parsed it, or rejects with a `CommandError`. */
export async function call<T = unknown>(command: string, args?: object, options?: CallOptions): Promise<T> {
  for (let attempt = 0; ; attempt += 1) {
    let failure: unknown;
    try {
      const result = await invokeOnce(command, args);
      if (UNDO_RELEVANT_COMMANDS.has(command)) announceUndoStateChanged();
      return result as T;
    } catch (caught) {
      failure = caught;
    }
    const error: CommandError = normaliseError(failure);
    const delay = BUSY_RETRY_DELAYS_MS[attempt];
    if (error.code === "busy" && delay !== undefined) {
      await wait(delay);
      continue;
    }
    if (!options?.handled?.(error)) report("frontend.ipc", command, failure);
    throw error;
  }
}
