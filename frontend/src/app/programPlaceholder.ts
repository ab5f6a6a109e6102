// The picture a program poster shows when its program went back to the world without a usable window
// image: a dark 1280 × 720 card with a green pause mark, the program's title and "Program paused".

import { FONT } from "../room/posterPainter";
import { say } from "../common/say";

export const PLACEHOLDER_WIDTH = 1280;
export const PLACEHOLDER_HEIGHT = 720;

const BACKGROUND = "#15191F";
const BAND = "#2A313B";
const ACCENT = "#4ADE80";
const TITLE = "#F8FAFC";
const STATUS = "#A7F3D0";

/** The title's size: 68 px, 4 px smaller at a time while wider than 1,080 px, never below 36 px. */
export function placeholderTitleSize(measure: (size: number) => number): number {
  let size = 68;
  while (size > 36 && measure(size) > 1080) size -= 4;
  return size;
}

/** Paints the placeholder on a 1280 × 720 context. */
export function paintProgramPlaceholder(context: CanvasRenderingContext2D, title: string): void {
  context.fillStyle = BACKGROUND;
  context.fillRect(0, 0, PLACEHOLDER_WIDTH, PLACEHOLDER_HEIGHT);
  context.fillStyle = BAND;
  context.fillRect(0, 0, PLACEHOLDER_WIDTH, 14);
  context.fillStyle = ACCENT;
  context.fillRect(0, 0, 18, PLACEHOLDER_HEIGHT);
  context.fillRect(574, 238, 42, 128);
  context.fillRect(664, 238, 42, 128);

  const name = title.trim() || "Application";
  context.textAlign = "center";
  context.textBaseline = "middle";
  const size = placeholderTitleSize((candidate) => {
    context.font = `600 ${candidate}px ${FONT}`;
    return context.measureText(name).width;
  });
  context.font = `600 ${size}px ${FONT}`;
  context.fillStyle = TITLE;
  context.fillText(name, 640, 470);
  context.font = `500 30px ${FONT}`;
  context.fillStyle = STATUS;
  context.fillText(say("Program paused"), 640, 548);
}

/** The placeholder as a PNG data URL, or null when no canvas can draw it. */
export function programPlaceholderDataUrl(
  title: string,
  makeCanvas: () => HTMLCanvasElement = () => document.createElement("canvas"),
): string | null {
  try {
    const canvas = makeCanvas();
    canvas.width = PLACEHOLDER_WIDTH;
    canvas.height = PLACEHOLDER_HEIGHT;
    const context = canvas.getContext("2d");
    if (!context) return null;
    paintProgramPlaceholder(context, title);
    const url = canvas.toDataURL("image/png");
    return url.startsWith("data:image/png;base64,") ? url : null;
  } catch {
    return null;
  }
}
