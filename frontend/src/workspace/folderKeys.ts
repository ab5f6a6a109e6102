// The keys that act on an opened box's folder besides moving through it: F and N make a numbered folder or
// file, E shows the folder in the file manager, and on a focused entry of a managed box F2 and P open its
// rename and properties views, C copies, Delete deletes and U takes the entries out into the world.

import type { FolderFocus } from "./folderFocus";

export type FolderKeyAction =
  | { kind: "create"; entryKind: "directory" | "file" }
  | { kind: "explorer"; directoryId: string }
  | { kind: "entryView"; view: "rename" | "properties" }
  | { kind: "copy" | "delete" | "extract" };

/** What a key does in the opened box, or null when the box leaves it to the room. */
export function folderKeyAction(
  code: string,
  view: { managed: boolean; directoryId: string },
  focus: FolderFocus,
): FolderKeyAction | null {
  const entry = focus.kind !== "box";
  switch (code) {
    case "KeyF":
      return view.managed ? { kind: "create", entryKind: "directory" } : null;
    case "KeyN":
      return view.managed ? { kind: "create", entryKind: "file" } : null;
    case "KeyE":
      return { kind: "explorer", directoryId: focus.kind === "directory" ? focus.id : view.directoryId };
    case "F2":
      return view.managed && entry ? { kind: "entryView", view: "rename" } : null;
    case "KeyP":
      return view.managed && entry ? { kind: "entryView", view: "properties" } : null;
    case "KeyC":
      return view.managed && entry ? { kind: "copy" } : null;
    case "Delete":
      return view.managed && entry ? { kind: "delete" } : null;
    case "KeyU":
      return view.managed && entry ? { kind: "extract" } : null;
    default:
      return null;
  }
}

/** The entries an action on `entry` covers: the whole selection when it holds the entry, else the entry. */
export function entriesActedOn<T extends { id: string; kind: string }>(entry: T, selection: readonly T[]): T[] {
  return selection.some((e) => e.id === entry.id && e.kind === entry.kind) ? [...selection] : [entry];
}
