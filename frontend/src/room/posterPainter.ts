// The poster painter the wall and the poster viewer share: the style's background, an optional picture,
// the badge, the fitted title and body, the kind footer and the frame line, all as plain text.

import videoHosts from "./videoHosts.json";

export interface PaintedPoster {
  kind: string;
  title: string;
  body?: string | null;
  badge?: string | null;
  style?: string;
  frame?: string;
  textAlign?: string;
  websiteUrl?: string | null;
  internetTargetUrl?: string | null;
  backgroundColor?: string;
  textColor?: string;
  accentColor?: string;
  /** Artwork drawn over the background, fitted by `imageFit`; with it all text is white. */
  image?: PosterImage | null;
  imageFit?: string;
}

export interface PosterImage {
  source: CanvasImageSource;
  width: number;
  height: number;
}

/** Where artwork of this size goes on a W × H poster: covering it or contained in it, centred. */
export function fittedImageRect(
  image: { width: number; height: number },
  W: number,
  H: number,
  fit: string | undefined,
): { x: number; y: number; width: number; height: number } {
  const scale =
    fit === "contain" ? Math.min(W / image.width, H / image.height) : Math.max(W / image.width, H / image.height);
  const width = image.width * scale;
  const height = image.height * scale;
  return { x: (W - width) / 2, y: (H - height) / 2, width, height };
}

/** The texture canvas for a poster of this aspect: the longer side 1,024 pixels. */
export function posterCanvasSize(width: number, height: number): { width: number; height: number } {
  const aspect = width / height;
  return aspect >= 1
    ? { width: 1024, height: Math.max(96, Math.round(1024 / aspect)) }
    : { width: Math.max(96, Math.round(1024 * aspect)), height: 1024 };
}

export interface Dot {
  x: number;
  y: number;
  radius: number;
  accent: boolean;
}

/** The 28 dots of a graffiti background, placed by a hash of the title. */
export function graffitiDots(title: string, W: number, H: number): Dot[] {
  let hash = 5381;
  for (const character of title) hash = (Math.imul(hash, 33) + character.charCodeAt(0)) >>> 0;
  return Array.from({ length: 28 }, (_, r) => ({
    x: (((hash + 173 * r) % 997) / 997) * W,
    y: (((hash + 277 * r) % 991) / 991) * H,
    radius: 2 + ((hash + 31 * r) % 12),
    accent: r % 3 === 0,
  }));
}

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
/** The video service's hosts: one configuration, which the core's frame policy reads for the embedding
 *  origin too. */
export const VIDEO_HOSTS: {
  main: readonly string[];
  short: readonly string[];
  embedding: readonly string[];
  embeddingOrigin: string;
} = videoHosts;

/** The video id of a YouTube address, or null for anything else. */
export function youtubeVideoId(address: string | null | undefined): string | null {
  if (!address) return null;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || url.username || url.password || url.port) return null;
  const host = url.hostname.toLowerCase();
  const segments = url.pathname.split("/").filter(Boolean);
  let id: string | null = null;
  if (VIDEO_HOSTS.short.includes(host)) id = segments.length === 1 ? segments[0]! : null;
  else if (VIDEO_HOSTS.main.includes(host)) {
    if (url.pathname === "/watch") id = url.searchParams.get("v");
    else if (segments.length === 2 && ["shorts", "embed", "live"].includes(segments[0]!)) id = segments[1]!;
  } else if (VIDEO_HOSTS.embedding.includes(host)) {
    id = segments.length === 2 && segments[0] === "embed" ? segments[1]! : null;
  }
  return id !== null && YOUTUBE_ID.test(id) ? id : null;
}

/** The privacy-enhanced player's address for a video id. */
export function youtubeEmbedAddress(id: string): string {
  return `${VIDEO_HOSTS.embeddingOrigin}/embed/${encodeURIComponent(id)}?autoplay=1&rel=0`;
}

function hostOf(address: string | null | undefined): string | null {
  if (!address) return null;
  try {
    return new URL(address).hostname.replace(/^www\./, "") || null;
  } catch {
    return null;
  }
}

