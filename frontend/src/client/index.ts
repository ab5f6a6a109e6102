// The command client's public face: everything the views use of the core, the catalogs, sound cues and
// the shared colour and confirmation controls.

import { bridge as currentBridge } from "./bridge";

export { client, listen, type Client, type TerminalConnection, type TerminalOpenRequest } from "./commands";
export { call, UNDO_STATE_CHANGED_EVENT, UNDO_RELEVANT_COMMANDS } from "./call";
export { BUSY_RETRY_DELAYS_MS } from "./busyRetry";
export { report, installErrorCapture, type DiagnosticReport } from "./diagnostics";
export {
  type CommandError,
  type CommandErrorCode,
  isCommandError,
  normaliseError,
  fallbackError,
  kFallbackErrorMessage,
} from "./errors";
export { bridge, setBridge, type Bridge, type Channel, type Unlisten } from "./bridge";

/** A media address from the core (registered local files, internet-session files) as this page may load
 *  it: the loopback host needs its access token on the address, the desktop window does not. */
export function mediaAddress(url: string): string {
  return currentBridge()?.schemeAddress(url) ?? url;
}
export {
  translate,
  translate as t,
  translateMessage,
  applyLanguage,
  loadLanguage,
  loadScreenTexts,
  currentLanguage,
  currentLocaleTag,
  hasCatalogKey,
  normaliseLanguage,
  languageDisplayName,
  SUPPORTED_LANGUAGES,
  type Language,
  type PlaceholderValues,
  type CatalogKey,
} from "./catalog";
export { playCue, enableSoundCues, SOUND_CUES, type SoundCue } from "./soundCues";
export { confirmAction } from "./confirm";
export * from "./records";

/** The interface's own window events (the client owns the undo event; the others are named here so
 *  producer and consumer share one spelling). */
export const INTERFACE_EVENTS = {
  undoStateChanged: "vantarel:undo-state-changed",
  terminalSessionsEnded: "vantarel:terminal-sessions-ended",
  textDocumentDirtyChange: "vantarel:text-document-dirty-change",
  spatialSurfaceMoveRequest: "vantarel:spatial-surface-move-request",
  spatialSurfaceMoveCancel: "vantarel:spatial-surface-move-cancel",
  spatialDocumentWheel: "vantarel:spatial-document-wheel",
} as const;
