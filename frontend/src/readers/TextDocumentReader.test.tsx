// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import TextDocumentReader, { type TextDocumentReaderProps } from "./TextDocumentReader";
import type { TextDocumentDto } from "../client/workspaceRecords";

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
  vi.restoreAllMocks();
});

const markdown = (content: string, more: Partial<TextDocumentDto> = {}): TextDocumentDto => ({
  name: "notes.md",
  content,
  format: "markdown",
  editable: true,
  editSessionId: "s1",
  ...more,
});

function show(props: Partial<TextDocumentReaderProps> & { document: TextDocumentDto }) {
  const onClose = vi.fn();
  act(() => root.render(<TextDocumentReader onClose={onClose} {...props} />));
  return { onClose };
}

const button = (text: string) =>
  [...container.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement;
const key = (target: Element, init: KeyboardEventInit) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
  });
function type(area: HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  act(() => {
    setter.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the Markdown preview", () => {
  it("skips raw HTML and shows unsafe links and all images as text", () => {
    const onOpenLink = vi.fn();
    show({
      document: markdown(
        "# Title\n\n<script>alert(1)</script><b>bold</b>\n\n[web](https://example.org/) [file](file:///etc/passwd) [who](https://u:p@example.org/) [rel](docs/a.md)\n\n![a cat](https://example.org/cat.png)\n\n| a | b |\n|---|---|\n| 1 | 2 |",
      ),
      onOpenLink,
    });
    expect(container.querySelector("script")).toBeNull();
    expect(container.querySelector("b")).toBeNull();
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("table")).not.toBeNull();
    expect(container.textContent).toContain("Image not loaded: a cat");
    const links = [...container.querySelectorAll("a")];
    expect(links.map((a) => a.textContent)).toEqual(["web"]);
    const plain = [...container.querySelectorAll(".vt-doc-link-text")].map((span) => span.textContent);
    expect(plain).toEqual(["file", "who", "rel"]);
    act(() => links[0]!.click());
    expect(onOpenLink).toHaveBeenCalledWith("https://example.org/");
  });

  it("a JSON file opens in source and an empty one says so", () => {
    show({ document: markdown('{"a":1}', { format: "json", name: "a.json" }) });
    expect(container.querySelector("pre")?.textContent).toBe('{"a":1}');
    show({ document: markdown("  \n", { name: "empty.md" }) });
    expect(container.textContent).toContain("This file is empty.");
  });
});

