// The one failure shape every rejected call of the client carries.

export type CommandErrorCode =
  | "not_found"
  | "validation"
  | "conflict"
  | "busy"
  | "permission_denied"
  | "source_missing"
  | "unsupported"
  | "unsupported_text_document"
  | "text_document_too_large"
  | "io"
  | "database";

export interface CommandError {
  code: CommandErrorCode | string;
  message: string;
  retryable: boolean;
}

export const kFallbackErrorMessage = "Vantarel could not complete the local operation.";

export function fallbackError(): CommandError {
  return { code: "io", message: kFallbackErrorMessage, retryable: true };
}

export function isCommandError(value: unknown): value is CommandError {
  return typeof value === "object" && value !== null && "code" in value && "message" in value;
}

/** An error record passes unchanged; anything else (the bridge failing, a thrown exception, a plain
 *  text) becomes the fallback error. */
export function normaliseError(failure: unknown): CommandError {
  return isCommandError(failure) ? failure : fallbackError();
}

export function isBusyError(value: unknown): boolean {
  return isCommandError(value) && value.code === "busy" && value.retryable === true;
}
