// One page of the PDF reader: a section of the page width that renders its canvas, text layer and safe
// links only while it is near the visible part, and frees them again when it leaves.

import { AnnotationMode, TextLayer, type PDFDocumentProxy, type RenderTask } from "pdfjs-dist";
import { useEffect, useRef, useState } from "react";

import { useTexts } from "../common/texts";
import { safeDocumentLinkUrl } from "./documentRules";

export const LAZY_PAGE_MARGIN_PX = 900;

export function PdfPage({
  pdf,
  number,
  width,
  ratio,
  scroller,
  onOpenLink,
}: {
  pdf: PDFDocumentProxy;
  number: number;
  width: number;
  /** Height over width of the page it stands in for until it is drawn. */
  ratio: number;
  scroller: HTMLElement | null;
  onOpenLink?: (url: string) => void;
}) {
  const { message } = useTexts();
  const section = useRef<HTMLElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const textLayer = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const [drawnHeight, setDrawnHeight] = useState<number | null>(null);
  const height = drawnHeight ?? Math.round(width * ratio);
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
        setDrawnHeight(Math.round(viewport.height));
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
