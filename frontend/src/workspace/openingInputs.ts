// The create inputs of the things a user opens: one row per kind of opened thing, each presented in the
// room, open, not pinned and not placed yet.

import { isCommandError } from "../client/errors";
import type {
  TextDocumentDto,
  WorkspaceItemCreateInput,
  WorkspaceItemKind,
  WorkspaceViewerState,
} from "../client/workspaceRecords";

interface Opened {
  worldId: string;
  objectId: string;
  sourceRef?: string | null;
  title: string;
}

function input(
  opened: Opened,
  itemKind: WorkspaceItemKind,
  contentType: string,
  viewerState: WorkspaceViewerState,
): WorkspaceItemCreateInput {
  return {
    worldId: opened.worldId,
    itemKind,
    objectId: opened.objectId,
    sourceRef: opened.sourceRef ?? null,
    contentType,
    title: opened.title,
    presentationMode: "spatial",
    lifecycleStatus: "open",
    pinned: false,
    transform: null,
    viewerState,
  };
}

export const textItemInput = (opened: Opened, document: Pick<TextDocumentDto, "format">, scrollRatio = 0) =>
  input(opened, "text", `text/${document.format}`, {
    kind: "text",
    viewMode: document.format === "markdown" ? "preview" : "source",
    scrollRatio,
    zoomPercent: 100,
    selectionStart: null,
    selectionEnd: null,
    dirty: false,
  });

export const pdfItemInput = (opened: Opened, scrollRatio = 0) =>
  input(opened, "pdf", "application/pdf", { kind: "pdf", page: 1, scrollRatio, zoomPercent: 100 });

export const folderItemInput = (opened: Opened) =>
  input(opened, "expanded_folder", "application/x-vantarel-folder", {
    kind: "expanded_folder",
    page: 0,
    directoryRef: null,
    layoutJson: null,
  });

export const terminalItemInput = (opened: Opened) =>
  input(opened, "terminal", "application/x-vantarel-terminal", { kind: "terminal", needsRestart: false });

export const displayPosterItemInput = (opened: Opened) =>
  input(opened, "image", "image/vantarel-poster", { kind: "image", zoom: 1 });

export const svgPosterItemInput = (opened: Opened) => input(opened, "svg", "image/svg+xml", { kind: "image", zoom: 1 });

export const youtubeItemInput = (opened: Opened) =>
  input(opened, "youtube", "video/youtube", { kind: "youtube", positionSeconds: null, paused: true });

export const localVideoItemInput = (opened: Opened) =>
  input(opened, "local_video", "video/local", {
    kind: "local_video",
    positionSeconds: 0,
    volume: 1,
    muted: true,
    paused: true,
  });

export const programItemInput = (opened: Opened) =>
  input(opened, "native_app", "application/x-vantarel-native-app-preview", { kind: "native_app", needsResume: false });

/** Text-reading failures that hand the file to its default program instead. */
export const DEFAULT_PROGRAM_TEXT_CODES: ReadonlySet<string> = new Set([
  "unsupported_text_document",
  "text_document_too_large",
]);

const UNSUPPORTED_MEDIA = "This file cannot be displayed safely inside Vantarel.";

/** Only the core's unsupported-media record hands a PDF to its default program; an `unsupported` answer
 *  for corrupt data, a bad path or a failed check is an error to show. */
export const opensWithDefaultProgram = (failure: unknown) =>
  isCommandError(failure) && failure.code === "unsupported" && failure.message.startsWith(UNSUPPORTED_MEDIA);

export interface LaunchedPoster {
  id: string;
  kind: string;
  title: string;
  websiteUrl?: string | null;
  sourceMediaKind?: string | null;
  documentScrollRatio?: number | null;
}

/** What a launched poster opens as an item (and whether the look is released first); null when the poster
 *  is handed to the core's own launch instead. */
export function posterItemInput(
  poster: LaunchedPoster,
  worldId: string,
  isVideoAddress: (address: string | null | undefined) => boolean,
): { input: WorkspaceItemCreateInput; releaseLook: boolean; toggleWallVideo?: boolean } | null {
  const opened = { worldId, objectId: poster.id, title: poster.title };
  const ratio = poster.documentScrollRatio ?? 0;
  if (poster.kind === "terminal") return { input: terminalItemInput(opened), releaseLook: false };
  if (poster.kind === "display") return { input: displayPosterItemInput(opened), releaseLook: true };
  if (poster.kind === "website" && isVideoAddress(poster.websiteUrl))
    return { input: youtubeItemInput(opened), releaseLook: true };
  if (poster.kind === "source") {
    if (poster.sourceMediaKind === "markdown")
      return { input: textItemInput(opened, { format: "markdown" }, ratio), releaseLook: false };
    if (poster.sourceMediaKind === "pdf") return { input: pdfItemInput(opened, ratio), releaseLook: false };
    if (poster.sourceMediaKind === "svg") return { input: svgPosterItemInput(opened), releaseLook: true };
    if (poster.sourceMediaKind === "video")
      return { input: localVideoItemInput(opened), releaseLook: false, toggleWallVideo: true };
  }
  return null;
}
