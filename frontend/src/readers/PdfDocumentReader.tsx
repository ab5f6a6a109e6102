// A continuous, read-only PDF reader: every page is a section of the page width; a page renders only
// near the visible part (with its text layer and its safe links) and is freed again when it leaves.

import "../client/screenTexts";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";

import { useTexts } from "../common/texts";
import { documentZoomAfterStep, nextDocumentScrollTop, normalizedDocumentScrollRatio } from "./documentRules";
import {
  currentPdfPage,
  firstPageRatio,
  openPdf,
  PDF_DEFAULT_PAGE_RATIO,
  PDF_REFUSAL,
  PDF_ZOOM,
  pdfPageWidth,
} from "../pdf/pdfDocuments";
import { PdfPage } from "./PdfPage";
import { NOTHING_TO_SAVE, pdfReaderKey, readerKeyOf } from "./readerKeys";
import { useScrollReport } from "./useScrollReport";
import { useSpatialWheel } from "./useSpatialWheel";
import "./readers.css";

export interface PdfViewerStateReport {
  page: number;
  scrollRatio: number;
  zoomPercent: number;
}

export interface PdfDocumentReaderProps {
  source: string;
  name: string;
  initialScrollRatio?: number;
  initialZoomPercent?: number;
  keyboardFocused?: boolean;
  onClose(): void;
  onOpenDefaultProgram?(): void;
  onOpenLink?(url: string): void;
  onScrollRatioChange?(ratio: number): void;
  onViewerStateChange?(state: PdfViewerStateReport): void;
  wallPageWidth?: number | null;
  wallMounted?: boolean;
  /** Set when the reader hangs in the room: the room's forwarded wheel scrolls it, Escape stays the room's. */
  spatialWheelTargetId?: string | null;
  /** Moves the PDF into a 2D overlay with the current scroll ratio. */
  onOpen2D?(ratio: number): void;
}

