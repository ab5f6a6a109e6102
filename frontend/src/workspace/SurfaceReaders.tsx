// The readers and players of the open items that stand in the room as screens: each screen's page, laid
// into its plane by the room, with the move handle above its content.

import { lazy, Suspense, useCallback, useEffect, useRef } from "react";

import { useTexts } from "../common/texts";
import { INTERFACE_EVENTS } from "../client";
import { useDocumentLinks } from "../readers/useDocumentLinks";
import { overlayLayout } from "../room/spatialSurfaces";
import { surfaceOverlayLayer } from "../room/surfaceOverlays";
import type { ViewedPoster } from "../readers/PosterViewer";
import { surfaceContent, surfaceWheelTarget, type SurfaceContent } from "./surfaceItems";
import type { WorkspaceReadersProps } from "./WorkspaceReaders";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { pdfViewerStateChange, terminalReaderCallbacks, textReaderCallbacks } from "./readerCallbacks";
import type { SurfaceTransform } from "../room/spatialSurfaces";
import "./screens.css";

const TextDocumentReader = lazy(() => import("../readers/TextDocumentReader"));
const PdfDocumentReader = lazy(() => import("../readers/PdfDocumentReader"));
const TerminalPosterReader = lazy(() => import("../terminal/TerminalPosterReader"));
const WallDocumentViewer = lazy(() => import("../readers/WallDocumentViewer"));
const YouTubePlayer = lazy(() => import("../room/YouTubePlayer"));

export interface SurfaceReadersProps extends Omit<WorkspaceReadersProps, "state"> {
  items: readonly (WorkspaceItemDto & { transform: SurfaceTransform })[];
  focusedItemId: string | null;
  terminalInputItemId: string | null;
  onOpenWallDocument2D(item: WorkspaceItemDto, ratio: number): void;
  /** Takes the pointer look back (a video player on a screen closed). */
  onResumeLook?(): void;
}

/** The page of one screen: registered with the layer while mounted, so that the room places it. */
function SurfacePage({
  item,
  children,
  onFocus,
}: {
  item: WorkspaceItemDto & { transform: SurfaceTransform };
  children: React.ReactNode;
  onFocus(): void;
}) {
  const { t } = useTexts();
  const layout = overlayLayout(item.transform.width, item.transform.height);
  const register = useCallback((page: HTMLDivElement | null) => surfaceOverlayLayer.register(item.id, page), [item.id]);
  // A screen that goes ends its move session.
  useEffect(
    () => () => {
      window.dispatchEvent(
        new CustomEvent(INTERFACE_EVENTS.spatialSurfaceMoveCancel, { detail: { workspaceItemId: item.id } }),
      );
    },
    [item.id],
  );
  return (
    <div
      ref={register}
      className="vt-surface-page"
      data-surface-item={item.id}
      style={{ width: layout.pixelWidth, height: layout.pixelHeight, visibility: "hidden" }}
      onPointerDownCapture={onFocus}
    >
      <button
        type="button"
        className="vt-surface-move"
        data-surface-move-handle=""
        onClick={(event) => {
          onFocus();
          window.dispatchEvent(
            new CustomEvent(INTERFACE_EVENTS.spatialSurfaceMoveRequest, {
              detail: {
                workspaceItemId: item.id,
                clientX: event.clientX,
                clientY: event.clientY,
                restoreFocus: event.currentTarget,
              },
            }),
          );
        }}
      >
        {t("workspaceSession.moveSurface", { title: item.title })}
      </button>
      <div className="vt-surface-content">{children}</div>
    </div>
  );
}

export default function SurfaceReaders(props: SurfaceReadersProps) {
  const { message } = useTexts();
  const root = useRef<HTMLDivElement>(null);
  const camera = useRef<HTMLDivElement>(null);
  useEffect(() => {
    surfaceOverlayLayer.setElements(root.current, camera.current);
    return () => surfaceOverlayLayer.setElements(null, null);
  }, []);
  const posters = props.posters;
  return (
    <div ref={root} className="vt-surface-layer">
      <div ref={camera} className="vt-surface-camera">
        {props.items.map((item) => {
          const content = surfaceContent(item, posters);
          return (
            <SurfacePage key={item.id} item={item} onFocus={() => props.controller.focusItem(item.id)}>
              <SurfaceContentView item={item} content={content} {...props} message={message} />
            </SurfacePage>
          );
        })}
      </div>
    </div>
  );
}

