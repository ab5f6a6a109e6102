// The reader of the focused open document, over the room: its placeholder while it cannot render, its
// content loaded once when the item came back with the session, and its viewer state saved through the
// controller.

import { lazy, Suspense, useEffect } from "react";

import { useTexts } from "../common/texts";
import { WorkspaceItemPlaceholder } from "./WorkspaceItemPlaceholder";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";
import { overlayReaderItem } from "./readerItems";
import type { ViewedPoster } from "../readers/PosterViewer";
import type { PreparedMediaDto, RecoveryDraftDto, TextDocumentDto, WorkspaceItemDto } from "../client/workspaceRecords";
import { pdfViewerStateChange, terminalReaderCallbacks, textReaderCallbacks } from "./readerCallbacks";
import "./screens.css";

const TextDocumentReader = lazy(() => import("../readers/TextDocumentReader"));
const PdfDocumentReader = lazy(() => import("../readers/PdfDocumentReader"));
const TerminalPosterReader = lazy(() => import("../terminal/TerminalPosterReader"));
const PosterViewer = lazy(() => import("../readers/PosterViewer"));
const WallDocumentViewer = lazy(() => import("../readers/WallDocumentViewer"));
const YouTubePlayer = lazy(() => import("../room/YouTubePlayer"));

export interface WorkspaceReadersProps {
  controller: WorkspaceSessionController;
  state: WorkspaceSessionState;
  documents: ReadonlyMap<string, TextDocumentDto>;
  drafts: ReadonlyMap<string, RecoveryDraftDto>;
  media: ReadonlyMap<string, PreparedMediaDto>;
  posters: readonly ViewedPoster[];
  loadDocument(item: WorkspaceItemDto): void;
  loadMedia(item: WorkspaceItemDto): void;
  onRecoveryHandled(itemId: string): void;
  onClose(item: WorkspaceItemDto): void;
  /** A poster's own target handed to the desktop (a video's page in the browser); the room tells a failure. */
  onLaunchPoster(posterId: string): void;
  /** A PDF item handed to its default program; the room tells a failure. */
  onOpenPdfDefaultProgram(item: WorkspaceItemDto): void;
}

