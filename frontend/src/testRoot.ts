// A React root for component tests: a fresh element in the document for each test, unmounted and removed
// after it. Call `setUpTestRoot()` after the file's own hooks, so that its set-up (a bridge, fake timers)
// is in place before the root exists and is undone only after the root has unmounted.

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export let host: HTMLDivElement;
export let root: Root;

export function setUpTestRoot(): void {
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });
}

// Unmounts what the test rendered and gives it a fresh root in the same element, for a test that renders
// twice from nothing.
export function remountTestRoot(): void {
  act(() => root.unmount());
  root = createRoot(host);
}