function SurfaceContentView({
  item,
  content,
  message,
  ...props
}: SurfaceReadersProps & { item: WorkspaceItemDto & { transform: SurfaceTransform }; content: SurfaceContent } & {
  message(text: string): string;
}) {
  const { controller, documents, drafts, media, posters, loadDocument, loadMedia, onRecoveryHandled, onClose } = props;
  const focused = props.focusedItemId === item.id;
  const layout = overlayLayout(item.transform.width, item.transform.height);
  const wheelTargetId = surfaceWheelTarget(item, content);
  const document = documents.get(item.id);
  const prepared = media.get(item.id);
  useEffect(() => {
    if (content === "text" && !document) loadDocument(item);
    if (content === "pdf" && !prepared) loadMedia(item);
  }, [content, document, prepared, item, loadDocument, loadMedia]);
  const poster = posters.find((candidate) => candidate.id === item.objectId) as
    (ViewedPoster & { websiteUrl?: string | null; documentScrollRatio?: number | null }) | undefined;
  const close = () => onClose(item);
  const viewer = item.viewerState;
  const { openLink, linkNotice } = useDocumentLinks();

  switch (content) {
    case "wall_document":
      if (!poster) return null;
      return (
        <Suspense fallback={<p className="vt-reader">{message("Preparing the read-only wall document…")}</p>}>
          <WallDocumentViewer
            poster={poster}
            onClose={close}
            wheelTargetId={wheelTargetId}
            wallPageWidth={layout.pdfPageWidth}
            keyboardFocused={focused}
            scrollRatio={viewer.kind === "text" || viewer.kind === "pdf" ? viewer.scrollRatio : null}
            onOpen2D={(ratio) => props.onOpenWallDocument2D(item, ratio)}
          />
        </Suspense>
      );
    case "text": {
      if (!document) return <p className="vt-reader">{message("Preparing text document…")}</p>;
      const textState = viewer.kind === "text" ? viewer : null;
      return (
        <div className="vt-surface-document">
          <Suspense fallback={<p className="vt-reader">{message("Preparing text document…")}</p>}>
            <TextDocumentReader
              document={document}
              initialViewerState={textState}
              workspaceItemId={item.id}
              recoveryDraft={drafts.get(item.id) ?? null}
              onRecoveryHandled={() => onRecoveryHandled(item.id)}
              keyboardFocused={focused}
              spatialWheelTargetId={wheelTargetId}
              wallMounted
              {...textReaderCallbacks(controller, item.id)}
              onOpenLink={openLink}
              onClose={close}
            />
          </Suspense>
          {linkNotice}
        </div>
      );
    }
    case "pdf": {
      if (!prepared) return <p className="vt-reader">{message("Preparing all PDF pages…")}</p>;
      const pdfState = viewer.kind === "pdf" ? viewer : null;
      return (
        <div className="vt-surface-document">
          <Suspense fallback={<p className="vt-reader">{message("Preparing all PDF pages…")}</p>}>
            <PdfDocumentReader
              source={prepared.mediaUrl}
              name={prepared.name || item.title}
              initialScrollRatio={pdfState?.scrollRatio ?? 0}
              initialZoomPercent={pdfState?.zoomPercent ?? 100}
              keyboardFocused={focused}
              spatialWheelTargetId={wheelTargetId}
              wallMounted
              wallPageWidth={layout.pdfPageWidth}
              onViewerStateChange={pdfViewerStateChange(controller, item.id)}
              onOpenLink={openLink}
              onOpenDefaultProgram={() => props.onOpenPdfDefaultProgram(item)}
              onClose={close}
            />
          </Suspense>
          {linkNotice}
        </div>
      );
    }
    case "terminal": {
      const needsRestart = viewer.kind === "terminal" && viewer.needsRestart;
      return (
        <Suspense fallback={<p className="vt-terminal-note">{message("Starting PowerShell…")}</p>}>
          <TerminalPosterReader
            posterId={item.objectId}
            title={item.title}
            wallMounted
            autoStart={!needsRestart}
            keyboardFocused={focused && props.terminalInputItemId === item.id}
            onClose={close}
            onKeyboardFocusChange={(active) => {
              if (active) controller.focusItem(item.id);
              controller.setTerminalInput(item.id, active);
            }}
            {...terminalReaderCallbacks(controller, item.id)}
          />
        </Suspense>
      );
    }
    case "youtube":
      if (!poster) return null;
      return (
        <Suspense fallback={null}>
          <YouTubePlayer
            poster={poster}
            onOpenOnYouTube={props.onLaunchPoster}
            onClose={() => {
              controller.minimizeItem(item.id);
              props.onResumeLook?.();
            }}
          />
        </Suspense>
      );
    default:
      return null;
  }
}
