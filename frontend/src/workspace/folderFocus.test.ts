import { describe, expect, it } from "vitest";

import { BOX_FOCUS, focusAfterPage, folderFocusStep, type FolderFocus } from "./folderFocus";

const page = (pageNo: number, pageCount: number, folders: string[], files: string[]) => ({
  page: pageNo,
  pageCount,
  folders: folders.map((name) => ({ id: `d-${name}`, name })),
  files: files.map((name) => ({ id: `f-${name}`, name, sizeBytes: 1, isLink: false })),
});
const dir = (name: string): FolderFocus => ({ kind: "directory", id: `d-${name}`, name });
const file = (name: string): FolderFocus => ({ kind: "file", id: `f-${name}`, name });

describe("Tab and Shift+Tab in an opened box", () => {
  const single = page(0, 1, ["A"], ["b.txt", "c.md"]);
  const first = page(0, 3, ["A"], ["b.txt"]);
  const last = page(2, 3, [], ["z.txt"]);
  it.each([
    ["box → first entry", single, BOX_FOCUS, 1, { kind: "focus", focus: dir("A") }],
    ["box ← last entry", single, BOX_FOCUS, -1, { kind: "focus", focus: file("c.md") }],
    ["folder → first file", single, dir("A"), 1, { kind: "focus", focus: file("b.txt") }],
    ["last entry of the only page → box", single, file("c.md"), 1, { kind: "focus", focus: BOX_FOCUS }],
    ["first entry of the only page ← box", single, dir("A"), -1, { kind: "focus", focus: BOX_FOCUS }],
    ["last entry of a page → next page's first", first, file("b.txt"), 1, { kind: "page", page: 1, then: "first" }],
    [
      "first entry of a later page ← previous page's last",
      last,
      file("z.txt"),
      -1,
      { kind: "page", page: 1, then: "last" },
    ],
    [
      "last entry of the last page → box on the first page",
      last,
      file("z.txt"),
      1,
      { kind: "page", page: 0, then: "box" },
    ],
    [
      "first entry of the first page ← box on the last page",
      first,
      dir("A"),
      -1,
      { kind: "page", page: 2, then: "box" },
    ],
    ["an empty folder keeps the box", page(0, 1, [], []), BOX_FOCUS, 1, { kind: "focus", focus: BOX_FOCUS }],
  ])("%s", (_name, view, focus, direction, step) => {
    expect(folderFocusStep(view, focus, direction as 1 | -1)).toEqual(step);
  });

  it("a loaded page takes the focus its step asked for", () => {
    expect(focusAfterPage(single, "first")).toEqual(dir("A"));
    expect(focusAfterPage(single, "last")).toEqual(file("c.md"));
    expect(focusAfterPage(single, "box")).toEqual(BOX_FOCUS);
    expect(focusAfterPage(page(0, 1, [], []), "first")).toEqual(BOX_FOCUS);
  });
});
