// A continuous, read-only PDF reader: every page is a section of the page width; a page renders only
// near the visible part (with its text layer and its safe links) and is freed again when it leaves.

import { AnnotationMode, TextLayer, type PDFDocumentProxy, type RenderTask } from "pdfjs-dist";
import { useCallback, useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";

import { useTexts } from "../common/texts";
import {
  documentZoomAfterStep,
  nextDocumentScrollTop,
  normalizedDocumentScrollRatio,
  safeDocumentLinkUrl,
} from "./documentRules";
import { currentPdfPage, openPdf, PDF_REFUSAL, PDF_ZOOM, pdfPageWidth } from "../pdf/pdfDocuments";
import { useSpatialWheel } from "./useSpatialWheel";
import "./readers.css";

export const LAZY_PAGE_MARGIN_PX = 900;
const PAGE_RATIO = 1.4142;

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

function PdfPage({
  pdf,
  number,
  width,
  scroller,
  onOpenLink,
}: {
  pdf: PDFDocumentProxy;
  number: number;
  width: number;
  scroller: HTMLElement | null;
  onOpenLink?: (url: string) => void;
}) {
  const { message } = useTexts();
  const section = useRef<HTMLElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const textLayer = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const [height, setHeight] = useState(Math.round(width * PAGE_RATIO));
  const [failed, setFailed] = useState(false);
  const [links, setLinks] = useState<{ url: string; rect: number[] }[]>([]);

  useEffect(() => {
    const node = section.current;
    if (!node || !scroller) return;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), {
      root: scroller,
      rootMargin: `${LAZY_PAGE_MARGIN_PX}px 0px`,
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, [scroller]);

  useEffect(() => {
    if (!near) return;
    let cancelled = false;
    let task: RenderTask | null = null;
    let text: TextLayer | null = null;
    (async () => {
      try {
        const page = await pdf.getPage(number);
        if (cancelled) return;
        const viewport = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
        setHeight(Math.round(viewport.height));
        const target = canvas.current!;
        target.width = Math.floor(viewport.width);
        target.height = Math.floor(viewport.height);
        task = page.render({
          canvas: target,
          canvasContext: target.getContext("2d")!,
          viewport,
          background: "#FFFFFF",
          annotationMode: AnnotationMode.DISABLE,
        });
        await task.promise;
        if (cancelled || !textLayer.current) return;
        textLayer.current.replaceChildren();
        textLayer.current.style.setProperty("--scale-factor", String(viewport.scale));
        text = new TextLayer({ textContentSource: page.streamTextContent(), container: textLayer.current, viewport });
        await text.render();
        const annotations = await page.getAnnotations();
        if (cancelled) return;
        setLinks(
          annotations.flatMap((a: { url?: string; rect?: number[] }) => {
            const url = typeof a.url === "string" ? safeDocumentLinkUrl(a.url) : null;
            if (!url || !Array.isArray(a.rect) || a.rect.length !== 4) return [];
            return [{ url, rect: viewport.convertToViewportRectangle(a.rect) }];
          }),
        );
      } catch (failure) {
        if (!cancelled && (failure as { name?: string })?.name !== "RenderingCancelledException") setFailed(true);
      }
    })();
    const drawnCanvas = canvas.current;
    const drawnText = textLayer.current;
    return () => {
      cancelled = true;
      task?.cancel();
      text?.cancel();
      // Leaving the zone frees the page.
      if (drawnCanvas) {
        drawnCanvas.width = 1;
        drawnCanvas.height = 1;
      }
      drawnText?.replaceChildren();
      setLinks([]);
    };
  }, [near, pdf, number, width]);

  return (
    <section ref={section} className="vt-pdf-page" data-page={number} style={{ width, height }}>
      {failed ? (
        <p>
          {message("Page")} {number} {message("could not be rendered safely.")}
        </p>
      ) : (
        <>
          <canvas ref={canvas} width={1} height={1} style={{ width, height }} />
          <div ref={textLayer} className="vt-pdf-text textLayer" />
          {onOpenLink &&
            links.map(({ url, rect }, i) => {
              const [x1, y1, x2, y2] = rect as [number, number, number, number];
              return (
                <a
                  key={i}
                  href={url}
                  className="vt-pdf-link"
                  style={{
                    left: Math.min(x1, x2),
                    top: Math.min(y1, y2),
                    width: Math.abs(x2 - x1),
                    height: Math.abs(y2 - y1),
                  }}
                  onClick={(event) => {
                    event.preventDefault();
                    onOpenLink(url);
                  }}
                />
              );
            })}
        </>
      )}
    </section>
  );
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
  const [refused, setRefused] = useState(false);
  const [zoom, setZoom] = useState(initialZoomPercent);
  const [page, setPage] = useState(1);
  const [progress, setProgress] = useState(0);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const restored = useRef(false);
  const scrollTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const ratio = useRef(initialScrollRatio);

  useEffect(() => {
    let live = true;
    let opened: PDFDocumentProxy | null = null;
    setPdf(null);
    setRefused(false);
    openPdf(source).then(
      (document) => {
        opened = document;
        if (!live) return void document?.destroy();
        if (document) setPdf(document);
        else setRefused(true);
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

  const flushScroll = useCallback(() => {
    if (scrollTimer.current === null) return;
    clearTimeout(scrollTimer.current);
    scrollTimer.current = null;
    onScrollRatioChange?.(ratio.current);
  }, [onScrollRatioChange]);
  useEffect(() => () => flushScroll(), [flushScroll]);

  const onScroll = () => {
    if (!scroller) return;
    ratio.current = normalizedDocumentScrollRatio(scroller);
    setProgress(ratio.current);
    const tops = [...scroller.querySelectorAll<HTMLElement>(".vt-pdf-page")].map((node) => node.offsetTop);
    setPage(currentPdfPage(tops, scroller.scrollTop, scroller.clientHeight));
    if (scrollTimer.current !== null) clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => {
      scrollTimer.current = null;
      onScrollRatioChange?.(ratio.current);
    }, 500);
  };

  const close = () => {
    flushScroll();
    onClose();
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLElement>) => {
    if (!keyboardFocused || event.defaultPrevented || event.repeat) return;
    const ctrl = event.ctrlKey || event.metaKey;
    if (
      ctrl &&
      (event.key === "=" ||
        event.key === "+" ||
        event.code === "NumpadAdd" ||
        event.key === "-" ||
        event.code === "NumpadSubtract")
    ) {
      event.preventDefault();
      const step = event.key === "-" || event.code === "NumpadSubtract" ? -1 : 1;
      return setZoom((z) => documentZoomAfterStep(z, step, PDF_ZOOM.min, PDF_ZOOM.max));
    }
    if (event.code === "Escape" && !steered && !wallMounted) {
      event.preventDefault();
      event.stopPropagation();
      return close();
    }
    const target = event.target as Element;
    const modifier = ctrl || event.altKey || event.shiftKey;
    if (
      (event.code === "Enter" || event.code === "NumpadEnter") &&
      !modifier &&
      !target.closest?.("a, button, input, textarea, select")
    ) {
      event.preventDefault();
      event.stopPropagation();
      return close();
    }
    if (steered || target.closest?.("button, a") || !scroller) return;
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
              scroller={scroller}
              onOpenLink={onOpenLink}
            />
          ))
        )}
      </div>
      <footer className="vt-reader-foot">
        <span>
          {message(
            steered
              ? "Aim at the PDF and use the wheel to scroll · 3D controls stay active · Esc closes"
              : "Wheel, arrows, Page Up/Down, Home and End scroll · Esc closes",
          )}
        </span>
        <span className="vt-pdf-position">
          {message("Page")} {page} {message("of")} {count ?? "…"} · {Math.round(progress * 100)}%
        </span>
      </footer>
    </section>
  );
}