/** The footer's kind label, with the host of a website or internet world. */
export function posterKindLabel(poster: Pick<PaintedPoster, "kind" | "websiteUrl" | "internetTargetUrl">): string {
  const label =
    poster.kind === "display"
      ? "ARTWORK"
      : poster.kind === "website"
        ? youtubeVideoId(poster.websiteUrl)
          ? "YOUTUBE"
          : "WEBSITE"
        : poster.kind === "internet_world"
          ? "PUBLIC 3D WORLD"
          : poster.kind.toUpperCase();
  const host =
    poster.kind === "website"
      ? hostOf(poster.websiteUrl)
      : poster.kind === "internet_world"
        ? hostOf(poster.internetTargetUrl)
        : null;
  return host ? `${label} · ${host}` : label;
}

/** Lines of `text` that fit `width`, words wider than the width broken by characters. */
export function wrap(context: CanvasRenderingContext2D, text: string, width: number): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split(/\n+/)) {
    let line = "";
    for (const word of paragraph.split(/\s+/).filter(Boolean)) {
      const next = line ? `${line} ${word}` : word;
      if (context.measureText(next).width <= width) {
        line = next;
        continue;
      }
      if (line) lines.push(line);
      line = "";
      for (const character of word) {
        if (context.measureText(line + character).width > width && line) {
          lines.push(line);
          line = character;
        } else line += character;
      }
    }
    if (line) lines.push(line);
  }
  return lines;
}

export const FONT = '"DejaVu Sans", "Liberation Sans", "Segoe UI", sans-serif';

/** Draws `text` fitted into width × height, from `largest` down to `smallest` pixels in steps of 2; with
 *  no fit the smallest size is cut to what fits, the last line ending in "…". Returns the height used. */
function fitted(
  context: CanvasRenderingContext2D,
  text: string,
  weight: number,
  largest: number,
  smallest: number,
  width: number,
  height: number,
  x: number,
  y: number,
  family = FONT,
): number {
  let size = Math.max(smallest, Math.floor(largest));
  let lines: string[];
  for (; ; size -= 2) {
    context.font = `${weight} ${size}px ${family}`;
    lines = wrap(context, text, width);
    if (lines.length * Math.round(1.12 * size) <= height || size - 2 < smallest) break;
  }
  const lineHeight = Math.round(1.12 * size);
  const room = Math.max(1, Math.floor(height / lineHeight));
  if (lines.length > room) {
    lines = lines.slice(0, room);
    lines[room - 1] = `${lines[room - 1]!.replace(/\.+$/, "")}…`;
  }
  lines.forEach((line, i) => context.fillText(line, x, y + i * lineHeight, width));
  return lines.length * lineHeight;
}

