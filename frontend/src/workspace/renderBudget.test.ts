import { describe, expect, it } from "vitest";

import { computeRenderBudget, listStatus } from "./renderBudget";
import { item } from "./testItems";
import type { WorkspaceItemDto, WorkspaceItemKind } from "../client/workspaceRecords";

const many = (kind: WorkspaceItemKind, count: number, more: (i: number) => Partial<WorkspaceItemDto> = () => ({})) =>
  Array.from({ length: count }, (_, i) => item(`${kind}${i}`, kind, { lastUsedAt: 1000 - i, ...more(i) }));

describe("the render budget", () => {
  it.each([
    ["three PDFs: the two most recent render", many("pdf", 3), null, ["pdf0", "pdf1"], []],
    ["the focused PDF renders beyond the budget", many("pdf", 3), "pdf2", ["pdf2", "pdf0"], []],
    [
      "a pinned PDF goes before a more recent one",
      many("pdf", 3, (i) => ({ pinned: i === 2 })),
      null,
      ["pdf2", "pdf0"],
      [],
    ],
    [
      "a fourth local video renders paused",
      many("local_video", 4),
      null,
      ["local_video0", "local_video1", "local_video2", "local_video3"],
      ["local_video3"],
    ],
    [
      "SVG and images share twelve",
      [...many("image", 12), ...many("svg", 1, () => ({ lastUsedAt: 0 }))],
      null,
      many("image", 12).map((i) => i.id),
      [],
    ],
    [
      "dirty texts render beyond eight",
      many("text", 10, (i) =>
        i >= 8
          ? {
              viewerState: {
                kind: "text",
                viewMode: "source",
                scrollRatio: 0,
                zoomPercent: 100,
                selectionStart: null,
                selectionEnd: null,
                dirty: true,
              },
            }
          : {},
      ),
      null,
      many("text", 10).map((i) => i.id),
      [],
    ],
    [
      "minimised and unavailable items take no part",
      many("youtube", 3, (i) => ({ lifecycleStatus: i === 0 ? "minimized" : i === 1 ? "unavailable" : "open" })),
      null,
      ["youtube2"],
      [],
    ],
  ])("%s", (_name, items, focused, rendered, paused) => {
    const budget = computeRenderBudget(items, focused);
    expect([...budget.rendered].sort()).toEqual([...rendered].sort());
    expect([...budget.pausedVideos]).toEqual(paused);
  });
});

describe("a row's status", () => {
  const rendered = new Set(["a"]);
  it.each([
    ["focused and open", item("a"), "a", "active"],
    ["open, not rendered", item("b"), "a", "suspended"],
    ["open and rendered", item("a"), null, "open"],
    [
      "unavailable wins over dirty",
      item("a", "text", {
        lifecycleStatus: "unavailable",
        viewerState: {
          kind: "text",
          viewMode: "source",
          scrollRatio: 0,
          zoomPercent: 100,
          selectionStart: null,
          selectionEnd: null,
          dirty: true,
        },
      }),
      "a",
      "unavailable",
    ],
    [
      "a dirty text",
      item("a", "text", {
        viewerState: {
          kind: "text",
          viewMode: "source",
          scrollRatio: 0,
          zoomPercent: 100,
          selectionStart: null,
          selectionEnd: null,
          dirty: true,
        },
      }),
      "a",
      "unsaved",
    ],
    [
      "a terminal needing a restart",
      item("a", "terminal", { viewerState: { kind: "terminal", needsRestart: true } }),
      "a",
      "needsRestart",
    ],
    [
      "a program needing a resume",
      item("a", "native_app", { viewerState: { kind: "native_app", needsResume: true } }),
      "a",
      "resumeProgram",
    ],
    ["a suspended item", item("a", "text", { lifecycleStatus: "suspended" }), "a", "suspended"],
    [
      "a paused video",
      item("a", "youtube", { viewerState: { kind: "youtube", positionSeconds: null, paused: true } }),
      "a",
      "paused",
    ],
  ])("%s", (_name, it0, focused, status) => {
    expect(listStatus(it0, focused, rendered)).toBe(status);
  });
});
