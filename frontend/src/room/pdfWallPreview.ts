// A PDF's first page as a wall texture: rendered with the readers' inert settings at 1,024 px on its longer
// side, then contained in a canvas of the poster's shape. Loaded on first use, with the renderer.

import { AnnotationMode } from "pdfjs-dist";

import { fittedImageRect, posterCanvasSize } from "./posterPainter";
import { openPdf } from "../pdf/pdfDocuments";

const LONGEST_SIDE = 1024;

export interface WallPosterSize {
  widthMeters: number;
  heightMeters: number;
}

/** The first page drawn for a poster of this size; null when cancelled, refused or without a canvas. */
export async function renderPdfFirstPageToWallCanvas(
  mediaUrl: string,
  size: WallPosterSize,
  cancelled: () => boolean,
): Promise<HTMLCanvasElement | null> {
  const pdf = await openPdf(mediaUrl).catch(() => null);
  if (!pdf) return null;
  try {
    if (cancelled()) return null;
    const page = await pdf.getPage(1);
    const natural = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: LONGEST_SIDE / Math.max(natural.width, natural.height) });
    const rendered = document.createElement("canvas");
    rendered.width = Math.max(1, Math.round(viewport.width));
    rendered.height = Math.max(1, Math.round(viewport.height));
    const context = rendered.getContext("2d");
    if (!context) return null;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, rendered.width, rendered.height);
    await page.render({ canvas: rendered, canvasContext: context, viewport, annotationMode: AnnotationMode.DISABLE })
      .promise;
    if (cancelled()) return null;
    const target = posterCanvasSize(size.widthMeters, size.heightMeters);
    const canvas = document.createElement("canvas");
    canvas.width = target.width;
    canvas.height = target.height;
    const wall = canvas.getContext("2d");
    if (!wall) return null;
    const place = fittedImageRect(rendered, target.width, target.height, "contain");
    wall.drawImage(rendered, place.x, place.y, place.width, place.height);
    return canvas;
  } catch {
    return null;
  } finally {
    await pdf.destroy().catch(() => undefined);
  }
}
