// Text drawn on canvases for door labels, world labels and surface labels, shared by content through a
// reference-counted cache.

import * as THREE from "three";
import { shownName } from "../../client/shownNames";
import { parseHex } from "../colors";
import { SharedResourceCache } from "../sharedResources";

const LABEL_FONT_FAMILY = '"Segoe UI", "Liberation Sans", "DejaVu Sans", sans-serif';

function canvas2d(
  width: number,
  height: number,
  failure: string,
): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(failure);
  return { canvas, context };
}

// A label's canvas lives as long as its texture: labels come and go as the walker nears and leaves them,
// and a dropped canvas keeps its pixels until the page's garbage collector finds it, which can be minutes
// later. Emptying it on dispose gives them back at once.
function canvasTexture(canvas: HTMLCanvasElement): THREE.CanvasTexture {
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 4;
  texture.addEventListener("dispose", () => {
    canvas.width = 0;
    canvas.height = 0;
  });
  return texture;
}

// One small canvas measures every world label's text before its own canvas is sized.
let measuring: CanvasRenderingContext2D | null = null;
function measuringContext(): CanvasRenderingContext2D {
  measuring ??= canvas2d(1, 1, "Canvas 2D is unavailable for world labels.").context;
  return measuring;
}

const doorLabels = new SharedResourceCache<THREE.CanvasTexture>();

/** The 1024 × 256 canvas of a door label: bold centred text, shrunk until it fits 920 px. */
export function acquireDoorLabelTexture(label: string): THREE.CanvasTexture {
  return doorLabels.acquire(label, () => {
    const text = shownName(label);
    const { canvas, context } = canvas2d(1024, 256, "Canvas 2D is unavailable for world labels.");
    let size = 112;
    const font = () => `bold ${size}px ${LABEL_FONT_FAMILY}`;
    context.font = font();
    while (context.measureText(text).width > 920 && size > 32) {
      size -= 4;
      context.font = font();
    }
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.lineJoin = "round";
    context.lineWidth = Math.max(7, 0.085 * size);
    context.strokeStyle = "#211c18";
    context.fillStyle = "#f6f0e7";
    context.strokeText(text, 512, 128);
    context.fillText(text, 512, 128);
    return canvasTexture(canvas);
  });
}

export function releaseDoorLabelTexture(text: string): void {
  doorLabels.release(text);
}

export interface WorldLabelContent {
  title: string;
  eyebrow?: string | null;
  eyebrowColor?: string;
  emphasised?: boolean;
}

export interface WorldLabelImage {
  texture: THREE.CanvasTexture;
  /** Size in CSS pixels. */
  width: number;
  height: number;
  dispose(): void;
}

const LABEL_SCALE = 3;

function shortened(context: CanvasRenderingContext2D, text: string, maxWidth: number): string {
  if (context.measureText(text).width <= maxWidth) return text;
  let end = text.length;
  while (end > 0 && context.measureText(`${text.slice(0, end)}…`).width > maxWidth) end -= 1;
  return `${text.slice(0, end)}…`;
}

function wrapTwoLines(context: CanvasRenderingContext2D, text: string, maxWidth: number): string[] {
  if (context.measureText(text).width <= maxWidth) return [text];
  const words = text.split(/\s+/);
  let first = "";
  let index = 0;
  while (index < words.length) {
    const next = first ? `${first} ${words[index]}` : (words[index] ?? "");
    if (context.measureText(next).width > maxWidth) break;
    first = next;
    index += 1;
  }
  if (!first) {
    // One word wider than the line: break it by characters.
    let end = text.length;
    while (end > 1 && context.measureText(text.slice(0, end)).width > maxWidth) end -= 1;
    return [text.slice(0, end), shortened(context, text.slice(end), maxWidth)];
  }
  const rest = words.slice(index).join(" ");
  return rest ? [first, shortened(context, rest, maxWidth)] : [first];
}

const worldLabelKey = (c: WorldLabelContent) =>
  JSON.stringify([c.title, c.eyebrow ?? null, c.eyebrowColor ?? null, c.emphasised === true]);

const worldLabels = new SharedResourceCache<WorldLabelImage>();

