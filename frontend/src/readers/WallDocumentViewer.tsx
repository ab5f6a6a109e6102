// The reader of a source poster's document (Markdown, PDF or SVG): the poster's media is registered for
// exactly as long as the viewer is open, links go to the default browser through the core, and the
// reading position is stored with the poster.

import "../client/screenTexts";
import { lazy, Suspense, useEffect, useRef, useState } from "react";

import { useTexts } from "../common/texts";
import { client, mediaAddress } from "../client";
import type { TextDocumentDto } from "../client/workspaceRecords";
import { isLocalSourceAddress, mediaDocumentText, type PosterMedia } from "../room/posterTexture";
import { nextSvgZoom } from "./documentRules";
import "./readers.css";
import { escapeCloses } from "../common/escapeCloses";
import { useDocumentLinks } from "./useDocumentLinks";

const TextDocumentReader = lazy(() => import("./TextDocumentReader"));
const PdfDocumentReader = lazy(() => import("./PdfDocumentReader"));

export interface WallDocumentPoster {
  id: string;
  title: string;
  revision?: number;
  altText?: string | null;
  documentScrollRatio?: number | null;
}

export interface WallDocumentViewerProps {
  poster: WallDocumentPoster & { backgroundColor?: string | null; textColor?: string | null };
  onClose(): void;
  /** Set when the document hangs on its screen in the room (the room's wheel steers it). */
  wheelTargetId?: string | null;
  wallPageWidth?: number | null;
  keyboardFocused?: boolean;
  /** The reading position to start at, when the open item keeps one. */
  scrollRatio?: number | null;
  onOpen2D?(ratio: number): void;
}

type Prepared = { state: "preparing" } | { state: "failed" } | { state: "shown"; media: PosterMedia };

/** Registers the poster's media while mounted; a late answer is released at once. */
function useWallDocument(posterId: string, revision: number | undefined): Prepared {
  const [prepared, setPrepared] = useState<Prepared>({ state: "preparing" });
  useEffect(() => {
    let live = true;
    let mediaId: string | null = null;
    const release = (id: string | null | undefined) => {
      if (id) void client.releaseWallPosterMedia({ mediaId: id }).catch(() => undefined);
    };
    setPrepared({ state: "preparing" });
    (client.prepareWallPosterMedia({ posterId }) as unknown as Promise<PosterMedia>).then(
      (media) => {
        if (!live) return release(media?.mediaId);
        mediaId = media?.mediaId ?? null;
        setPrepared({ state: "shown", media });
      },
      () => live && setPrepared({ state: "failed" }),
    );
    return () => {
      live = false;
      release(mediaId);
    };
  }, [posterId, revision]);
  return prepared;
}

