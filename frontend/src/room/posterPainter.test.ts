import { describe, expect, it } from "vitest";

import {
  fittedImageRect,
  graffitiDots,
  posterCanvasSize,
  posterKindLabel,
  youtubeEmbedAddress,
  youtubeVideoId,
} from "./posterPainter";

describe("YouTube video ids", () => {
  it.each([
    ["https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://m.youtube.com/watch?v=dQw4w9WgXcQ&t=3", "dQw4w9WgXcQ"],
    ["https://music.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://www.youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://www.youtube.com/live/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://youtu.be/dQw4w9WgXcQ/extra", null],
    ["https://www.youtube.com:8443/watch?v=dQw4w9WgXcQ", null],
    ["https://me@www.youtube.com/watch?v=dQw4w9WgXcQ", null],
    ["https://www.youtube.com/watch?v=dQw4w9WgXc", null],
    ["https://www.youtube.com/watch?v=dQw4w9WgXc!", null],
    ["https://www.youtube.com/embed/a/dQw4w9WgXcQ", null],
    ["ftp://youtu.be/dQw4w9WgXcQ", null],
    ["https://example.org/watch?v=dQw4w9WgXcQ", null],
    ["not an address", null],
  ])("%s", (address, id) => {
    expect(youtubeVideoId(address)).toBe(id);
  });
});

describe("the video player's address", () => {
  it("embeds the id on the privacy-enhanced origin", () => {
    expect(youtubeEmbedAddress("dQw4w9WgXcQ")).toBe(
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1&rel=0",
    );
  });
});

describe("the painter's fixed parts", () => {
  it("graffiti dots follow the title's hash", () => {
    const dots = graffitiDots("Hi", 1000, 500);
    // 5381 × 33 + 72 = 177645; × 33 + 105 = 5862390.
    const hash = 5862390;
    expect(dots).toHaveLength(28);
    expect(dots[0]).toEqual({
      x: ((hash % 997) / 997) * 1000,
      y: ((hash % 991) / 991) * 500,
      radius: 2 + (hash % 12),
      accent: true,
    });
    expect(dots[1]).toMatchObject({
      x: (((hash + 173) % 997) / 997) * 1000,
      radius: 2 + ((hash + 31) % 12),
      accent: false,
    });
    expect(dots[3]!.accent).toBe(true);
    expect(graffitiDots("Hi", 1000, 500)).toEqual(dots);
    expect(graffitiDots("Ho", 1000, 500)).not.toEqual(dots);
  });

  it("a long title keeps its hash within 32 bits", () => {
    const dots = graffitiDots("x".repeat(400), 100, 100);
    for (const dot of dots) {
      expect(dot.x).toBeGreaterThanOrEqual(0);
      expect(dot.x).toBeLessThan(100);
      expect(Number.isInteger(dot.radius)).toBe(true);
    }
  });

  it.each([
    [{ kind: "display" }, "ARTWORK"],
    [{ kind: "website", websiteUrl: "https://www.example.org/a" }, "WEBSITE · example.org"],
    [{ kind: "website", websiteUrl: "https://youtu.be/dQw4w9WgXcQ" }, "YOUTUBE · youtu.be"],
    [{ kind: "internet_world", internetTargetUrl: "https://worlds.example/w" }, "PUBLIC 3D WORLD · worlds.example"],
    [{ kind: "terminal" }, "TERMINAL"],
    [{ kind: "program" }, "PROGRAM"],
    [{ kind: "source" }, "SOURCE"],
  ])("the kind label of %o", (poster, label) => {
    expect(posterKindLabel(poster)).toBe(label);
  });
});

describe("a poster texture's canvas", () => {
  it.each([
    [2.82, 2.2, 1024, 799],
    [0.82, 2.2, 382, 1024],
    [7.82, 0.8, 1024, 105],
    [0.82, 5, 168, 1024],
    [30, 0.8, 1024, 96],
  ])("%d × %d m → %d × %d px", (w, h, width, height) => {
    expect(posterCanvasSize(w, h)).toEqual({ width, height });
  });
});

describe("artwork on a poster", () => {
  it.each([
    ["cover", { width: 200, height: 100 }, 100, 100, { x: -50, y: 0, width: 200, height: 100 }],
    ["contain", { width: 200, height: 100 }, 100, 100, { x: 0, y: 25, width: 100, height: 50 }],
    ["cover", { width: 50, height: 100 }, 200, 100, { x: 0, y: -150, width: 200, height: 400 }],
    ["contain", { width: 50, height: 100 }, 200, 100, { x: 75, y: 0, width: 50, height: 100 }],
  ])("%s fits %j into %d × %d", (fit, image, W, H, expected) => {
    expect(fittedImageRect(image, W, H, fit)).toEqual(expected);
  });
});
