import { describe, expect, it } from "vitest";

import {
  actedOn,
  initialManagedEntryState,
  managedEntryReducer,
  MANAGED_SELECTION_LIMIT,
  type ManagedEntry,
  type ManagedEntryAction,
  type ManagedEntryState,
} from "./managedEntryState";

const entry = (n: number, kind: ManagedEntry["kind"] = "file"): ManagedEntry => ({ id: `e${n}`, kind, name: `E${n}` });
const run = (actions: ManagedEntryAction[], from: ManagedEntryState = initialManagedEntryState) =>
  actions.reduce(managedEntryReducer, from);

describe("managed-entry selection and target", () => {
  it("takes 24 entries and refuses a 25th", () => {
    const full = run(Array.from({ length: MANAGED_SELECTION_LIMIT }, (_, i) => ({ type: "toggle", entry: entry(i) })));
    expect(full.selection).toHaveLength(24);
    expect(managedEntryReducer(full, { type: "toggle", entry: entry(99) })).toBe(full);
    // Removing one makes room again.
    const fewer = run(
      [
        { type: "toggle", entry: entry(3) },
        { type: "toggle", entry: entry(99) },
      ],
      full,
    );
    expect(fewer.selection.map((e) => e.id)).toContain("e99");
    expect(fewer.selection.map((e) => e.id)).not.toContain("e3");
  });

  it("follows the folder focus: an entry becomes the selection alone, the box clears it", () => {
    const three = run([
      { type: "toggle", entry: entry(1) },
      { type: "toggle", entry: entry(2) },
      { type: "toggle", entry: entry(3) },
    ]);
    const focused = managedEntryReducer(three, { type: "focusEntry", entry: entry(2) });
    expect(focused.selection).toEqual([entry(2)]);
    // Focusing it again changes nothing; toggling adds to the focused entry as before.
    expect(managedEntryReducer(focused, { type: "focusEntry", entry: entry(2) })).toBe(focused);
    const grown = managedEntryReducer(focused, { type: "toggle", entry: entry(4) });
    expect(grown.selection.map((e) => e.id)).toEqual(["e2", "e4"]);
    expect(managedEntryReducer(grown, { type: "focusEntry", entry: null }).selection).toEqual([]);
    expect(managedEntryReducer(initialManagedEntryState, { type: "focusEntry", entry: null })).toBe(
      initialManagedEntryState,
    );
  });

  it("tells a folder and a file of the same id apart", () => {
    const both = run([
      { type: "toggle", entry: entry(1, "file") },
      { type: "toggle", entry: entry(1, "directory") },
    ]);
    expect(both.selection).toHaveLength(2);
  });

  it.each([
    ["a selected entry acts on the whole selection", entry(2), ["e1", "e2"]],
    ["an unselected entry acts alone", entry(7), ["e7"]],
  ])("%s", (_name, target, ids) => {
    const state = run([
      { type: "toggle", entry: entry(1) },
      { type: "toggle", entry: entry(2) },
    ]);
    expect(actedOn(state.selection, target).map((e) => e.id)).toEqual(ids);
  });

  it("opens afresh each time and forgets card and selection when the folder changes", () => {
    const opened = run([
      { type: "toggle", entry: entry(1) },
      { type: "open", boxId: "b", entry: entry(1) },
      { type: "open", boxId: "b", entry: entry(1), initialView: "properties" },
    ]);
    expect(opened.target).toMatchObject({ boxId: "b", view: "properties", opening: 2 });
    expect(managedEntryReducer(opened, { type: "close" }).selection).toHaveLength(1);
    expect(managedEntryReducer(opened, { type: "folderChanged" })).toEqual(initialManagedEntryState);
  });

  it("goes back to the menu on Escape before it closes", () => {
    const renaming = run([
      { type: "open", boxId: "b", entry: entry(1) },
      { type: "showView", view: "rename" },
      { type: "back" },
    ]);
    expect(renaming.target?.view).toBe("menu");
    expect(managedEntryReducer(renaming, { type: "back" }).target).toBeNull();
  });
});
