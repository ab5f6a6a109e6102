// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useReducer } from "react";
import { cardKeyTaken } from "./cardKeySlot";
import { managedEntryReducer } from "./managedEntryState";
import { ManagedEntryOverlay, type ManagedEntryActions, type ManagedFolderRef } from "./ManagedEntryOverlay";
import type { ManagedEntry, ManagedEntryTarget } from "./managedEntryState";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const report: ManagedEntry = { id: "f1", kind: "file", name: "Report.md" };
const notes: ManagedEntry = { id: "f2", kind: "file", name: "Notes.md" };
const drafts: ManagedEntry = { id: "d1", kind: "directory", name: "Drafts" };

function actions(): ManagedEntryActions {
  return {
    close: vi.fn(),
    toggleSelection: vi.fn(),
    rename: vi.fn(() => Promise.resolve(true)),
    move: vi.fn(() => Promise.resolve(true)),
    copy: vi.fn(() => Promise.resolve(true)),
    takeOut: vi.fn(() => Promise.resolve(true)),
    remove: vi.fn(() => Promise.resolve(true)),
    open: vi.fn(),
    readProperties: vi.fn(() => Promise.resolve({ typeName: "Markdown", relativeLocation: "Work/Report.md" })),
  };
}

function show(
  entry: ManagedEntry,
  selection: ManagedEntry[],
  folders: ManagedFolderRef[],
  handlers = actions(),
  initialView: ManagedEntryTarget["initialView"] = "menu",
) {
  function Host() {
    const [state, dispatch] = useReducer(managedEntryReducer, {
      target: { boxId: "box", entry, initialView, opening: 1, view: initialView },
      selection,
    });
    if (!state.target) return null;
    return (
      <>
        <button type="button" onClick={() => dispatch({ type: "back" })}>
          Escape
        </button>
        <ManagedEntryOverlay
          target={state.target}
          selection={state.selection}
          folders={folders}
          busy={false}
          actions={{
            ...handlers,
            close: () => {
              handlers.close();
              dispatch({ type: "close" });
            },
          }}
          onView={(view) => dispatch({ type: "showView", view })}
        />
      </>
    );
  }
  act(() => root.render(<Host key={String(Math.random())} />));
  return handlers;
}

const buttons = () => [...container.querySelectorAll("button")].map((b) => b.textContent ?? "");
const button = (text: string) => [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(text))!;
// The view's one key listener asks the open card about a key that nothing of the view took.
const press = (code: string) =>
  act(() => {
    cardKeyTaken(new KeyboardEvent("keydown", { code, bubbles: true, cancelable: true }));
  });
const flush = () => act(() => Promise.resolve());

describe("managed-entry overlay", () => {
  it("offers the single-entry actions for an unselected file", () => {
    show(report, [notes], [{ id: "d1", name: "Drafts" }]);
    const labels = buttons();
    expect(labels.some((l) => l.includes("Select for file action"))).toBe(true);
    expect(labels.some((l) => l.includes("Rename real item"))).toBe(true);
    expect(labels.some((l) => l.includes("Copy real item"))).toBe(true);
    expect(labels.some((l) => l.includes("Take item out into 3D"))).toBe(true);
    expect(labels.some((l) => l.includes("Open file"))).toBe(true);
    expect(container.querySelector("[role=dialog]")?.getAttribute("aria-label")).toBe("Managed actions for Report.md");
  });

  it("shows a name's hidden characters as markers and renames from the name as it is", async () => {
    const disguised: ManagedEntry = { id: "f3", kind: "file", name: "photo\u202Egnp.exe" };
    const handlers = show(disguised, [], []);
    expect(container.querySelector("h2")?.textContent).toBe("photo[U+202E]gnp.exe");
    expect(container.querySelector("[role=dialog]")?.getAttribute("aria-label")).toBe(
      "Managed actions for photo[U+202E]gnp.exe",
    );
    act(() => button("Rename real item").click());
    const input = container.querySelector("input") as HTMLInputElement;
    expect(input.value).toBe("photo\u202Egnp.exe");
    expect(handlers.rename).not.toHaveBeenCalled();
  });

  it("acts on the whole selection when the entry is part of it", async () => {
    const handlers = show(report, [report, notes, drafts], []);
    const labels = buttons();
    expect(labels.some((l) => l.includes("Copy 3 real items"))).toBe(true);
    expect(labels.some((l) => l.includes("Take 3 items out into 3D"))).toBe(true);
    expect(labels.some((l) => l.includes("Rename real item"))).toBe(false);
    expect(labels.some((l) => l.includes("Remove from file selection"))).toBe(true);
    act(() => button("Copy 3").click());
    await flush();
    expect(handlers.copy).toHaveBeenCalledWith([report, notes, drafts]);
    expect(handlers.close).toHaveBeenCalled();
  });

  it("says when no sibling folder is available to move into", () => {
    show(drafts, [], [{ id: "d1", name: "Drafts" }]);
    expect(button("no sibling folder available").disabled).toBe(true);
  });

  it("moves into the first other subfolder by default", async () => {
    const handlers = show(
      report,
      [],
      [
        { id: "d1", name: "Drafts" },
        { id: "d2", name: "Archive" },
      ],
    );
    act(() => button("Move into folder").click());
    expect(container.textContent).toContain("Destination folder");
    act(() => button("Move real item").click());
    await flush();
    expect(handlers.move).toHaveBeenCalledWith(report, "d1");
  });

  it("renames with the trimmed name, and Escape goes back to the menu before it closes", async () => {
    const handlers = show(report, [], []);
    act(() => button("Rename real item").click());
    const input = container.querySelector("input")!;
    act(() => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      set.call(input, "  Final.md ");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => button("Rename real item").click());
    await flush();
    expect(handlers.rename).toHaveBeenCalledWith(report, "Final.md");

    // The view's Escape (through the reducer) returns to the menu first.
    show(notes, [], []);
    act(() => button("Rename real item").click());
    act(() => button("Escape").click());
    expect(buttons().some((l) => l.includes("Select for file action"))).toBe(true);
    act(() => button("Escape").click());
    expect(container.querySelector("[role=dialog]")).toBeNull();
  });

  it("deletes at once with the Delete key in the menu", async () => {
    const handlers = show(report, [report, notes], []);
    press("Delete");
    await flush();
    expect(handlers.remove).toHaveBeenCalledWith([report, notes]);
  });

  it("reads the real properties when opened straight into them", async () => {
    const handlers = show(report, [], [], actions(), "properties");
    await flush();
    expect(handlers.readProperties).toHaveBeenCalledWith(report);
    expect(container.textContent).toContain("Work/Report.md");
    expect(container.textContent).toContain("Back to actions");
  });
});
