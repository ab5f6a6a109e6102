import { describe, expect, it } from "vitest";

import {
  displayPosterItemInput,
  folderItemInput,
  localVideoItemInput,
  opensWithDefaultProgram,
  pdfItemInput,
  posterItemInput,
  programItemInput,
  svgPosterItemInput,
  terminalItemInput,
  textItemInput,
  youtubeItemInput,
  type LaunchedPoster,
} from "./openingInputs";

const opened = { worldId: "w", objectId: "o", title: "T" };

describe("what an opened thing becomes", () => {
  it.each([
    [
      "Markdown file",
      textItemInput(opened, { format: "markdown" }),
      "text",
      "text/markdown",
      { viewMode: "preview", scrollRatio: 0, zoomPercent: 100, dirty: false },
    ],
    ["JSON file", textItemInput(opened, { format: "json" }), "text", "text/json", { viewMode: "source" }],
    [
      "Markdown poster at its scroll",
      textItemInput(opened, { format: "markdown" }, 0.4),
      "text",
      "text/markdown",
      { scrollRatio: 0.4 },
    ],
    ["PDF", pdfItemInput(opened), "pdf", "application/pdf", { kind: "pdf", page: 1, scrollRatio: 0, zoomPercent: 100 }],
    [
      "folder box",
      folderItemInput(opened),
      "expanded_folder",
      "application/x-vantarel-folder",
      { page: 0, directoryRef: null, layoutJson: null },
    ],
    [
      "terminal poster",
      terminalItemInput(opened),
      "terminal",
      "application/x-vantarel-terminal",
      { needsRestart: false },
    ],
    ["display poster", displayPosterItemInput(opened), "image", "image/vantarel-poster", { kind: "image", zoom: 1 }],
    ["SVG poster", svgPosterItemInput(opened), "svg", "image/svg+xml", { kind: "image", zoom: 1 }],
    ["YouTube poster", youtubeItemInput(opened), "youtube", "video/youtube", { positionSeconds: null, paused: true }],
    [
      "video poster",
      localVideoItemInput(opened),
      "local_video",
      "video/local",
      { positionSeconds: 0, volume: 1, muted: true, paused: true },
    ],
    [
      "program poster",
      programItemInput(opened),
      "native_app",
      "application/x-vantarel-native-app-preview",
      { needsResume: false },
    ],
  ])("%s", (_name, input, itemKind, contentType, state) => {
    expect(input).toMatchObject({
      itemKind,
      contentType,
      presentationMode: "spatial",
      lifecycleStatus: "open",
      pinned: false,
      transform: null,
      sourceRef: null,
    });
    expect(input.viewerState).toMatchObject(state);
  });
});

describe("which PDF failures open the default program", () => {
  it.each([
    [
      "the unsupported-media record",
      {
        code: "unsupported",
        message: "This file cannot be displayed safely inside Vantarel. Open it with its default program instead.",
        retryable: false,
      },
      true,
    ],
    ["unsupported corrupt data", { code: "unsupported", message: "The PDF data is damaged.", retryable: false }, false],
    [
      "a missing source",
      { code: "source_missing", message: "This file cannot be displayed safely inside Vantarel.", retryable: true },
      false,
    ],
    ["a thrown error", new Error("boom"), false],
  ])("%s", (_name, failure, expected) => {
    expect(opensWithDefaultProgram(failure)).toBe(expected);
  });
});

describe("what a launched poster opens", () => {
  const isVideo = (address: string | null | undefined) => address === "https://youtu.be/dQw4w9WgXcQ";
  const poster = (more: Partial<LaunchedPoster>): LaunchedPoster => ({ id: "p", kind: "display", title: "P", ...more });
  it.each([
    ["a terminal poster", poster({ kind: "terminal" }), "terminal", false],
    ["a display poster", poster({}), "image", true],
    ["a YouTube poster", poster({ kind: "website", websiteUrl: "https://youtu.be/dQw4w9WgXcQ" }), "youtube", true],
    ["a Markdown source poster", poster({ kind: "source", sourceMediaKind: "markdown" }), "text", false],
    ["a PDF source poster", poster({ kind: "source", sourceMediaKind: "pdf" }), "pdf", false],
    ["an SVG source poster", poster({ kind: "source", sourceMediaKind: "svg" }), "svg", true],
    ["a video source poster", poster({ kind: "source", sourceMediaKind: "video" }), "local_video", false],
  ])("%s", (_, launched, kind, releaseLook) => {
    const chosen = posterItemInput(launched, "w", isVideo);
    expect([chosen?.input.itemKind, chosen?.input.objectId, chosen?.releaseLook]).toEqual([kind, "p", releaseLook]);
  });

  it("opens a Markdown poster at its stored reading position", () => {
    const chosen = posterItemInput(
      poster({ kind: "source", sourceMediaKind: "markdown", documentScrollRatio: 0.4 }),
      "w",
      isVideo,
    );
    expect(chosen?.input.viewerState).toMatchObject({ kind: "text", viewMode: "preview", scrollRatio: 0.4 });
  });

  it.each([
    ["a plain website", poster({ kind: "website", websiteUrl: "https://example.org" })],
    ["an image source poster", poster({ kind: "source", sourceMediaKind: "image" })],
    ["a program poster", poster({ kind: "program" })],
  ])("leaves %s to the core", (_, launched) => {
    expect(posterItemInput(launched, "w", isVideo)).toBeNull();
  });
});
