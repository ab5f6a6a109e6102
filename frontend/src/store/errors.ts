import type { CommandError } from "./records";

export const STORE_FALLBACK_MESSAGE = "Something went wrong while running the local operation.";

// A rejection that already is an error record is kept as it came; anything else (a thrown exception,
// a bridge failure) becomes the store's own retryable io error.
export function normaliseStoreError(failure: unknown): CommandError {
  if (typeof failure === "object" && failure !== null && "code" in failure) {
    return failure as CommandError;
  }
  return { code: "io", message: STORE_FALLBACK_MESSAGE, retryable: true };
}
