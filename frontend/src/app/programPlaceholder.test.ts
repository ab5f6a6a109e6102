import { describe, expect, it } from "vitest";

import { paintProgramPlaceholder, programPlaceholderDataUrl } from "./programPlaceholder";

// A context that records what is painted; a character is 20 px wide at 68 px and narrower in proportion.
function recordingContext() {
  const rects: { rect: number[]; colour: unknown }[] = [];
  const texts: { text: string; x: number; y: number; font: string; colour: unknown }[] = [];
  const context = {
    font: "",
    fillStyle: "" as unknown,
    textAlign: "",
    textBaseline: "",
    measureText(text: string) {
      const size = Number(/ (\d+)px/.exec(this.font)?.[1] ?? 0);
      return { width: (text.length * 20 * size) / 68 };
    },
    fillRect(x: number, y: number, w: number, h: number) {
      rects.push({ rect: [x, y, w, h], colour: this.fillStyle });
    },
    fillText(text: string, x: number, y: number) {
      texts.push({ text, x, y, font: this.font, colour: this.fillStyle });
    },
  };
  return { context: context as unknown as CanvasRenderingContext2D, rects, texts, raw: context };
}

const weightAndSize = (font: string) => font.split(" ").slice(0, 2).join(" ");

describe("the paused program placeholder", () => {
  it("paints the card, the bands and the pause mark in their colours, the title and the status centred", () => {
    const { context, rects, texts, raw } = recordingContext();
    paintProgramPlaceholder(context, "Editor");
    expect(rects).toEqual([
      { rect: [0, 0, 1280, 720], colour: "#15191F" },
      { rect: [0, 0, 1280, 14], colour: "#2A313B" },
      { rect: [0, 0, 18, 720], colour: "#4ADE80" },
      { rect: [574, 238, 42, 128], colour: "#4ADE80" },
      { rect: [664, 238, 42, 128], colour: "#4ADE80" },
    ]);
    expect(texts.map(({ text, x, y, font, colour }) => [text, x, y, weightAndSize(font), colour])).toEqual([
      ["Editor", 640, 470, "600 68px", "#F8FAFC"],
      ["Program paused", 640, 548, "500 30px", "#A7F3D0"],
    ]);
    expect([raw.textAlign, raw.textBaseline]).toEqual(["center", "middle"]);
  });

  it.each([
    // 54 characters are 1,080 px at 68 px: still fits.
    ["x".repeat(54), "600 68px"],
    // 55 characters: 1,100 px at 68, 1,035 at 64.
    ["x".repeat(55), "600 64px"],
    ["x".repeat(80), "600 44px"],
    // Never below 36 px, however long.
    ["x".repeat(400), "600 36px"],
    // No title: the program is called "Application".
    ["   ", "600 68px"],
  ])("a title of %#: %s", (title, font) => {
    const { context, texts } = recordingContext();
    paintProgramPlaceholder(context, title);
    expect(weightAndSize(texts[0]!.font)).toBe(font);
    expect(texts[0]!.text).toBe(title.trim() || "Application");
  });

  it("is a 1280 × 720 PNG, and nothing when the canvas cannot draw", () => {
    const { context } = recordingContext();
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => context,
      toDataURL: (type: string) => `data:${type};base64,AAAA`,
    };
    expect(programPlaceholderDataUrl("Editor", () => canvas as unknown as HTMLCanvasElement)).toBe(
      "data:image/png;base64,AAAA",
    );
    expect([canvas.width, canvas.height]).toEqual([1280, 720]);
    const blind = { getContext: () => null } as unknown as HTMLCanvasElement;
    expect(programPlaceholderDataUrl("Editor", () => blind)).toBeNull();
    const tainted = { ...canvas, toDataURL: () => "data:," } as unknown as HTMLCanvasElement;
    expect(programPlaceholderDataUrl("Editor", () => tainted)).toBeNull();
  });
});