function drawWorldLabel(content: WorldLabelContent): WorldLabelImage {
  const emphasised = content.emphasised === true;
  const title = content.title.trim() === "" ? "Untitled" : shownName(content.title);
  const eyebrow = content.eyebrow ? content.eyebrow.toUpperCase() : null;
  const titleFont = `650 ${emphasised ? 14 : 11}px ${LABEL_FONT_FAMILY}`;
  const eyebrowFont = `700 8px ${LABEL_FONT_FAMILY}`;
  const measure = measuringContext();
  measure.font = titleFont;
  const lines = emphasised ? wrapTwoLines(measure, title, 264) : [shortened(measure, title, 176)];
  let widest = Math.max(...lines.map((line) => measure.measureText(line).width));
  if (eyebrow) {
    measure.font = eyebrowFont;
    widest = Math.max(widest, measure.measureText(eyebrow).width);
  }
  const lineHeight = emphasised ? 17 : 14;
  const width = Math.ceil(Math.max(44, widest + 16));
  const height = Math.ceil(10 + lines.length * lineHeight + (eyebrow ? 12 : 0));
  const { canvas, context } = canvas2d(
    width * LABEL_SCALE,
    height * LABEL_SCALE,
    "Canvas 2D is unavailable for world labels.",
  );
  context.scale(LABEL_SCALE, LABEL_SCALE);
  context.beginPath();
  context.roundRect(0.5, 0.5, width - 1, height - 1, 5);
  context.fillStyle = "rgba(24, 29, 33, 0.92)";
  context.fill();
  context.lineWidth = 1;
  context.strokeStyle = "rgba(255, 255, 255, 0.64)";
  context.stroke();
  context.textAlign = "center";
  context.textBaseline = "middle";
  let y = 5;
  if (eyebrow) {
    context.font = eyebrowFont;
    context.fillStyle = content.eyebrowColor ?? "#a9d9ff";
    context.fillText(eyebrow, width / 2, y + 6);
    y += 12;
  }
  context.font = titleFont;
  context.fillStyle = "#f8fafc";
  for (const line of lines) {
    context.fillText(line, width / 2, y + lineHeight / 2);
    y += lineHeight;
  }
  const texture = canvasTexture(canvas);
  return { texture, width, height, dispose: () => texture.dispose() };
}

export function acquireWorldLabel(content: WorldLabelContent): { key: string; image: WorldLabelImage } {
  const key = worldLabelKey(content);
  return { key, image: worldLabels.acquire(key, () => drawWorldLabel(content)) };
}

export function releaseWorldLabel(key: string): void {
  worldLabels.release(key);
}

/** Relative luminance above 0.42 counts as a light background. */
export function isLightBackground(color: string): boolean | null {
  const c = parseHex(color);
  if (!c) return null;
  const [r, g, b] = c.map((v) => (v / 255) ** 2.2) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.42;
}

export interface SurfaceLabelInk {
  fill: string;
  outline: string;
}

/** Dark text on light backgrounds and light text on dark ones; an unreadable background gets white text. */
export function surfaceLabelInk(background: string): SurfaceLabelInk {
  const light = isLightBackground(background);
  if (light === null) return { fill: "#ffffff", outline: "#fffdf5" };
  return light ? { fill: "#17130f", outline: "#fffdf5" } : { fill: "#fffdf5", outline: "#17130f" };
}

const surfaceLabels = new SharedResourceCache<THREE.CanvasTexture>();

/** The 768 × 144 plate of a surface label: bold 52 px text, shortened to 726 px. */
export function acquireSurfaceLabelTexture(
  text: string,
  background: string,
): { key: string; texture: THREE.CanvasTexture } {
  const key = JSON.stringify([text, background]);
  const texture = surfaceLabels.acquire(key, () => {
    const { canvas, context } = canvas2d(768, 144, "Canvas 2D is unavailable for surface labels.");
    const ink = surfaceLabelInk(background);
    context.font = `bold 52px ${LABEL_FONT_FAMILY}`;
    const line = shortened(context, shownName(text), 726);
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.lineJoin = "round";
    context.lineWidth = 8;
    context.strokeStyle = ink.outline;
    context.fillStyle = ink.fill;
    context.strokeText(line, 384, 72);
    context.fillText(line, 384, 72);
    return canvasTexture(canvas);
  });
  return { key, texture };
}

export function releaseSurfaceLabelTexture(key: string): void {
  surfaceLabels.release(key);
}
