// The PDF reader's rules that need no renderer: the inert document options, the page limit, page widths
// and which page counts as the current one.

export const PDF_PAGE_LIMIT = 4096;
export const PDF_BASE_PAGE_WIDTH = 920;
export const PDF_WALL_PAGE_WIDTH = { min: 680, max: 1360 } as const;
export const PDF_ZOOM = { min: 50, max: 200, step: 10 } as const;
const MIB = 1024 * 1024;
const LIMIT_16_MIB = 16 * MIB;

export const PDF_REFUSAL =
  "This PDF cannot be displayed safely or exceeds the 4,096-page reader limit. The original remains untouched.";

export const PDF_OPTIONS = {
  disableAutoFetch: true,
  disableStream: true,
  rangeChunkSize: MIB,
  enableXfa: false,
  isOffscreenCanvasSupported: false,
  maxImageSize: LIMIT_16_MIB,
  canvasMaxAreaInBytes: LIMIT_16_MIB,
  stopAtErrors: true,
  useWasm: false,
  useWorkerFetch: false,
  withCredentials: false,
  isEvalSupported: false,
} as const;

/** Height over width of an A4 page: the pages' stand-in shape when the first page's own cannot be read. */
export const PDF_DEFAULT_PAGE_RATIO = 1.4142;

export const pdfPageCountAllowed = (count: number) => Number.isInteger(count) && count >= 1 && count <= PDF_PAGE_LIMIT;

/** The width pages are drawn at: the zoomed base width, or on a wall the given width clamped to the wall
 *  range, zoomed too. */
export function pdfPageWidth(zoomPercent: number, wallPageWidth?: number | null, wallMounted = false): number {
  if (!wallMounted) return Math.round((zoomPercent / 100) * PDF_BASE_PAGE_WIDTH);
  const wall = Math.min(
    PDF_WALL_PAGE_WIDTH.max,
    Math.max(PDF_WALL_PAGE_WIDTH.min, Math.round(wallPageWidth ?? PDF_WALL_PAGE_WIDTH.min)),
  );
  return Math.round((zoomPercent / 100) * wall);
}

/** The page whose top is nearest to a line 35 % down the visible part. */
export function currentPdfPage(pageTops: readonly number[], scrollTop: number, visibleHeight: number): number {
  const line = scrollTop + 0.35 * visibleHeight;
  let best = 0;
  for (let i = 1; i < pageTops.length; i += 1)
    if (Math.abs(pageTops[i]! - line) < Math.abs(pageTops[best]! - line)) best = i;
  return best + 1;
}
