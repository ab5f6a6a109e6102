// The terminals' page-wide events, apart from the terminal code so that the application can send them
// without loading it.

export const TERMINAL_SESSIONS_ENDED_EVENT = "vantarel:terminal-sessions-ended";
