import { describe, expect, it } from "vitest";

import { entriesActedOn, folderKeyAction } from "./folderKeys";
import { BOX_FOCUS, type FolderFocus } from "./folderFocus";

const managed = { managed: true, directoryId: "top" };
const plain = { managed: false, directoryId: "top" };
const file: FolderFocus = { kind: "file", id: "f1", name: "a.txt" };
const folder: FolderFocus = { kind: "directory", id: "d1", name: "Photos" };

describe("folder keys", () => {
  it.each([
    ["KeyF", managed, BOX_FOCUS, { kind: "create", entryKind: "directory" }],
    ["KeyN", managed, file, { kind: "create", entryKind: "file" }],
    ["KeyF", plain, BOX_FOCUS, null],
    ["KeyN", plain, BOX_FOCUS, null],
    ["KeyE", plain, BOX_FOCUS, { kind: "explorer", directoryId: "top" }],
    ["KeyE", plain, folder, { kind: "explorer", directoryId: "d1" }],
    ["KeyE", managed, file, { kind: "explorer", directoryId: "top" }],
    ["F2", managed, file, { kind: "entryView", view: "rename" }],
    ["KeyP", managed, folder, { kind: "entryView", view: "properties" }],
    ["F2", managed, BOX_FOCUS, null],
    ["F2", plain, file, null],
    ["KeyC", managed, file, { kind: "copy" }],
    ["Delete", managed, folder, { kind: "delete" }],
    ["KeyU", managed, file, { kind: "extract" }],
    ["KeyC", managed, BOX_FOCUS, null],
    ["Delete", plain, file, null],
    ["KeyW", managed, file, null],
  ] as const)("%s in a %o box on %o", (code, view, focus, action) => {
    expect(folderKeyAction(code, view, focus)).toEqual(action);
  });

  it("acts on the selection when it holds the entry, else on the entry alone", () => {
    const a = { id: "a", kind: "file" };
    const b = { id: "b", kind: "directory" };
    const c = { id: "c", kind: "file" };
    expect(entriesActedOn(a, [a, b])).toEqual([a, b]);
    expect(entriesActedOn(c, [a, b])).toEqual([c]);
    expect(entriesActedOn({ id: "b", kind: "file" }, [a, b])).toEqual([{ id: "b", kind: "file" }]);
  });
});
