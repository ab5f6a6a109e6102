// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { box } from "../testStore";
import type { BoxDto } from "../store/records";
import { InteractionOverlay, type OverlayActions } from "./InteractionOverlay";
import { organizeAllowed } from "../store/viewState";
import type { ContextOverlay } from "../store/viewState";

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

const actions = (): OverlayActions =>
  new Proxy({} as OverlayActions, {
    get: (target, name: string) =>
      ((target as unknown as Record<string, unknown>)[name] ??= vi.fn(() => Promise.resolve({}))),
  });

function show(overlay: ContextOverlay | null, boxes: BoxDto[], cleanupIds: string[] = [], handlers = actions()) {
  act(() =>
    root.render(
      <InteractionOverlay
        overlay={overlay}
        boxes={boxes}
        containers={[]}
        cleanupIds={cleanupIds}
        openedBoxId={null}
        busy={false}
        actions={handlers}
      />,
    ),
  );
  return handlers;
}

const button = (label: string | RegExp) =>
  [...container.querySelectorAll("button")].find((b) =>
    typeof label === "string" ? b.textContent?.includes(label) : label.test(b.textContent ?? ""),
  );

describe("organising the clean-up selection", () => {
  const normal = (i: number) => box({ id: `b${i}`, size: "normal" });
  it.each([
    ["seventeen objects into a box", "box", Array.from({ length: 17 }, (_, i) => normal(i)), false],
    ["sixteen objects into a box", "box", Array.from({ length: 16 }, (_, i) => normal(i)), true],
    [
      "sixteen with one wide into a cabinet",
      "cabinet",
      [...Array.from({ length: 15 }, (_, i) => normal(i)), box({ id: "w", size: "wide" })],
      false,
    ],
    [
      "sixteen with one wide into a box",
      "box",
      [...Array.from({ length: 15 }, (_, i) => normal(i)), box({ id: "w", size: "wide" })],
      true,
    ],
    ["nothing", "box", [], false],
  ] as const)("%s", (_name, kind, selected, allowed) => {
    expect(organizeAllowed(kind, selected)).toBe(allowed);
  });

  it("the bar disables New organizer box above sixteen and says why", () => {
    const boxes = Array.from({ length: 17 }, (_, i) => box({ id: `b${i}`, gridX: i * 2, gridZ: 0 }));
    show(
      null,
      boxes,
      boxes.map((b) => b.id),
    );
    const organise = button("New organizer box")!;
    expect(organise.disabled).toBe(true);
    expect(organise.title).toBe("One organizer box accepts at most 16 objects.");
  });
});

describe("the menus", () => {
  it("the room menu names each shortcut and places a cabinet at the clicked cell", () => {
    const handlers = show({ kind: "menu", target: "floor", placement: { gridX: 3, gridY: 0, gridZ: 4 } }, []);
    const cabinet = button("Add open 4 × 4 cabinet")!;
    expect(cabinet.getAttribute("aria-label")).toBe("Add open 4 × 4 cabinet · keyboard shortcut K");
    act(() => cabinet.click());
    expect(handlers.addContainer).toHaveBeenCalledWith({ gridX: 3, gridY: 0, gridZ: 4 }, "cabinet");
  });

  it("a box with another on top cannot move, unpack, be deleted or join the clean-up", () => {
    const base = box({ id: "base", name: "Base", gridX: 1, gridY: 0, gridZ: 1, sourceKind: "directory" });
    const top = box({ id: "top", gridX: 1, gridY: 1, gridZ: 1 });
    show({ kind: "menu", target: "box", boxId: "base" }, [base, top]);
    expect(button(/^Move · remove objects above it/)?.disabled).toBe(true);
    expect(button("Unpack one layer · remove objects above it")?.disabled).toBe(true);
    expect(button("Remove the objects above it first")?.disabled).toBe(true);
    expect(button("Select for cleanup · move it to the floor first")?.disabled).toBe(true);
  });

  it("a managed ZIP offers extraction; a name with control or bidirectional characters shows as plain text", () => {
    const zip = box({ id: "z", name: "Archive.ZIP", managed: true, sourceKind: "file" });
    show({ kind: "menu", target: "box", boxId: "z" }, [zip]);
    expect(button("Extract ZIP to managed box")).toBeDefined();
    const odd = box({ id: "o", name: "\u202eevil\u0007<b>x</b>" });
    show({ kind: "menu", target: "box", boxId: "o" }, [odd]);
    expect(container.querySelector("h2")?.textContent).toBe(odd.name);
    expect(container.querySelector("h2 b")).toBeNull();
  });
});

describe("the words a Linux user reads", () => {
  it("the rename card names the real item, and says why the name must suit Windows", async () => {
    const managed = box({ id: "m", name: "Notes", managed: true });
    const handlers = actions();
    handlers.readManagedName = vi.fn(() => Promise.resolve({ name: "Notes", managedRoot: false }));
    show({ kind: "renameManaged", boxId: "m" }, [managed], [], handlers);
    await act(async () => {});
    const text = container.textContent ?? "";
    expect(text).toContain("Real item name");
    expect(text).toContain("This changes the real file or folder name inside the active Vantarel workspace.");
    expect(text).toContain("Names stay valid for Windows devices that share this workspace.");
    expect(text).not.toMatch(/Windows (item|file|name)|Explorer/);
  });

  it("the box menu opens the folder in the file manager", () => {
    show({ kind: "menu", target: "box", boxId: "f" }, [box({ id: "f", name: "Photos" })]);
    expect(button("Open in file manager")).toBeDefined();
    expect(container.textContent).not.toContain("Explorer");
  });
});
