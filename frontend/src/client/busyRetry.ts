// How long a caller waits before asking again when the core answers that it is busy: data only, so that
// the browser tests' own calls to the core wait as the interface's do.

/** One wait per retry: a command refused as busy is tried at most eight times. */
export const BUSY_RETRY_DELAYS_MS: readonly number[] = [25, 50, 100, 200, 400, 800, 1000];
