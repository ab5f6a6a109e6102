import { describe, expect, it } from "vitest";

import { currentPdfPage, PDF_OPTIONS, pdfPageCountAllowed, pdfPageWidth } from "./pdfLayout";

describe("PDF pages", () => {
  it.each([
    [100, null, false, 920],
    [150, null, false, 1380],
    [50, null, false, 460],
    [100, null, true, 680],
    [100, 500, true, 680],
    [100, 1000.4, true, 1000],
    [200, 1600, true, 2720],
  ])("zoom %d, wall width %s, on a wall %s → %d px", (zoom, wall, mounted, width) => {
    expect(pdfPageWidth(zoom, wall, mounted)).toBe(width);
  });

  it.each([
    [0, false],
    [1, true],
    [4096, true],
    [4097, false],
    [Number.NaN, false],
  ])("%d pages allowed: %s", (count, allowed) => {
    expect(pdfPageCountAllowed(count)).toBe(allowed);
  });

  it("the current page is the one whose top is nearest 35 % down the view", () => {
    const tops = [0, 1300, 2600];
    expect(currentPdfPage(tops, 0, 800)).toBe(1);
    expect(currentPdfPage(tops, 1100, 800)).toBe(2);
    expect(currentPdfPage(tops, 5000, 800)).toBe(3);
  });

  it("the renderer runs without eval, web assembly or fetching in its worker", () => {
    expect(PDF_OPTIONS).toMatchObject({
      isEvalSupported: false,
      useWasm: false,
      useWorkerFetch: false,
      enableXfa: false,
      disableAutoFetch: true,
      disableStream: true,
      rangeChunkSize: 1048576,
      withCredentials: false,
    });
  });
});
