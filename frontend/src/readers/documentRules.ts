// The rules the document readers share: zoom steps, scroll positions held as ratios, the scrolling keys,
// the JSON warning and which links a document may open.

export const TEXT_ZOOM = { default: 100, min: 75, max: 200, step: 10 } as const;
export const LINE_STEP_PX = 56;
export const MAX_LINK_LENGTH = 2048;

export function documentContentScale(zoomPercent: number): number {
  return (zoomPercent / 100) * 0.75;
}

export function jsonDocumentError(text: string): string | null {
  try {
    JSON.parse(text);
    return null;
  } catch (failure) {
    return failure instanceof Error && failure.message ? failure.message : "Invalid JSON";
  }
}

export function documentZoomAfterStep(
  current: number,
  step: number,
  min: number = TEXT_ZOOM.min,
  max: number = TEXT_ZOOM.max,
): number {
  return Math.min(max, Math.max(min, current + Math.sign(step) * TEXT_ZOOM.step));
}

export interface ScrollBox {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

/** The scroll top a scrolling key leads to, clamped; null for other keys. */
export function nextDocumentScrollTop(code: string, shift: boolean, box: ScrollBox): number | null {
  const bottom = Math.max(0, box.scrollHeight - box.clientHeight);
  const page = Math.max(LINE_STEP_PX, 0.86 * box.clientHeight);
  let next: number;
  switch (code) {
    case "ArrowDown":
      next = box.scrollTop + LINE_STEP_PX;
      break;
    case "ArrowUp":
      next = box.scrollTop - LINE_STEP_PX;
      break;
    case "PageDown":
      next = box.scrollTop + page;
      break;
    case "PageUp":
      next = box.scrollTop - page;
      break;
    case "Space":
      next = box.scrollTop + (shift ? -page : page);
      break;
    case "Home":
      next = 0;
      break;
    case "End":
      next = bottom;
      break;
    default:
      return null;
  }
  return Math.min(bottom, Math.max(0, next));
}

/** An absolute http(s) address with a host and no credentials, normalised; else null. */
export function safeDocumentLinkUrl(text: string): string | null {
  if (typeof text !== "string" || text.length > MAX_LINK_LENGTH) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (!url.hostname || url.username || url.password) return null;
  return url.href;
}

export function normalizedDocumentScrollRatio(box: ScrollBox): number {
  const range = box.scrollHeight - box.clientHeight;
  if (!(range > 0)) return 0;
  return Math.min(1, Math.max(0, box.scrollTop / range));
}

/** How far down the document the reader shows it, for its footer: all of it (1) when nothing scrolls. */
export function documentScrollProgress(box: ScrollBox): number {
  return box.scrollHeight - box.clientHeight > 0 ? normalizedDocumentScrollRatio(box) : 1;
}

export function documentScrollTopForRatio(
  ratio: number,
  box: Pick<ScrollBox, "scrollHeight" | "clientHeight">,
): number {
  const clamped = Number.isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0;
  return clamped * Math.max(0, box.scrollHeight - box.clientHeight);
}

/** The SVG zoom after one step in or out: × 1.25 or × 0.8, never below 0.1. */
export function nextSvgZoom(zoom: number, direction: 1 | -1): number {
  return Math.max(0.1, zoom * (direction > 0 ? 1.25 : 0.8));
}
