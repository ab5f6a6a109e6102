// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { translate, translateMessage } from "../client";
import type { CommandError, StartupWorldDto } from "../store/records";
import { TextsContext } from "../common/texts";
import { pickerKeyTarget, StartupWorldPicker, type StartupWorldPickerProps } from "./StartupWorldPicker";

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

const worlds: StartupWorldDto[] = [
  { id: "w1", name: "Home", passwordProtected: false, loadable: true },
  { id: "w2", name: "Vault", passwordProtected: true, loadable: true },
  { id: "w3", name: "Attic", passwordProtected: false, loadable: false },
];

function show(extra: Partial<StartupWorldPickerProps> = {}) {
  const props: StartupWorldPickerProps = {
    worlds,
    lastOpenedWorldId: "w2",
    busy: false,
    error: null,
    onClearError: vi.fn(),
    onOpen: vi.fn(),
    onImport: vi.fn(),
    ...extra,
  };
  const texts = { t: translate, message: (text: string) => translateMessage(text) };
  act(() =>
    root.render(
      <TextsContext.Provider value={texts}>
        <StartupWorldPicker {...props} />
      </TextsContext.Provider>,
    ),
  );
  return props;
}

const chosen = () => container.querySelector('[aria-selected="true"] .vt-world-name')?.textContent;
const press = (key: string) =>
  act(() => {
    (document.activeElement ?? container).dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
  });

describe("the start-up picker's keys", () => {
  it.each([
    ["ArrowDown", 0, 1],
    ["ArrowRight", 0, 1],
    ["ArrowDown", 2, 0],
    ["ArrowUp", 0, 2],
    ["ArrowLeft", 1, 0],
    ["Home", 2, 0],
    ["End", 0, 2],
    ["Enter", 1, null],
    ["a", 1, null],
  ])("%s from row %i chooses %j of three", (key, from, to) => {
    expect(pickerKeyTarget(key, from, 3)).toBe(to);
  });

  it("starts on the last opened world, follows the keys with the focus and opens with Enter", () => {
    const props = show();
    expect(chosen()).toBe("Vault");
    press("End");
    expect(chosen()).toBe("Attic");
    expect(document.activeElement?.textContent).toContain("Attic");
    press("ArrowRight");
    expect(chosen()).toBe("Home");
    press("ArrowLeft");
    expect(chosen()).toBe("Attic");
    press("Home");
    press("ArrowUp");
    expect(chosen()).toBe("Attic");
    press("Enter");
    expect(props.onOpen).toHaveBeenCalledWith("w3");
  });

  it("marks a world that may be damaged and the last opened one", () => {
    show();
    const rows = [...container.querySelectorAll(".vt-world")].map((row) => row.textContent);
    expect(rows).toEqual([
      "HomeLocal world",
      "VaultPassword protectedLast opened",
      "AtticLocal world · may be damaged",
    ]);
  });

  it("clears the error on a choice and opens a double-clicked world at once", () => {
    const error = { code: "io", message: "Vantarel could not open this world." } as CommandError;
    const props = show({ error });
    const attic = [...container.querySelectorAll<HTMLElement>(".vt-world")][2]!;
    act(() => attic.click());
    expect(props.onClearError).toHaveBeenCalled();
    act(() => attic.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(props.onOpen).toHaveBeenCalledWith("w3");
  });

  it("ignores keys, clicks and double clicks while busy", () => {
    const props = show({ busy: true });
    press("ArrowDown");
    press("Enter");
    const home = container.querySelector<HTMLElement>(".vt-world")!;
    act(() => home.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(chosen()).toBe("Vault");
    expect(props.onOpen).not.toHaveBeenCalled();
    expect(container.querySelector<HTMLButtonElement>("button.vt-primary")!.disabled).toBe(true);
  });

  it("falls back to the first world when the last opened one is not listed", () => {
    show({ lastOpenedWorldId: "gone" });
    expect(chosen()).toBe("Home");
  });
});

describe("worlds of one name in the picker", () => {
  it("tell each other apart by size and times; a world of its own name shows neither", () => {
    const created = Date.UTC(2026, 2, 4, 10, 0);
    show({
      worlds: [
        { id: "a", name: "My room", passwordProtected: false, loadable: true, gridWidth: 200, gridDepth: 200 },
        {
          id: "b",
          name: " my ROOM ",
          passwordProtected: false,
          loadable: true,
          gridWidth: 30,
          gridDepth: 20,
          createdAt: created,
          updatedAt: created + 3_600_000,
        },
        { id: "c", name: "Home", passwordProtected: false, loadable: true, gridWidth: 30, gridDepth: 20 },
      ],
    });
    const apart = [...container.querySelectorAll(".vt-world")].map(
      (row) => row.querySelector(".vt-world-apart")?.textContent ?? null,
    );
    const date = (ms: number) =>
      new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" }).format(new Date(ms));
    expect(apart).toEqual([
      "200 × 200 m",
      `30 × 20 m · created ${date(created)} · last changed ${date(created + 3_600_000)}`,
      null,
    ]);
  });
});
