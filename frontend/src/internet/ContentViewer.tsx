// One file of a public world: text as plain preformatted text, media only from the core's media scheme,
// PDFs through the hardened reader, anything else as a validated download.

import "../client/screenTexts";
import { lazy, Suspense, useEffect, useRef } from "react";

import { mediaAddress } from "../client";
import { useTexts } from "../common/texts";
import type { InternetContent } from "./types";
import "../readers/readers.css";

const PdfDocumentReader = lazy(() => import("../readers/PdfDocumentReader"));

const KIND_LABELS: Record<string, string> = {
  text: "Text",
  image: "Image",
  pdf: "PDF",
  video: "Video",
  audio: "Audio",
  download: "Download",
};

export interface ContentViewerProps {
  content: InternetContent;
  saving: boolean;
  onDownload(): void;
  onClose(): void;
}

function Body({ content }: { content: InternetContent }) {
  const { t } = useTexts();
  const media = content.mediaUrl ? mediaAddress(content.mediaUrl) : null;
  if (content.kind === "text" && content.text !== null) return <pre className="vt-internet-text">{content.text}</pre>;
  if (content.kind === "image" && media) return <img className="vt-internet-image" src={media} alt={content.name} />;
  if (content.kind === "pdf" && content.mediaUrl)
    return (
      <Suspense fallback={<p>{t("internetWorldViewer.theInstalledWebViewCannotDisplayThisPDFUse")}</p>}>
        <PdfDocumentReader source={content.mediaUrl} name={content.name} keyboardFocused={false} onClose={() => {}} />
      </Suspense>
    );
  if (content.kind === "video" && media)
    return (
      <video className="vt-internet-media" src={media} controls preload="metadata" controlsList="nodownload">
        {t("internetWorldViewer.thisWebViewCannotPlayTheValidatedVideoFormat")}
      </video>
    );
  if (content.kind === "audio" && media)
    return (
      <audio className="vt-internet-media" src={media} controls preload="metadata" controlsList="nodownload">
        {t("internetWorldViewer.thisWebViewCannotPlayTheValidatedAudioFormat")}
      </audio>
    );
  return (
    <div className="vt-internet-download" data-kind="download">
      <h3>{t("internetWorldViewer.validatedDownload")}</h3>
      <p>{t("internetWorldViewer.thisFileIsNotRenderedChooseDownloadTo")}</p>
    </div>
  );
}

export function ContentViewer({ content, saving, onDownload, onClose }: ContentViewerProps) {
  const { t, message } = useTexts();
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => close.current?.focus(), [content]);
  const kind = message(KIND_LABELS[content.kind] ?? "Download");
  return (
    <section
      className="vt-reader vt-internet-content"
      role="dialog"
      aria-label={t("internetWorldViewer.valueViewer", { value0: kind })}
      data-content-kind={content.kind}
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">
            {kind} · {t("internetWorldViewer.publicWorldReadOnly")}
          </p>
          <h2>{content.name}</h2>
        </div>
        <div className="vt-reader-tools">
          <button type="button" onClick={onDownload} disabled={saving}>
            {saving ? t("internetWorldViewer.saving") : t("internetWorldViewer.download")}
          </button>
          <button ref={close} type="button" onClick={onClose} disabled={saving}>
            {t("internetWorldViewer.close")}
          </button>
        </div>
      </header>
      <div className="vt-reader-body">
        <Body content={content} />
      </div>
    </section>
  );
}
