// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { translate, translateMessage } from "../client";
import { TextsContext } from "../common/texts";
import QuickSearch from "./QuickSearch";
import type { SearchItem } from "./searchRules";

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

const item = (id: string, label: string): SearchItem => ({ id, kind: "Folder", label, detail: "Home", keywords: "" });
const items = [item("box:1", "Archive"), item("box:2", "Arcade"), item("box:3", "Old archive")];

function show() {
  const props = { onActivate: vi.fn(), onOpenPublicAddress: vi.fn(), onClose: vi.fn() };
  const texts = { t: translate, message: (text: string) => translateMessage(text) };
  act(() =>
    root.render(
      <TextsContext.Provider value={texts}>
        <QuickSearch items={items} {...props} />
      </TextsContext.Provider>,
    ),
  );
  return props;
}

const field = () => container.querySelector<HTMLInputElement>('input[type="search"]')!;
const activeLabel = () => container.querySelector('[aria-selected="true"] .vt-search-label')?.textContent ?? null;
const press = (key: string) =>
  act(() => {
    field().dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
function type(value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(field(), value);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the quick search dialog", () => {
  it("opens with the focus in the field and lists everything for an empty query", () => {
    show();
    expect(document.activeElement).toBe(field());
    expect(container.querySelectorAll(".vt-search-result")).toHaveLength(3);
    expect(container.querySelector('[role="dialog"]')?.getAttribute("aria-labelledby")).toBe("vt-search-title");
  });

  it("moves the active row with wrap-around and returns to the first on every keystroke", () => {
    const props = show();
    type("arc");
    expect(activeLabel()).toBe("Arcade");
    press("ArrowUp");
    expect(activeLabel()).toBe("Old archive");
    press("ArrowDown");
    expect(activeLabel()).toBe("Arcade");
    press("ArrowDown");
    type("arch");
    expect(activeLabel()).toBe("Archive");
    press("ArrowDown");
    press("Enter");
    expect(props.onActivate).toHaveBeenCalledWith(items[2]);
  });

  it("shows the empty line, keeps the active row at 0 and activates nothing without results", () => {
    const props = show();
    type("  zzqq ");
    press("ArrowDown");
    press("Enter");
    expect(container.querySelector(".vt-search-empty")?.textContent).toBe(
      "No accessible item in this world matches “zzqq”.",
    );
    expect(props.onActivate).not.toHaveBeenCalled();
  });

  it("hands a typed public address to its own callback", () => {
    const props = show();
    type("example.org/gallery/");
    expect(container.querySelector(".vt-search-result")?.textContent).toContain("Online 3D");
    press("Enter");
    expect(props.onOpenPublicAddress).toHaveBeenCalledWith("https://example.org/gallery/index.vantarel");
    expect(props.onActivate).not.toHaveBeenCalled();
  });

  it("closes on Escape and on a press on the backdrop, not on one inside the panel", () => {
    const props = show();
    act(() => container.querySelector(".vt-search")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(props.onClose).not.toHaveBeenCalled();
    act(() =>
      container.querySelector(".vt-search-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })),
    );
    press("Escape");
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  it("selects the whole query on F3, makes the hovered row active and activates a clicked one", () => {
    const props = show();
    type("arc");
    act(() => field().setSelectionRange(3, 3));
    press("F3");
    expect([field().selectionStart, field().selectionEnd]).toEqual([0, 3]);
    const rows = container.querySelectorAll<HTMLElement>(".vt-search-result");
    act(() => rows[1]!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(activeLabel()).toBe("Archive");
    act(() => rows[2]!.click());
    expect(props.onActivate).toHaveBeenCalledWith(items[2]);
  });
});