export default function WallDocumentViewer({
  poster,
  onClose,
  wheelTargetId = null,
  wallPageWidth = null,
  keyboardFocused,
  scrollRatio = null,
  onOpen2D,
}: WallDocumentViewerProps) {
  const wallMounted = wheelTargetId !== null;
  const { t } = useTexts();
  const prepared = useWallDocument(poster.id, poster.revision);
  const { openLink, openPoster, linkNotice } = useDocumentLinks();
  const [zoom, setZoom] = useState(1);
  const close = useRef<HTMLButtonElement>(null);
  const ratio = scrollRatio ?? poster.documentScrollRatio ?? 0;
  const media = prepared.state === "shown" ? prepared.media : null;
  const text = mediaDocumentText(media);
  const saveScroll = (scrollRatio: number) =>
    void client.saveWallPosterDocumentScroll({ posterId: poster.id, scrollRatio }).catch(() => undefined);
  const openDefault = () => openPoster(poster.id);
  const shownPanel =
    media?.kind === "markdown" && text !== null
      ? "markdown"
      : media?.kind === "pdf" && isLocalSourceAddress(media.mediaUrl)
        ? "pdf"
        : "panel";
  useEffect(() => {
    if (shownPanel === "panel") close.current?.focus();
  }, [shownPanel]);

  if (prepared.state === "failed")
    return (
      <section className="vt-reader vt-wall-document" role="dialog" aria-label={t("posterViewer.wallDocumentViewer")}>
        <header className="vt-reader-head">
          <h2>{t("posterViewer.thisSourceCannotBeDisplayedSafely")}</h2>
          <div className="vt-reader-tools">
            <button ref={close} type="button" onClick={onClose}>
              {t("posterViewer.close")}
            </button>
          </div>
        </header>
        <p>{t("posterViewer.itMayHaveChangedBeUnavailableOrContain")}</p>
      </section>
    );

  if (shownPanel !== "panel") {
    const shared = {
      initialScrollRatio: ratio,
      onOpenLink: openLink,
      onScrollRatioChange: saveScroll,
      onClose,
      onOpen2D,
      spatialWheelTargetId: wheelTargetId,
      wallMounted,
      ...(keyboardFocused === undefined ? {} : { keyboardFocused }),
    };
    return (
      <>
        <Suspense fallback={<p className="vt-reader">{t("posterViewer.preparingTheReadOnlyWallDocument")}</p>}>
          {shownPanel === "markdown" ? (
            // The wall shows the source read-only; editing happens when the file itself is opened.
            <TextDocumentReader
              document={{ ...(media!.document as unknown as TextDocumentDto), content: text!, editable: false }}
              posterColors={wallMounted ? poster : null}
              {...shared}
            />
          ) : (
            <PdfDocumentReader
              source={media!.mediaUrl!}
              name={media!.name || poster.title}
              onOpenDefaultProgram={openDefault}
              wallPageWidth={wallPageWidth}
              {...shared}
            />
          )}
        </Suspense>
        {linkNotice}
      </>
    );
  }

  const svg = media?.kind === "svg" && isLocalSourceAddress(media.mediaUrl) ? media.mediaUrl! : null;
  const kicker =
    media?.kind === "svg"
      ? t("posterViewer.svgVectorZoom")
      : media?.kind === "pdf"
        ? t("posterViewer.pdfReadOnly")
        : t("posterViewer.preparingWallDocument");
  const zoomBy = (direction: 1 | -1) => setZoom((value) => nextSvgZoom(value, direction));
  return (
    <section
      className="vt-reader vt-wall-document"
      role="dialog"
      aria-label={t("posterViewer.wallDocumentViewer")}
      onKeyDown={(event) => {
        if (escapeCloses(event, onClose)) return;
        if (svg && event.ctrlKey && ["Equal", "NumpadAdd", "Minus", "NumpadSubtract"].includes(event.code)) {
          event.preventDefault();
          zoomBy(event.code === "Equal" || event.code === "NumpadAdd" ? 1 : -1);
        }
      }}
      onWheel={(event) => {
        if (svg && event.ctrlKey && event.deltaY !== 0) zoomBy(event.deltaY < 0 ? 1 : -1);
      }}
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">{kicker}</p>
          <h2>{media?.name || poster.title}</h2>
        </div>
        <div className="vt-reader-tools">
          {svg && (
            <div role="group" aria-label={t("posterViewer.svgZoomControls")}>
              <button type="button" onClick={() => zoomBy(-1)}>
                {t("posterViewer.zoomSVGOut")}
              </button>
              <button type="button" title={t("posterViewer.resetSVGZoom")} onClick={() => setZoom(1)}>
                {Math.round(zoom * 100)} %
              </button>
              <button type="button" onClick={() => zoomBy(1)}>
                {t("posterViewer.zoomSVGIn")}
              </button>
            </div>
          )}
          <button type="button" onClick={openDefault}>
            {t("posterViewer.openWithDefaultProgram")}
          </button>
          <button ref={close} type="button" onClick={onClose}>
            {t("posterViewer.close")}
          </button>
        </div>
      </header>
      <div className="vt-reader-body">
        {svg ? (
          <img
            className="vt-wall-svg"
            src={mediaAddress(svg)}
            alt={poster.altText || poster.title}
            style={{ width: `${zoom * 100}%` }}
          />
        ) : (
          <p>{t("posterViewer.preparingTheReadOnlyWallDocument")}</p>
        )}
      </div>
      {linkNotice}
    </section>
  );
}
