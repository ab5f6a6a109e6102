import { describe, expect, it } from "vitest";

import { fetchMediaRange } from "./mediaRanges";

// A file of 10 bytes 0..9 as the media scheme would answer, or a deliberately wrong answer.
function answering(status: number, body: number[], contentRange?: string): typeof fetch {
  return async (_input, init) => {
    expect(new Headers(init?.headers).get("Range")).toMatch(/^bytes=\d+-\d+$/);
    const headers = new Headers(contentRange ? { "Content-Range": contentRange } : {});
    return new Response(new Uint8Array(body), { status, headers });
  };
}

describe("fetchMediaRange", () => {
  it.each([
    ["a partial answer of the asked piece", 206, [2, 3, 4], "bytes 2-4/10", 2, 5, [2, 3, 4], 10],
    ["the end cut to the file's length", 206, [8, 9], "bytes 8-9/10", 8, 12, [8, 9], 10],
    ["a whole small file for the first piece", 200, [0, 1, 2], undefined, 0, 8, [0, 1, 2], 3],
    ["a wider answer, of which the piece is taken", 206, [1, 2, 3, 4, 5], "bytes 1-5/10", 2, 4, [2, 3], 10],
  ])("takes %s", async (_name, status, body, range, begin, end, bytes, total) => {
    const piece = await fetchMediaRange("vantarel-source://localhost/m", begin, end, answering(status, body, range));
    expect([...piece.bytes]).toEqual(bytes);
    expect(piece.total).toBe(total);
  });

  it.each([
    ["a refusal", 416, [], "bytes */10", 0, 4],
    ["a partial answer without its range", 206, [0, 1], undefined, 0, 2],
    ["a partial answer shorter than its range", 206, [0, 1], "bytes 0-3/10", 0, 4],
    ["a partial answer of another piece", 206, [6, 7], "bytes 6-7/10", 2, 4],
    ["a whole answer that misses the piece", 200, [0, 1], undefined, 4, 6],
    ["an empty file", 200, [], undefined, 0, 4],
  ])("refuses %s", async (_name, status, body, range, begin, end) => {
    await expect(
      fetchMediaRange("vantarel-source://localhost/m", begin, end, answering(status, body, range)),
    ).rejects.toThrow();
  });
});
