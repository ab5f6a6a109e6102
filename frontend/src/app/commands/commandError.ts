import { isCommandError } from "../../client";
import type { CommandError } from "../../store/records";

/** A failure as the notice area shows it: the core's own error record, else an input/output error with
 *  the given text. */
export const asCommandError = (failure: unknown, fallback: string): CommandError =>
  isCommandError(failure) ? failure : ({ code: "io", message: fallback } as CommandError);