describe("editing", () => {
  it("Edit, type and Ctrl+S saves through the session and ends editing", async () => {
    const onSave = vi.fn(async ({ content }: { content: string }) => markdown(content, { editSessionId: "s2" }));
    const onDirtyChange = vi.fn();
    show({ document: markdown("old"), onSave, onDirtyChange });
    act(() => button("Edit").click());
    const area = container.querySelector("textarea")!;
    type(area, "new text");
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    expect(container.textContent).toContain("Unsaved changes");
    key(area, { code: "Enter", key: "Enter" });
    expect(container.querySelector("textarea")).not.toBeNull();
    await act(async () => {
      area.dispatchEvent(
        new KeyboardEvent("keydown", { bubbles: true, cancelable: true, code: "KeyS", key: "s", ctrlKey: true }),
      );
    });
    expect(onSave).toHaveBeenCalledWith({ editSessionId: "s1", content: "new text" });
    expect(container.querySelector("textarea")).toBeNull();
    expect(container.textContent).toContain("Saved");
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
  });

  it("a failed save keeps the edited text and shows the message; invalid JSON warns", async () => {
    const onSave = vi.fn(async () => {
      throw { code: "conflict", message: "The file changed on disk.", retryable: false };
    });
    show({ document: markdown('{"a":1}', { format: "json", name: "a.json" }), onSave });
    act(() => button("Edit").click());
    type(container.querySelector("textarea")!, "{oops");
    expect(container.textContent).toContain("JSON warning:");
    await act(async () => button("Save").click());
    expect(container.textContent).toContain("The file changed on disk.");
    expect(container.querySelector("textarea")!.value).toBe("{oops");
  });

  it("closing a dirty document asks; no keeps it open", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(false);
    const { onClose } = show({ document: markdown("old") });
    act(() => button("Edit").click());
    type(container.querySelector("textarea")!, "changed");
    await act(async () => button("×").click());
    expect(window.confirm).toHaveBeenCalledWith("Discard the unsaved document changes?");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("Enter outside editing closes the reader", () => {
    const { onClose } = show({ document: markdown("text") });
    key(container.querySelector(".vt-reader-body")!, { code: "Enter", key: "Enter" });
    expect(onClose).toHaveBeenCalled();
  });

  it("a recovery draft opens in source with the prompt", () => {
    show({
      document: markdown("saved"),
      workspaceItemId: "i1",
      recoveryDraft: {
        workspaceItemId: "i1",
        content: "draft",
        sourceFingerprint: "",
        sourceConflict: true,
        updatedAt: 1,
      },
    });
    expect(container.querySelector("textarea")!.value).toBe("draft");
    expect(container.textContent).toContain("The source changed after this draft was created.");
    const saves = [...container.querySelectorAll(".vt-reader-recovery button")] as HTMLButtonElement[];
    expect(saves[0]!.disabled).toBe(true);
  });
});

describe("the host's viewer state", () => {
  it("its own reported mode does not end editing; a different one from the host resets the reader", () => {
    const document = markdown("text");
    const state = (viewMode: "preview" | "source") => ({
      kind: "text" as const,
      viewMode,
      scrollRatio: 0,
      zoomPercent: 100,
      selectionStart: null,
      selectionEnd: null,
      dirty: false,
    });
    const onClose = vi.fn();
    act(() =>
      root.render(<TextDocumentReader document={document} initialViewerState={state("preview")} onClose={onClose} />),
    );
    act(() => button("Edit").click());
    act(() =>
      root.render(<TextDocumentReader document={document} initialViewerState={state("source")} onClose={onClose} />),
    );
    expect(container.querySelector("textarea")).not.toBeNull();
    act(() =>
      root.render(<TextDocumentReader document={document} initialViewerState={state("preview")} onClose={onClose} />),
    );
    expect(container.querySelector("textarea")).toBeNull();
    expect(container.querySelector(".vt-reader-markdown")).not.toBeNull();
  });
});

describe("recovery drafts", () => {
  it("are written 2 s after the last edit, at once when the page goes, and never over the limit", async () => {
    vi.useFakeTimers();
    const { client } = await import("../client");
    const saved = vi.spyOn(client, "saveWorkspaceRecoveryDraft").mockResolvedValue({} as never);
    show({ document: markdown("old"), workspaceItemId: "i1" });
    act(() => button("Edit").click());
    const area = container.querySelector("textarea")!;
    type(area, "first");
    act(() => vi.advanceTimersByTime(1500));
    type(area, "second");
    act(() => vi.advanceTimersByTime(1999));
    expect(saved).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(saved).toHaveBeenCalledWith({ workspaceItemId: "i1", editSessionId: "s1", content: "second" });
    type(area, "third");
    act(() => {
      window.dispatchEvent(new Event("pagehide"));
    });
    expect(saved).toHaveBeenLastCalledWith({ workspaceItemId: "i1", editSessionId: "s1", content: "third" });
    saved.mockClear();
    type(area, "x".repeat(1_048_577));
    act(() => vi.advanceTimersByTime(2500));
    act(() => {
      window.dispatchEvent(new Event("pagehide"));
    });
    expect(saved).not.toHaveBeenCalled();
    vi.useRealTimers();
  });

  it("the window's close flush writes an unsaved draft at once and waits for it; a clean one writes nothing", async () => {
    const { client } = await import("../client");
    const { writeUnsavedDrafts } = await import("./unsavedDrafts");
    let finish: (value: unknown) => void = () => undefined;
    const saved = vi
      .spyOn(client, "saveWorkspaceRecoveryDraft")
      .mockImplementation(() => new Promise((resolve) => (finish = resolve)) as never);
    show({ document: markdown("old"), workspaceItemId: "i1" });
    await writeUnsavedDrafts();
    expect(saved).not.toHaveBeenCalled();
    act(() => button("Edit").click());
    type(container.querySelector("textarea")!, "typed just now");
    let done = false;
    const flushed = writeUnsavedDrafts().then(() => (done = true));
    expect(saved).toHaveBeenCalledWith({ workspaceItemId: "i1", editSessionId: "s1", content: "typed just now" });
    await Promise.resolve();
    expect(done).toBe(false);
    finish({});
    await flushed;
    expect(done).toBe(true);
    // Once the reader has gone it writes nothing more.
    act(() => root.render(<></>));
    saved.mockClear();
    await writeUnsavedDrafts();
    expect(saved).not.toHaveBeenCalled();
  });
});
