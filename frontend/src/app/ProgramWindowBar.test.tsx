// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ProgramWindowBar, type ProgramWindowBarState } from "./ProgramWindowBar";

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

const bar = (over: Partial<ProgramWindowBarState> = {}): ProgramWindowBarState => ({
  posterId: "p",
  title: "Editor",
  sessionId: "s",
  ready: true,
  busy: false,
  ...over,
});

function show(state: ProgramWindowBarState) {
  const handlers = { onBackToWorld: vi.fn(), onDetach: vi.fn(), onCloseProgram: vi.fn() };
  act(() => root.render(<ProgramWindowBar bar={state} {...handlers} />));
  return handlers;
}
const buttons = () => [...container.querySelectorAll("button")];

describe("program-window bar", () => {
  it.each([
    ["docked", bar(), false],
    ["not docked yet", bar({ ready: false }), true],
    ["busy", bar({ busy: true }), true],
  ])("while %s the actions are %s", (_name, state, disabled) => {
    show(state);
    expect(buttons().map((b) => b.disabled)).toEqual([disabled, disabled, disabled]);
  });

  it("names itself and its actions, hands each choice back and shows an untitled poster", () => {
    const handlers = show(bar({ title: "  " }));
    expect(container.querySelector("section")?.getAttribute("aria-label")).toBe("Native App Portal controls");
    expect(container.querySelector("[role=group]")?.getAttribute("aria-label")).toBe("Program window actions");
    expect(container.textContent).toContain("Untitled poster");
    buttons().forEach((b) => act(() => b.click()));
    expect(handlers.onBackToWorld).toHaveBeenCalledOnce();
    expect(handlers.onDetach).toHaveBeenCalledOnce();
    expect(handlers.onCloseProgram).toHaveBeenCalledOnce();
  });
});
