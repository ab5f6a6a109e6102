import { describe, expect, it } from "vitest";

import {
  documentContentScale,
  nextSvgZoom,
  documentScrollTopForRatio,
  documentZoomAfterStep,
  jsonDocumentError,
  nextDocumentScrollTop,
  documentScrollProgress,
  normalizedDocumentScrollRatio,
  safeDocumentLinkUrl,
} from "./documentRules";

describe("safeDocumentLinkUrl", () => {
  it.each([
    ["https://example.org/a b", "https://example.org/a%20b"],
    ["HTTP://Example.ORG", "http://example.org/"],
    ["file:///etc/passwd", null],
    ["docs/readme.md", null],
    ["/absolute/path", null],
    ["https://user@example.org/", null],
    ["https://user:secret@example.org/", null],
    ["javascript:alert(1)", null],
    ["mailto:someone@example.org", null],
    ["https://example.org/" + "a".repeat(2048 - 20), "https://example.org/" + "a".repeat(2048 - 20)],
    ["https://example.org/" + "a".repeat(2048 - 19), null],
    ["", null],
  ])("%s", (text, expected) => {
    expect(safeDocumentLinkUrl(text)).toBe(expected);
  });
});

describe("scroll ratios", () => {
  it.each([
    [{ scrollTop: 0, scrollHeight: 500, clientHeight: 500 }, 0],
    [{ scrollTop: 250, scrollHeight: 1000, clientHeight: 500 }, 0.5],
    [{ scrollTop: 900, scrollHeight: 1000, clientHeight: 500 }, 1],
    [{ scrollTop: -5, scrollHeight: 1000, clientHeight: 500 }, 0],
  ])("ratio of %o is %d", (box, ratio) => {
    expect(normalizedDocumentScrollRatio(box)).toBe(ratio);
  });

  it.each([
    [{ scrollTop: 0, scrollHeight: 500, clientHeight: 500 }, 1],
    [{ scrollTop: 0, scrollHeight: 200, clientHeight: 500 }, 1],
    [{ scrollTop: 0, scrollHeight: 1000, clientHeight: 500 }, 0],
    [{ scrollTop: 250, scrollHeight: 1000, clientHeight: 500 }, 0.5],
  ])("the footer's progress of %o is %d", (box, progress) => {
    expect(documentScrollProgress(box)).toBe(progress);
  });

  it.each([
    [0.5, 1000, 500, 250],
    [2, 1000, 500, 500],
    [-1, 1000, 500, 0],
    [Number.NaN, 1000, 500, 0],
    [Number.POSITIVE_INFINITY, 1000, 500, 0],
    [0.5, 400, 500, 0],
  ])("ratio %d over %d/%d gives top %d", (ratio, scrollHeight, clientHeight, top) => {
    expect(documentScrollTopForRatio(ratio, { scrollHeight, clientHeight })).toBe(top);
  });
});

describe("keys and zoom", () => {
  const box = { scrollTop: 100, scrollHeight: 2000, clientHeight: 500 };
  it.each([
    ["ArrowDown", false, 156],
    ["ArrowUp", false, 44],
    ["PageDown", false, 530],
    ["Space", true, 0],
    ["Space", false, 530],
    ["Home", false, 0],
    ["End", false, 1500],
    ["KeyA", false, null],
  ])("%s (shift %s) → %s", (code, shift, top) => {
    expect(nextDocumentScrollTop(code, shift, box)).toBe(top);
  });

  it("zoom steps by ten within 75 to 200 and scales text by three quarters", () => {
    expect(documentZoomAfterStep(100, 3)).toBe(110);
    expect(documentZoomAfterStep(80, -1)).toBe(75);
    expect(documentZoomAfterStep(200, 1)).toBe(200);
    expect(documentContentScale(200)).toBe(1.5);
  });

  it("the JSON warning carries the parser's message", () => {
    expect(jsonDocumentError('{"a": 1}')).toBeNull();
    expect(jsonDocumentError("{oops")).toMatch(/JSON|property|token/i);
  });
});

describe("SVG zoom steps", () => {
  it.each([
    [1, 1, 1.25],
    [1, -1, 0.8],
    [0.11, -1, 0.1],
    [0.1, -1, 0.1],
  ] as const)("%s, step %s → %s", (zoom, direction, next) => {
    expect(nextSvgZoom(zoom, direction)).toBeCloseTo(next);
  });
});
