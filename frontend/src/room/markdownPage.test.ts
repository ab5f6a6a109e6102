import { describe, expect, it } from "vitest";

import { markdownLineStyle, markdownPageLines, paintMarkdownPage, plainMarkdownText } from "./markdownPage";

describe("Markdown page lines", () => {
  it.each([
    ["# Title", { kind: "heading", text: "Title", level: 1 }],
    ["###### Deep", { kind: "heading", text: "Deep", level: 6 }],
    ["####### seven", { kind: "body", text: "####### seven", level: 0 }],
    ["#no space", { kind: "body", text: "#no space", level: 0 }],
    ["- item", { kind: "bullet", text: "• item", level: 0 }],
    ["* item", { kind: "bullet", text: "• item", level: 0 }],
    ["+ item", { kind: "bullet", text: "• item", level: 0 }],
    ["1. first", { kind: "bullet", text: "• first", level: 0 }],
    ["1) first", { kind: "bullet", text: "• first", level: 0 }],
    ["> said", { kind: "quote", text: "│ said", level: 0 }],
    ["A **bold** _word_ ~x~ `code`", { kind: "body", text: "A bold word x code", level: 0 }],
    ["See [the guide](https://example.org) ![logo](x.png)", { kind: "body", text: "See the guide logo", level: 0 }],
    ["<script>alert(1)</script>", { kind: "body", text: "<script>alert(1)</script>", level: 0 }],
    ["   ", { kind: "blank", text: "", level: 0 }],
  ])("%s", (line, expected) => {
    expect(markdownPageLines(line)).toEqual([expected]);
  });

  it("keeps code between fences, dropping up to four leading spaces", () => {
    expect(markdownPageLines("```ts\n      indented\n  # not a heading\n```\nafter")).toEqual([
      { kind: "code", text: "  indented", level: 0 },
      { kind: "code", text: "# not a heading", level: 0 },
      { kind: "body", text: "after", level: 0 },
    ]);
  });

  it("reduces links and images to their text", () => {
    expect(plainMarkdownText("[a](b) and ![c](d)")).toBe("a and c");
  });

  it("sizes headings by level and sets code tighter", () => {
    const base = 20;
    const h1 = markdownLineStyle({ kind: "heading", text: "", level: 1 }, base);
    const h6 = markdownLineStyle({ kind: "heading", text: "", level: 6 }, base);
    const code = markdownLineStyle({ kind: "code", text: "", level: 0 }, base);
    expect(h1.size).toBeCloseTo(38.2);
    expect(h6.size).toBeCloseTo(24.2);
    expect([h1.weight, h1.after]).toEqual([780, 0.45 * h1.size]);
    expect([code.weight, code.lineHeight]).toEqual([500, 27]);
  });
});

// A canvas context that records the text it is given; every character is 10 px wide.
function recordingContext() {
  const texts: { text: string; y: number }[] = [];
  const fills: { y: number; height: number; style: unknown }[] = [];
  const context = {
    font: "",
    fillStyle: "" as unknown,
    textAlign: "",
    textBaseline: "",
    save() {},
    restore() {},
    measureText: (text: string) => ({ width: text.length * 10 }),
    fillText: (text: string, _x: number, y: number) => texts.push({ text, y }),
    fillRect(_x: number, y: number, _w: number, height: number) {
      fills.push({ y, height, style: this.fillStyle });
    },
    createLinearGradient: () => ({
      stops: [] as string[],
      addColorStop(_: number, c: string) {
        this.stops.push(c);
      },
    }),
  };
  return { context: context as unknown as CanvasRenderingContext2D, texts, fills };
}

describe("the Markdown page painter", () => {
  it("wraps lines to the width and paints a short page whole, without a fade", () => {
    const { context, texts, fills } = recordingContext();
    // W 1000: margin 55, width 890, 89 characters a line.
    const drawn = paintMarkdownPage(context, 1000, 1000, `# Heading\n\n${"word ".repeat(30)}`, {
      backgroundColor: "#102030",
    });
    expect(drawn).toBe(3);
    expect(texts.map((t) => t.text)).toEqual([
      "Heading",
      `${"word ".repeat(17).trim()} word`,
      "word ".repeat(12).trim(),
    ]);
    expect(fills).toHaveLength(1);
    expect(fills[0]!.style).toBe("#102030");
  });

  it("stops before the bottom margin and fades the bottom into the background", () => {
    const { context, texts, fills } = recordingContext();
    const lines = Array.from({ length: 100 }, (_, i) => `line ${i}`).join("\n");
    const drawn = paintMarkdownPage(context, 400, 300, lines, { backgroundColor: "#ffffff" });
    // H 300: base 15, line height 22.2 + 3 after, margin 24: lines end before 276.
    expect(drawn).toBe(10);
    expect(texts.at(-1)!.y + 22.2).toBeLessThanOrEqual(276);
    const fade = fills.at(-1)!;
    expect([fade.y, fade.height]).toEqual([300 - 1.8 * 24, 1.8 * 24]);
    expect((fade.style as { stops: string[] }).stops).toEqual(["rgba(255,255,255,0)", "#ffffff"]);
  });
});
