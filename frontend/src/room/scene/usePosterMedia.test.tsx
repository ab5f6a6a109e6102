// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";

import type { PosterMedia } from "../posterTexture";
import { usePosterMedia, type MediaPoster, type PosterMediaPort } from "./usePosterMedia";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A core whose answers the test releases by hand, counting what stays registered.
function fakeCore() {
  const pending: Array<() => void> = [];
  const registered = new Set<string>();
  let next = 0;
  const port: PosterMediaPort = {
    prepare: () =>
      new Promise<PosterMedia>((resolve) =>
        pending.push(() => {
          const mediaId = `m${(next += 1)}`;
          registered.add(mediaId);
          resolve({ kind: "markdown", mediaId, document: { content: "# Hi" } });
        }),
      ),
    release: async (mediaId) => registered.delete(mediaId),
  };
  const answerAll = async () => {
    while (pending.length > 0) await act(async () => pending.shift()!());
  };
  return { port, registered, answerAll, pending };
}

const source = (more: Partial<MediaPoster> = {}): MediaPoster => ({
  id: "p1",
  kind: "source",
  revision: 1,
  sourceMediaKind: "markdown",
  sourceBox: { status: "available" },
  ...more,
});

function mount() {
  const element = document.createElement("div");
  const root = createRoot(element);
  const shown: Array<PosterMedia | null> = [];
  function Drawn({ poster, enabled, port }: { poster: MediaPoster; enabled: boolean; port: PosterMediaPort }) {
    shown.push(usePosterMedia(poster, enabled, port));
    return null;
  }
  const render = (poster: MediaPoster | null, port: PosterMediaPort, enabled = true) =>
    act(async () => root.render(poster ? <Drawn poster={poster} enabled={enabled} port={port} /> : null));
  return { render, shown };
}

describe("prepared media of a drawn poster", () => {
  it("registers while drawn and releases when the poster is culled", async () => {
    const core = fakeCore();
    const view = mount();
    await view.render(source(), core.port);
    await core.answerAll();
    expect(view.shown.at(-1)?.mediaId).toBe("m1");
    expect([...core.registered]).toEqual(["m1"]);
    await view.render(null, core.port);
    expect(core.registered.size).toBe(0);
  });

  it("releases an answer that comes after the poster went", async () => {
    const core = fakeCore();
    const view = mount();
    await view.render(source(), core.port);
    await view.render(null, core.port);
    await core.answerAll();
    expect(core.registered.size).toBe(0);
  });

  it("registers again for a new revision and releases the old one", async () => {
    const core = fakeCore();
    const view = mount();
    await view.render(source(), core.port);
    await core.answerAll();
    await view.render(source({ revision: 2 }), core.port);
    expect(view.shown.at(-1)).toBeNull();
    await core.answerAll();
    expect([...core.registered]).toEqual(["m2"]);
  });

  it.each([
    ["a read-only world", source(), false],
    ["a poster without media", source({ sourceMediaKind: "none" }), true],
    ["a missing source box", source({ sourceBox: { status: "missing" } }), true],
    ["a display poster", source({ kind: "display" }), true],
  ])("asks nothing for %s", async (_, poster, enabled) => {
    const core = fakeCore();
    const view = mount();
    await view.render(poster, core.port, enabled);
    expect(core.pending).toHaveLength(0);
    expect(view.shown.at(-1)).toBeNull();
  });

  it("leaves the poster without media when preparing fails", async () => {
    const port: PosterMediaPort = { prepare: () => Promise.reject(new Error("gone")), release: async () => undefined };
    const view = mount();
    await view.render(source(), port);
    expect(view.shown.at(-1)).toBeNull();
  });
});