export default function PdfDocumentReader({
  source,
  name,
  initialScrollRatio = 0,
  initialZoomPercent = 100,
  keyboardFocused = true,
  onClose,
  onOpenDefaultProgram,
  onOpenLink,
  onScrollRatioChange,
  onViewerStateChange,
  wallPageWidth = null,
  wallMounted = false,
  spatialWheelTargetId = null,
  onOpen2D,
}: PdfDocumentReaderProps) {
  const steered = Boolean(spatialWheelTargetId);
  const { message } = useTexts();
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [pageRatio, setPageRatio] = useState(PDF_DEFAULT_PAGE_RATIO);
  const [refused, setRefused] = useState(false);
  const [zoom, setZoom] = useState(initialZoomPercent);
  const [page, setPage] = useState(1);
  const [progress, setProgress] = useState(0);
  // Why the last key did nothing, in place of the foot's key hint until the next key.
  const [keyNote, setKeyNote] = useState<string | null>(null);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const restored = useRef(false);
  const {
    ratio,
    flush: flushScroll,
    schedule: scheduleScrollReport,
  } = useScrollReport(initialScrollRatio, onScrollRatioChange);

  useEffect(() => {
    let live = true;
    let opened: PDFDocumentProxy | null = null;
    setPdf(null);
    setRefused(false);
    openPdf(source).then(
      async (document) => {
        opened = document;
        if (!live) return void document?.destroy();
        if (!document) return setRefused(true);
        // The pages are laid out once their shape is known, so the stored position lands where it was.
        const ratio = await firstPageRatio(document);
        if (!live) return;
        setPageRatio(ratio);
        setPdf(document);
      },
      () => live && setRefused(true),
    );
    return () => {
      live = false;
      void opened?.destroy();
    };
  }, [source]);

  const width = pdfPageWidth(zoom, wallPageWidth, wallMounted);

  // The stored position is applied once the pages stand; then the reader takes the keyboard.
  useEffect(() => {
    if (!pdf || !scroller || restored.current) return;
    restored.current = true;
    requestAnimationFrame(() => {
      scroller.scrollTop = initialScrollRatio * Math.max(0, scroller.scrollHeight - scroller.clientHeight);
      if (keyboardFocused && !steered) scroller.focus({ preventScroll: true });
    });
  }, [pdf, scroller, initialScrollRatio, keyboardFocused, steered]);

  // The room's wheel scrolls the pages; it never zooms them.
  useSpatialWheel(spatialWheelTargetId, ({ deltaY }) => {
    if (scroller)
      scroller.scrollTop = Math.max(
        0,
        Math.min(scroller.scrollHeight - scroller.clientHeight, scroller.scrollTop + deltaY),
      );
  });

  const report = useRef(onViewerStateChange);
  report.current = onViewerStateChange;
  useEffect(() => {
    if (pdf) report.current?.({ page, scrollRatio: progress, zoomPercent: zoom });
  }, [pdf, page, progress, zoom]);

  const onScroll = () => {
    if (!scroller) return;
    ratio.current = normalizedDocumentScrollRatio(scroller);
    setProgress(ratio.current);
    const tops = [...scroller.querySelectorAll<HTMLElement>(".vt-pdf-page")].map((node) => node.offsetTop);
    setPage(currentPdfPage(tops, scroller.scrollTop, scroller.clientHeight));
    scheduleScrollReport();
  };

  const close = () => {
    flushScroll();
    onClose();
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLElement>) => {
    const target = event.target as Element;
    const action = pdfReaderKey(readerKeyOf(event), {
      focused: keyboardFocused,
      steered,
      wallMounted,
      inControl: Boolean(target.closest?.("a, button, input, textarea, select")),
      inButton: Boolean(target.closest?.("button, a")),
    });
    setKeyNote(action === "block" ? NOTHING_TO_SAVE : null);
    if (action === "block") return event.preventDefault();
    if (action === "zoomIn" || action === "zoomOut") {
      event.preventDefault();
      const step = action === "zoomIn" ? 1 : -1;
      return setZoom((z) => documentZoomAfterStep(z, step, PDF_ZOOM.min, PDF_ZOOM.max));
    }
    if (action === "zoomReset") {
      event.preventDefault();
      return setZoom(100);
    }
    if (action === "close") {
      event.preventDefault();
      event.stopPropagation();
      return close();
    }
    if (action !== "scroll" || !scroller) return;
    const top = nextDocumentScrollTop(event.code, event.shiftKey, scroller);
    if (top !== null) {
      event.preventDefault();
      scroller.scrollTop = top;
    }
  };

  const count = pdf?.numPages;
  return (
    <section
      className="vt-reader vt-pdf-reader"
      role="dialog"
      aria-label={message("Read-only PDF {{value0}}").replace("{{value0}}", name)}
      onKeyDown={onKeyDown}
      onWheel={(event) => event.stopPropagation()}
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">{message("Read-only · continuous PDF")}</p>
          <h2>{name}</h2>
        </div>
        <div className="vt-reader-tools">
          {onOpen2D && (
            <button
              type="button"
              onClick={() => {
                flushScroll();
                onOpen2D(ratio.current);
              }}
            >
              {message("Open in 2D")}
            </button>
          )}
          {onOpenDefaultProgram && (
            <button type="button" onClick={onOpenDefaultProgram}>
              {message("Default program")}
            </button>
          )}
          <button type="button" aria-label={message("Close PDF")} onClick={close}>
            ×
          </button>
        </div>
      </header>
      <div ref={setScroller} className="vt-reader-body vt-pdf-body" tabIndex={-1} onScroll={onScroll}>
        {refused ? (
          <p role="alert">{message(PDF_REFUSAL)}</p>
        ) : !pdf ? (
          <p>{message("Preparing all PDF pages…")}</p>
        ) : (
          Array.from({ length: pdf.numPages }, (_, i) => (
            <PdfPage
              key={`${i}-${width}`}
              pdf={pdf}
              number={i + 1}
              width={width}
              ratio={pageRatio}
              scroller={scroller}
              onOpenLink={onOpenLink}
            />
          ))
        )}
      </div>
      <footer className="vt-reader-foot">
        <span role={keyNote ? "status" : undefined}>
          {message(
            keyNote ??
              (steered
                ? "Aim at the PDF and use the wheel to scroll · 3D controls stay active · Esc closes"
                : "Wheel, arrows, Page Up/Down, Home and End scroll · Esc closes"),
          )}
        </span>
        <span className="vt-pdf-position">
          {message("Page")} {page} {message("of")} {count ?? "…"} · {Math.round(progress * 100)}%
        </span>
      </footer>
    </section>
  );
}