export function paintPosterCanvas(
  context: CanvasRenderingContext2D,
  W: number,
  H: number,
  poster: PaintedPoster,
): void {
  const accent = poster.accentColor || "#2563EB";
  const background = poster.backgroundColor || "#F8FAFC";
  const textColor = poster.textColor || "#0F172A";
  const style = poster.style ?? "classic";
  context.save();
  switch (style) {
    case "cinematic": {
      const gradient = context.createLinearGradient(0, 0, W, H);
      gradient.addColorStop(0, "#05070B");
      gradient.addColorStop(0.54, background);
      gradient.addColorStop(1, "#111827");
      context.fillStyle = gradient;
      context.fillRect(0, 0, W, H);
      context.fillStyle = "rgba(0,0,0,0.38)";
      context.fillRect(0, 0, W, 0.1 * H);
      context.fillRect(0, 0.9 * H, W, 0.1 * H);
      break;
    }
    case "editorial":
      context.fillStyle = background;
      context.fillRect(0, 0, W, H);
      context.fillStyle = accent;
      context.fillRect(0, 0, Math.max(12, 0.025 * W), H);
      context.fillRect(0.08 * W, 0.09 * H, 0.32 * W, 5);
      break;
    case "neon": {
      context.fillStyle = "#05030D";
      context.fillRect(0, 0, W, H);
      const inset = 0.045 * Math.min(W, H);
      context.strokeStyle = accent;
      context.lineWidth = Math.max(5, 0.01 * W);
      context.shadowColor = accent;
      context.shadowBlur = Math.max(18, 0.035 * W);
      context.strokeRect(inset, inset, W - 2 * inset, H - 2 * inset);
      context.shadowBlur = 0;
      break;
    }
    case "graffiti":
      context.fillStyle = background;
      context.fillRect(0, 0, W, H);
      for (const dot of graffitiDots(poster.title, W, H)) {
        context.fillStyle = dot.accent ? accent : "rgba(15,23,42,0.18)";
        context.beginPath();
        context.arc(dot.x, dot.y, dot.radius, 0, Math.PI * 2);
        context.fill();
      }
      break;
    default:
      context.fillStyle = background;
      context.fillRect(0, 0, W, H);
      context.fillStyle = accent;
      context.fillRect(0, 0, W, Math.max(18, 0.075 * H));
  }
  const image = poster.image && poster.image.width > 0 && poster.image.height > 0 ? poster.image : null;
  if (image) {
    const place = fittedImageRect(image, W, H, poster.imageFit);
    context.drawImage(image.source, place.x, place.y, place.width, place.height);
    const shade = context.createLinearGradient(0, 0, 0, H);
    shade.addColorStop(0, "rgba(0,0,0,0.16)");
    shade.addColorStop(0.58, "rgba(0,0,0,0.3)");
    shade.addColorStop(1, "rgba(0,0,0,0.74)");
    context.fillStyle = shade;
    context.fillRect(0, 0, W, H);
  }
  const margin = Math.max(28, 0.065 * W);
  const align = poster.textAlign === "left" ? "left" : poster.textAlign === "right" ? "right" : "center";
  const x = align === "left" ? margin : align === "right" ? W - margin : W / 2;
  context.textAlign = align;
  context.textBaseline = "top";
  let y = (poster.badge ? 0.16 : 0.13) * H;
  if (poster.badge) {
    const size = Math.max(17, Math.round(0.033 * H));
    context.font = `750 ${size}px ${FONT}`;
    const text = poster.badge.toUpperCase();
    const boxWidth = Math.min(W - 2 * margin, context.measureText(text).width + 0.7 * margin);
    const boxHeight = Math.max(28, 0.06 * H);
    const left = align === "left" ? margin : align === "right" ? W - margin - boxWidth : W / 2 - boxWidth / 2;
    context.fillStyle = accent;
    context.fillRect(left, y, boxWidth, boxHeight);
    context.fillStyle = "#FFFFFF";
    context.textAlign = "center";
    context.fillText(text, left + boxWidth / 2, y + (boxHeight - size) / 2, boxWidth);
    context.textAlign = align;
    y += Math.max(40, 0.095 * H);
  }
  const body = poster.body?.trim() ? poster.body : null;
  context.fillStyle = image ? "#FFFFFF" : style === "neon" ? "#F8FAFC" : textColor;
  const titleHeight = fitted(
    context,
    poster.title,
    style === "editorial" ? 720 : 820,
    Math.min(0.13 * W, 0.15 * H),
    Math.max(24, 0.05 * Math.min(W, H)),
    W - 2 * margin,
    (body ? 0.31 : 0.46) * H,
    x,
    y,
    style === "graffiti" ? `"Arial Black", ${FONT}` : FONT,
  );
  if (body) {
    context.fillStyle = image ? "rgba(255,255,255,0.94)" : textColor;
    fitted(
      context,
      body,
      560,
      Math.min(0.055 * W, 0.063 * H),
      Math.max(18, 0.027 * Math.min(W, H)),
      W - 2 * margin,
      Math.max(60, 0.25 * H),
      x,
      y + titleHeight + 0.035 * H,
    );
  }
  const bar = Math.max(42, 0.09 * H);
  context.fillStyle = image ? "rgba(2,6,23,0.78)" : style === "editorial" ? accent : "rgba(15,23,42,0.9)";
  context.fillRect(0, H - bar, W, bar);
  const labelSize = Math.max(16, Math.round(0.29 * bar));
  context.font = `720 ${labelSize}px ${FONT}`;
  context.fillStyle = "#FFFFFF";
  context.textAlign = "left";
  context.fillText(posterKindLabel(poster), margin, H - bar + (bar - labelSize) / 2, W - 2 * margin);
  if (poster.frame && poster.frame !== "none") {
    const line =
      poster.frame === "slim"
        ? Math.max(3, 0.006 * W)
        : poster.frame === "gallery"
          ? Math.max(8, 0.018 * W)
          : Math.max(6, 0.012 * W);
    context.strokeStyle = poster.frame === "lightbox" ? accent : "rgba(255,255,255,0.82)";
    context.lineWidth = line;
    context.strokeRect(line / 2, line / 2, W - line, H - line);
  }
  context.restore();
}
