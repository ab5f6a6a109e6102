// The Markdown page painter of source posters: each line of the document drawn as a heading, bullet,
// quote, code line or body line on a canvas of the poster's aspect, in the poster's colours, until the
// page is full; the bottom then fades into the background. Only plain text reaches the canvas.

import { FONT, wrap } from "./posterPainter";

export type MarkdownLineKind = "heading" | "bullet" | "quote" | "code" | "body" | "blank";

export interface MarkdownPageLine {
  kind: MarkdownLineKind;
  text: string;
  /** Heading level 1 to 6; 0 for other lines. */
  level: number;
}

const HEADING = /^(#{1,6})\s+(.*)$/;
const BULLET = /^(?:[-*+]|\d+[.)])\s+(.*)$/;
const QUOTE = /^>\s?(.*)$/;
const FENCE = /^```/;

/** A body line as plain text: images and links reduced to their text, emphasis and code marks removed. */
export function plainMarkdownText(text: string): string {
  return text
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/[*_~`]/g, "");
}

/** The document's lines as the page painter draws them. */
export function markdownPageLines(document: string): MarkdownPageLine[] {
  const lines: MarkdownPageLine[] = [];
  let inCode = false;
  for (const raw of document.replace(/\r\n?/g, "\n").split("\n")) {
    if (FENCE.test(raw.trimStart())) {
      inCode = !inCode;
      continue;
    }
    if (inCode) {
      lines.push({ kind: "code", text: raw.replace(/^ {1,4}/, ""), level: 0 });
      continue;
    }
    const line = raw.trim();
    let match: RegExpMatchArray | null;
    if (line === "") lines.push({ kind: "blank", text: "", level: 0 });
    else if ((match = line.match(HEADING)))
      lines.push({ kind: "heading", text: plainMarkdownText(match[2]!), level: match[1]!.length });
    else if ((match = line.match(BULLET)))
      lines.push({ kind: "bullet", text: `• ${plainMarkdownText(match[1]!)}`, level: 0 });
    else if ((match = line.match(QUOTE)))
      lines.push({ kind: "quote", text: `│ ${plainMarkdownText(match[1]!)}`, level: 0 });
    else lines.push({ kind: "body", text: plainMarkdownText(line), level: 0 });
  }
  return lines;
}

export interface MarkdownPageStyle {
  /** Font size in pixels, weight and family of a line of this kind. */
  size: number;
  weight: number;
  family: string;
  lineHeight: number;
  /** Space after the line. */
  after: number;
}

const CODE_FONT = '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace';

/** How a line is set on a page whose base size is `base`. */
export function markdownLineStyle(line: MarkdownPageLine, base: number): MarkdownPageStyle {
  if (line.kind === "heading") {
    const size = base * Math.max(1.15, 2.05 - 0.14 * line.level);
    return { size, weight: 780, family: FONT, lineHeight: 1.48 * size, after: 0.45 * size };
  }
  if (line.kind === "code")
    return { size: base, weight: 500, family: CODE_FONT, lineHeight: 1.35 * base, after: 0.2 * base };
  return { size: base, weight: 520, family: FONT, lineHeight: 1.48 * base, after: 0.2 * base };
}

export interface MarkdownPageColors {
  backgroundColor?: string;
  textColor?: string;
}

/** Paints the document on a W × H canvas; returns how many source lines were drawn whole. */
export function paintMarkdownPage(
  context: CanvasRenderingContext2D,
  W: number,
  H: number,
  document: string,
  colors: MarkdownPageColors,
): number {
  const background = colors.backgroundColor || "#F8FAFC";
  const margin = Math.max(24, Math.round(0.055 * W));
  const base = Math.max(15, Math.round(0.028 * H));
  const width = W - 2 * margin;
  context.save();
  context.fillStyle = background;
  context.fillRect(0, 0, W, H);
  context.fillStyle = colors.textColor || "#0F172A";
  context.textAlign = "left";
  context.textBaseline = "top";
  let y = margin;
  let drawn = 0;
  let full = false;
  for (const line of markdownPageLines(document)) {
    if (line.kind === "blank") {
      y += 0.7 * base;
      drawn += 1;
      continue;
    }
    const style = markdownLineStyle(line, base);
    context.font = `${style.weight} ${style.size}px ${style.family}`;
    for (const part of wrap(context, line.text, width)) {
      if (y + style.lineHeight > H - margin) {
        full = true;
        break;
      }
      context.fillText(part, margin, y, width);
      y += style.lineHeight;
    }
    if (full) break;
    y += style.after;
    drawn += 1;
  }
  if (full) {
    // The page is cut: its bottom fades into the background.
    const fade = 1.8 * margin;
    const gradient = context.createLinearGradient(0, H - fade, 0, H);
    gradient.addColorStop(0, transparent(background));
    gradient.addColorStop(1, background);
    context.fillStyle = gradient;
    context.fillRect(0, H - fade, W, fade);
  }
  context.restore();
  return drawn;
}

/** The colour at zero opacity, so the fade keeps its hue. */
function transparent(hex: string): string {
  const match = /^#([0-9a-f]{6})$/i.exec(hex);
  if (!match) return "rgba(248,250,252,0)";
  const value = parseInt(match[1]!, 16);
  return `rgba(${value >> 16},${(value >> 8) & 255},${value & 255},0)`;
}
