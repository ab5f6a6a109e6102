import { describe, expect, it } from "vitest";

import type { FolderViewDto } from "../client/workspaceRecords";
import type { InternetSession } from "./types";
import { unpackedOf } from "./viewerScene";

const session = { boxes: [{ id: "b1", name: "Archive" }] } as unknown as InternetSession;
const view = (crumbs: string[]): FolderViewDto => ({
  boxId: "b1",
  directoryId: "d",
  parentId: null,
  breadcrumbs: crumbs.map((name, i) => ({ id: `c${i}`, name })),
  folders: [{ id: "f1", name: "Photos", directEntryCount: 2 }],
  files: [{ id: "x1", name: "notes.md", sizeBytes: 10, modifiedAt: 5, isLink: false, thumbnailDataUrl: "data:" }],
  page: 0,
  pageCount: 1,
  totalEntryCount: 2,
  managed: false,
});

describe("the open folder the viewer hands the scene", () => {
  it("lists folders before files, names the innermost folder, and knows a nested one", () => {
    const unpacked = unpackedOf({
      session,
      folder: { objectId: "b1", loading: false, view: view(["Archive", "2024"]) },
      focus: { kind: "file", id: "x1", name: "notes.md" },
    });
    expect(unpacked).toEqual({
      boxId: "b1",
      folderName: "2024",
      entries: [
        { id: "f1", name: "Photos", directEntryCount: 2, kind: "directory" },
        { id: "x1", name: "notes.md", kind: "file", modifiedAt: 5 },
      ],
      loading: false,
      nested: true,
      focusedEntryId: "x1",
    });
  });

  it("shows no entries while a folder loads, takes the box's name before a view, and none without a folder", () => {
    const loading = unpackedOf({
      session,
      folder: { objectId: "b1", loading: true, view: null },
      focus: { kind: "box" },
    });
    expect(loading).toMatchObject({
      folderName: "Archive",
      entries: [],
      loading: true,
      nested: false,
      focusedEntryId: null,
    });
    const reloading = unpackedOf({
      session,
      folder: { objectId: "b1", loading: true, view: view(["Archive"]) },
      focus: { kind: "box" },
    });
    expect(reloading?.entries).toEqual([]);
    expect(unpackedOf({ session, folder: null, focus: { kind: "box" } })).toBeNull();
  });
});