export default function WorkspaceReaders({
  controller,
  state,
  documents,
  drafts,
  media,
  posters,
  loadDocument,
  loadMedia,
  onRecoveryHandled,
  onClose,
  onLaunchPoster,
  onOpenPdfDefaultProgram,
}: WorkspaceReadersProps) {
  const { message } = useTexts();
  const item = overlayReaderItem(state);
  const document = item ? documents.get(item.id) : undefined;
  const prepared = item ? media.get(item.id) : undefined;
  const renders = item !== null && item.lifecycleStatus === "open" && state.renderedItemIds.has(item.id);
  // Text, PDF and SVG items of a source poster read the poster's own media.
  const wallPoster =
    item && (item.itemKind === "text" || item.itemKind === "pdf" || item.itemKind === "svg")
      ? posters.find((candidate) => candidate.id === item.objectId && candidate.kind === "source")
      : undefined;
  useEffect(() => {
    if (!item || !renders || wallPoster) return;
    if (item.itemKind === "text" && !document) loadDocument(item);
    if (item.itemKind === "pdf" && !prepared) loadMedia(item);
  }, [item, renders, wallPoster, document, prepared, loadDocument, loadMedia]);
  if (!item) return null;
  if (item.itemKind === "youtube" || wallPoster || item.itemKind === "svg") {
    const poster = wallPoster ?? posters.find((candidate) => candidate.id === item.objectId);
    return (
      <div className="vt-reader-host">
        <WorkspaceItemPlaceholder
          item={poster ? item : { ...item, lifecycleStatus: "unavailable" }}
          onRetry={() => void controller.retryItem(item.id)}
          onClose={() => onClose(item)}
        >
          <Suspense fallback={null}>
            {poster && item.itemKind === "youtube" && (
              <YouTubePlayer
                key={item.id}
                poster={poster}
                onOpenOnYouTube={onLaunchPoster}
                onClose={() => onClose(item)}
              />
            )}
            {poster && item.itemKind !== "youtube" && (
              <WallDocumentViewer key={item.id} poster={poster} onClose={() => onClose(item)} />
            )}
          </Suspense>
        </WorkspaceItemPlaceholder>
      </div>
    );
  }
  if (item.itemKind === "image") {
    const poster = posters.find((candidate) => candidate.id === item.objectId);
    return (
      <div className="vt-reader-host">
        <WorkspaceItemPlaceholder
          item={poster ? item : { ...item, lifecycleStatus: "unavailable" }}
          onRetry={() => void controller.retryItem(item.id)}
          onClose={() => onClose(item)}
        >
          <Suspense fallback={null}>
            {poster && <PosterViewer key={item.id} poster={poster} onClose={() => onClose(item)} />}
          </Suspense>
        </WorkspaceItemPlaceholder>
      </div>
    );
  }
  if (item.itemKind === "terminal") {
    const needsRestart = item.viewerState.kind === "terminal" && item.viewerState.needsRestart;
    return (
      <div className="vt-reader-host">
        <WorkspaceItemPlaceholder
          item={renders || item.lifecycleStatus !== "open" ? item : { ...item, lifecycleStatus: "suspended" }}
          onRetry={() => void controller.retryItem(item.id)}
          onClose={() => onClose(item)}
        >
          <Suspense fallback={<p className="vt-reader">{message("Starting PowerShell…")}</p>}>
            <TerminalPosterReader
              key={item.id}
              posterId={item.objectId}
              title={item.title}
              autoStart={!needsRestart}
              keyboardFocused
              onClose={() => onClose(item)}
              onKeyboardFocusChange={(focused) => controller.setTerminalInput(item.id, focused)}
              {...terminalReaderCallbacks(controller, item.id)}
            />
          </Suspense>
        </WorkspaceItemPlaceholder>
      </div>
    );
  }
  if (item.itemKind === "pdf") {
    const pdfState = item.viewerState.kind === "pdf" ? item.viewerState : null;
    return (
      <div className="vt-reader-host">
        <WorkspaceItemPlaceholder
          item={renders || item.lifecycleStatus !== "open" ? item : { ...item, lifecycleStatus: "suspended" }}
          onRetry={() => void controller.retryItem(item.id)}
          onClose={() => onClose(item)}
        >
          {prepared ? (
            <Suspense fallback={<p className="vt-reader">{message("Preparing all PDF pages…")}</p>}>
              <PdfDocumentReader
                key={item.id}
                source={prepared.mediaUrl}
                name={prepared.name || item.title}
                initialScrollRatio={pdfState?.scrollRatio ?? 0}
                initialZoomPercent={pdfState?.zoomPercent ?? 100}
                onViewerStateChange={pdfViewerStateChange(controller, item.id)}
                onOpenDefaultProgram={() => onOpenPdfDefaultProgram(item)}
                onClose={() => onClose(item)}
              />
            </Suspense>
          ) : (
            <p className="vt-reader">{message("Preparing all PDF pages…")}</p>
          )}
        </WorkspaceItemPlaceholder>
      </div>
    );
  }
  const viewerState = item.viewerState.kind === "text" ? item.viewerState : null;
  return (
    <div className="vt-reader-host">
      <WorkspaceItemPlaceholder
        item={renders || item.lifecycleStatus !== "open" ? item : { ...item, lifecycleStatus: "suspended" }}
        onRetry={() => void controller.retryItem(item.id)}
        onClose={() => onClose(item)}
      >
        {document ? (
          <Suspense fallback={<p className="vt-reader">{message("Preparing text document…")}</p>}>
            <TextDocumentReader
              key={item.id}
              document={document}
              initialViewerState={viewerState}
              workspaceItemId={item.id}
              recoveryDraft={drafts.get(item.id) ?? null}
              onRecoveryHandled={() => onRecoveryHandled(item.id)}
              {...textReaderCallbacks(controller, item.id)}
              onClose={() => onClose(item)}
            />
          </Suspense>
        ) : (
          <p className="vt-reader">{message("Preparing text document…")}</p>
        )}
      </WorkspaceItemPlaceholder>
    </div>
  );
}
