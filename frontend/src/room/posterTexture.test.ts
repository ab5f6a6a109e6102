import { describe, expect, it } from "vitest";

import {
  frameLook,
  isLocalSourceAddress,
  posterTextureKey,
  posterTextureSource,
  textureIsAlphaTested,
} from "./posterTexture";

const SOURCE = "vantarel-source://localhost/media/m1";
const SOURCE_HTTP = "http://vantarel-source.localhost/media/m1";
const MEDIA = "vantarel-media://localhost/m2";
const PROGRAM = "data:image/png;base64,iVBORw0KGgo=";

describe("the poster texture's source", () => {
  it.each([
    [
      "Markdown media",
      { kind: "source", assetId: "a1" },
      { kind: "markdown", mediaId: "m", document: { content: "# Hi" } },
      { kind: "markdown", document: "# Hi" },
    ],
    [
      "an image of the source scheme",
      { kind: "source" },
      { kind: "image", mediaUrl: SOURCE },
      { kind: "image", address: SOURCE },
    ],
    [
      "an SVG in the http form",
      { kind: "source" },
      { kind: "svg", mediaUrl: SOURCE_HTTP },
      { kind: "image", address: SOURCE_HTTP },
    ],
    [
      "a PDF of the source scheme",
      { kind: "source" },
      { kind: "pdf", mediaUrl: SOURCE },
      { kind: "pdf", address: SOURCE },
    ],
    ["a PDF elsewhere is not drawn", { kind: "source" }, { kind: "pdf", mediaUrl: MEDIA }, { kind: "painted" }],
    [
      "an image at a web address is not drawn",
      { kind: "source" },
      { kind: "image", mediaUrl: "https://example.org/a.png" },
      { kind: "painted" },
    ],
    [
      "the picture address",
      { kind: "display", mediaUrl: MEDIA, assetId: "a1" },
      null,
      { kind: "picture", address: MEDIA },
    ],
    [
      "a refused picture falls to the artwork",
      { kind: "display", mediaUrl: "https://example.org/a.png", assetId: "a1" },
      null,
      { kind: "artwork" },
    ],
    ["the artwork", { kind: "display", assetId: "a1" }, null, { kind: "artwork" }],
    ["nothing else", { kind: "display" }, null, { kind: "painted" }],
    ["Markdown without a document", { kind: "source" }, { kind: "markdown" }, { kind: "painted" }],
  ])("%s", (_, poster, media, expected) => {
    expect(posterTextureSource(poster, media)).toEqual(expected);
  });

  it.each([
    [
      "a program poster shows its window's last picture first",
      { kind: "program", assetId: "a1" },
      PROGRAM,
      {
        kind: "program",
        address: PROGRAM,
      },
    ],
    ["only a PNG data URL counts as that picture", { kind: "program", assetId: "a1" }, MEDIA, { kind: "artwork" }],
    ["another kind of poster ignores it", { kind: "display" }, PROGRAM, { kind: "painted" }],
  ])("%s", (_, poster, preview, expected) => {
    expect(posterTextureSource(poster, null, preview)).toEqual(expected);
    expect(textureIsAlphaTested(expected as never)).toBe(expected.kind === "program");
  });

  it("lets only pictures of their own show the wall through", () => {
    expect(textureIsAlphaTested({ kind: "image", address: SOURCE })).toBe(true);
    expect(textureIsAlphaTested({ kind: "pdf", address: SOURCE })).toBe(true);
    expect(textureIsAlphaTested({ kind: "picture", address: MEDIA })).toBe(false);
    expect(textureIsAlphaTested({ kind: "markdown", document: "" })).toBe(false);
  });

  it.each([
    [SOURCE, true],
    [SOURCE_HTTP, true],
    ["http://vantarel-source.localhost:46703/m1", true],
    [MEDIA, false],
    ["vantarel-source://elsewhere/x", false],
    ["http://user@vantarel-source.localhost/x", false],
    [null, false],
  ])("local source address %s", (address, expected) => {
    expect(isLocalSourceAddress(address)).toBe(expected);
  });
});

describe("frames", () => {
  it.each([
    ["none", { border: 0.025, depth: 0.065, color: "#111827", metalness: 0.08, roughness: 0.72, glow: 0 }],
    ["slim", { border: 0.055, depth: 0.065, color: "#111827", metalness: 0.08, roughness: 0.72, glow: 0 }],
    ["gallery", { border: 0.1, depth: 0.065, color: "#e5e7eb", metalness: 0.42, roughness: 0.32, glow: 0 }],
    ["lightbox", { border: 0.1, depth: 0.1, color: "#AA0011", metalness: 0.08, roughness: 0.72, glow: 0.3 }],
  ])("%s", (frame, look) => {
    expect(frameLook(frame, "#AA0011")).toEqual(look);
  });
});

describe("when a poster's texture is made again", () => {
  const poster = { id: "p", revision: 2, assetId: "a", mediaUrl: null };
  const media = { kind: "markdown", mediaId: "m", document: { content: "# Notes\n" + "x".repeat(100) } };
  const size = { width: 2, height: 1.5 };
  const key = posterTextureKey(poster, media, size, null);

  it.each<[string, string]>([
    ["a new revision", posterTextureKey({ ...poster, revision: 3 }, media, size, null)],
    ["new artwork", posterTextureKey({ ...poster, assetId: "b" }, media, size, null)],
    ["other media", posterTextureKey(poster, { ...media, mediaId: "n" }, size, null)],
    ["a new document start", posterTextureKey(poster, { ...media, document: { content: "# Other" } }, size, null)],
    ["a new size", posterTextureKey(poster, media, { ...size, width: 3 }, null)],
    ["a program preview", posterTextureKey(poster, media, size, "data:image/png;base64,AAAA")],
  ])("after %s", (_name, changed) => {
    expect(changed).not.toBe(key);
  });

  it("not for a change past the document's start that keeps its length", () => {
    const later = { ...media, document: { content: media.document.content.slice(0, -1) + "y" } };
    expect(posterTextureKey(poster, later, size, null)).toBe(key);
  });
});
