// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { client } from "../client";
import WallDocumentViewer from "./WallDocumentViewer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

const poster = { id: "p1", title: "Guide", revision: 1, documentScrollRatio: 0.25 };
const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

function answers(prepare: () => Promise<unknown>) {
  const prepared = vi.spyOn(client, "prepareWallPosterMedia").mockImplementation(prepare as never);
  const released = vi.spyOn(client, "releaseWallPosterMedia").mockResolvedValue(undefined as never);
  return { prepared, released };
}

describe("the wall document viewer", () => {
  it("holds the poster's media exactly while it is open", async () => {
    const core = answers(async () => ({
      kind: "markdown",
      name: "guide.md",
      mimeType: "text/markdown",
      mediaId: "m1",
      document: {
        name: "guide.md",
        content: "# Welcome\n\nRead <b>me</b>",
        format: "markdown",
        editable: true,
        editSessionId: "e",
      },
    }));
    await act(async () => root.render(<WallDocumentViewer poster={poster} onClose={() => undefined} />));
    await settle();
    await vi.waitFor(() => expect(container.querySelector("h1")?.textContent).toBe("Welcome"), { timeout: 10000 });
    expect(core.prepared).toHaveBeenCalledWith({ posterId: "p1" });
    // Raw HTML stays text, and the wall copy cannot be edited.
    expect(container.querySelector("b")).toBeNull();
    expect([...container.querySelectorAll("button")].some((b) => b.textContent === "Edit")).toBe(false);
    expect(core.released).not.toHaveBeenCalled();
    act(() => root.unmount());
    expect(core.released).toHaveBeenCalledWith({ mediaId: "m1" });
    root = createRoot(container);
  });

  it("releases media that arrives after it closed", async () => {
    let answer!: (media: unknown) => void;
    const core = answers(() => new Promise((resolve) => (answer = resolve)));
    await act(async () => root.render(<WallDocumentViewer poster={poster} onClose={() => undefined} />));
    act(() => root.unmount());
    root = createRoot(container);
    await act(async () => answer({ kind: "pdf", name: "a.pdf", mimeType: "application/pdf", mediaId: "m2" }));
    await settle();
    expect(core.released).toHaveBeenCalledWith({ mediaId: "m2" });
  });

  it("says the source cannot be shown when preparing fails", async () => {
    answers(() => Promise.reject({ code: "unsupported", message: "no", retryable: false }));
    await act(async () => root.render(<WallDocumentViewer poster={poster} onClose={() => undefined} />));
    await settle();
    expect(container.textContent).toContain("posterViewer.thisSourceCannotBeDisplayedSafely");
    expect(container.textContent).toContain("posterViewer.itMayHaveChangedBeUnavailableOrContain");
  });

  it("tells why the desktop could not open the document with its default program", async () => {
    answers(() => new Promise(() => undefined));
    const refusal = { code: "io", message: "The operating system could not launch this shortcut.", retryable: false };
    const launched = vi.spyOn(client, "launchWallPoster").mockRejectedValue(refusal as never);
    await act(async () => root.render(<WallDocumentViewer poster={poster} onClose={() => undefined} />));
    await settle();
    const button = [...container.querySelectorAll("button")].find(
      (candidate) => candidate.textContent === "posterViewer.openWithDefaultProgram",
    );
    await act(async () => button?.click());
    await settle();
    expect(launched).toHaveBeenCalledWith({ id: "p1" });
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(refusal.message);
  });

  it("shows an SVG as an image with zoom steps, and a PDF elsewhere than the source scheme not at all", async () => {
    answers(async () => ({
      kind: "svg",
      name: "map.svg",
      mimeType: "image/svg+xml",
      mediaId: "m3",
      mediaUrl: "vantarel-source://localhost/m3",
    }));
    await act(async () =>
      root.render(<WallDocumentViewer poster={{ ...poster, altText: "A map" }} onClose={() => undefined} />),
    );
    await settle();
    const image = container.querySelector("img")!;
    expect(image.getAttribute("alt")).toBe("A map");
    expect(image.style.width).toBe("100%");
    const zoomIn = [...container.querySelectorAll("button")].find((b) => b.textContent === "posterViewer.zoomSVGIn")!;
    act(() => zoomIn.click());
    expect(image.style.width).toBe("125%");

    act(() => root.unmount());
    root = createRoot(container);
    answers(async () => ({
      kind: "pdf",
      name: "a.pdf",
      mimeType: "application/pdf",
      mediaId: "m4",
      mediaUrl: "https://example.org/a.pdf",
    }));
    await act(async () => root.render(<WallDocumentViewer poster={poster} onClose={() => undefined} />));
    await settle();
    expect(container.textContent).toContain("posterViewer.pdfReadOnly");
    expect(container.querySelector("canvas")).toBeNull();
  });
});
