// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setBridge } from "../client";
import { fakeBridge, type FakeBridge } from "../client/testBridge";
import { wallVideoManager, type WallVideoElement } from "../room/WallVideoManager";
import { createInterfaceStore } from "../store/interfaceStore";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto } from "../store/records";
import { box, fakeServices, world } from "../testStore";
import { useOpenItems } from "./useOpenItems";
import { root, setUpTestRoot, remountTestRoot } from "../testRoot";

// The openings' code cannot be fetched the first time it is asked for, as after a lost connection.
const openingLoad = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("./openingActions", async (original) => {
  openingLoad.attempts += 1;
  if (openingLoad.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

let bridge: FakeBridge;
beforeEach(() => {
  bridge = fakeBridge();
  bridge.answer("load_workspace_session", { ok: { worldId: "w1", activeItemId: null, items: [], revision: 0 } });
  bridge.answer("load_workspace_recovery_drafts", { ok: [] });
  setBridge(bridge);
});
afterEach(() => {
  setBridge(undefined);
});
setUpTestRoot();

const item = (over: Record<string, unknown>) => ({
  id: "item-1",
  worldId: "w1",
  sourceRef: null,
  presentationMode: "spatial",
  lifecycleStatus: "open",
  pinned: false,
  lastUsedAt: 1,
  revision: 1,
  transform: null,
  ...over,
});

const folderPage = {
  boxId: "b1",
  directoryId: "root",
  parentId: null,
  page: 0,
  pageCount: 1,
  managed: false,
  breadcrumbs: [{ id: "root", name: "Documents" }],
  folders: [],
  files: [],
};

// A folder box's item as the core creates it, and the core's answer to a folder read it voided (another
// read overtook it) or whose folder is gone.
const openedFolder = item({
  itemKind: "expanded_folder",
  objectId: "b1",
  title: "Documents",
  viewerState: { kind: "expanded_folder", page: 0, directoryRef: null, layoutJson: null },
});
const entryMissing = {
  code: "not_found",
  message: "This item no longer exists. Refresh the folder view.",
  retryable: true,
};

// A 20 × 20 world with a cabinet along x 8..11 on row z = 8; the player stands at the world's centre,
// in cell (10, 10).
function setup(
  boxes: BoxDto[],
  posters: Record<string, unknown>[] = [],
  commandAnswers: Parameters<typeof fakeServices>[1] = {},
) {
  const fake = fakeServices({}, commandAnswers);
  const store: InterfaceStore = createInterfaceStore(fake.services);
  const room = world("w1", "Here", { gridWidth: 20, gridDepth: 20, playerX: 0, playerZ: 0, playerYaw: 0 });
  store.setState({
    loading: false,
    room,
    rooms: [room],
    boxes,
    floorPlan: {
      roomId: "w1",
      gridWidth: 20,
      gridDepth: 20,
      segments: [],
      floorLines: [],
      lights: [],
      doorLocks: [],
      cabinets: [{ id: "c1", roomId: "w1", kind: "cabinet", gridX: 8, gridZ: 8, rotationQuarterTurns: 0, revision: 1 }],
      wallPosters: posters,
    } as never,
  });
  const log = { notices: [] as string[], cues: [] as string[], opened: 0, looks: 0 };
  const view = { current: null as ReturnType<typeof useOpenItems> | null };
  function Probe() {
    view.current = useOpenItems({
      store,
      worldId: "w1",
      notify: (text) => log.notices.push(text),
      playCue: (cue) => log.cues.push(cue),
      beforeBoxOpens: () => (log.opened += 1),
      player: () => ({ x: 0, z: 0 }),
      resumeLook: () => (log.looks += 1),
    });
    return null;
  }
  act(() => root.render(<Probe />));
  return {
    store,
    log,
    fake,
    view: () => view.current!,
    calls: (command: string) => bridge.calls.filter((c) => c.command === command),
  };
}

const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

describe("an opening before its code has loaded", () => {
  it("says so when the code could not be loaded, and the next opening loads it again and runs", async () => {
    const website = { id: "p1", segmentId: "s1", coveredSegmentIds: [], side: "positive", title: "Site" };
    const { view, log, calls } = setup([], [{ ...website, kind: "website", websiteUrl: "https://example.org/" }]);
    await settle();
    await act(() => view().launchPoster("p1"));
    expect(log.notices).toEqual(["Vantarel could not open this item."]);
    expect(log.cues).toEqual(["error"]);
    expect(calls("launch_wall_poster")).toHaveLength(0);

    await act(() => view().launchPoster("p1"));
    expect(openingLoad.attempts).toBe(2);
    expect(calls("launch_wall_poster").map((c) => c.args)).toEqual([{ id: "p1" }]);
  });
});

describe("opening a folder box", () => {
  it("takes a box out of its cabinet to the free place nearest the player first, then opens it", async () => {
    const shelved = box({ id: "b1", gridX: 9, gridY: 0, gridZ: 8, newItemCount: 2 } as Partial<BoxDto>);
    // Two cells behind the cabinet, in line with the box, is nearest the player; a box stands there.
    const blocker = box({ id: "b2", name: "Other", gridX: 9, gridZ: 11 });
    const moves: unknown[] = [];
    const { view, log, calls, fake } = setup([shelved, blocker], [], {
      move_box: async (args) => {
        moves.push(args);
        return { ...shelved, ...args, revision: 2 };
      },
      acknowledge_managed_new_items: async () => ({ ...shelved, gridZ: 5, revision: 3, newItemCount: 0 }),
    });
    bridge.answer("create_workspace_item", {
      ok: item({
        itemKind: "expanded_folder",
        objectId: "b1",
        title: "Documents",
        viewerState: { kind: "expanded_folder", page: 0, directoryRef: null, layoutJson: null },
      }),
    });
    bridge.answer("get_folder_view", { ok: folderPage });
    await settle();
    await act(() => view().openBox(shelved));
    await settle();
    // Two cells away first, nearest the player's cell (10, 10) first: behind (9, 11) is taken, so right
    // (14, 8) wins over front (9, 5) and left (5, 8).
    expect(moves).toEqual([{ id: "b1", gridX: 14, gridY: 0, gridZ: 8, rotationQuarterTurns: 0, revision: 1 }]);
    expect(calls("create_workspace_item")).toHaveLength(1);
    expect(calls("get_folder_view")[0]!.args).toMatchObject({ boxId: "b1", page: 0 });
    expect(log.opened).toBe(1);
    expect(log.cues).toContain("boxOpen");
    expect(fake.calls.some((call) => call.command === "acknowledge_managed_new_items")).toBe(true);
  });

  it("stays open when the core begins its folder reads in another order than they were sent", async () => {
    // The core voids a folder read that a later-begun one overtook; under load it may begin reads in any
    // order. Here every read waiting at once begins in reverse, so only the first one sent can succeed.
    let waiting: { resolve(value: unknown): void; reject(error: unknown): void }[] = [];
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, args) => {
      if (command !== "get_folder_view") return invoke(command, args);
      bridge.calls.push({ command, args });
      if (waiting.length === 0)
        setTimeout(() => {
          const [first, ...later] = waiting;
          waiting = [];
          first!.resolve(folderPage);
          for (const read of later) read.reject(entryMissing);
        }, 0);
      return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    };
    const closed = box({ id: "b1", gridX: 3, gridZ: 3 });
    const { view, log } = setup([closed]);
    bridge.answer("create_workspace_item", { ok: openedFolder });
    await settle();
    await act(() => view().openBox(closed));
    await settle();
    expect(log.notices).toEqual([]);
    expect(view().state.items.get("item-1")?.lifecycleStatus).toBe("open");
    expect(view().opened.folderView).toEqual(folderPage);
    expect(log.cues).toContain("boxOpen");
    // The opening read the page once: nothing raced it.
    expect(bridge.calls.filter((c) => c.command === "get_folder_view")).toHaveLength(1);
  });

  it.each([
    { case: "a read another caller overtook once is asked again", voided: 1, open: true },
    { case: "a folder that stays gone marks the box unavailable after the last ask", voided: 9, open: false },
  ])("$case", async ({ voided, open }) => {
    bridge.answer("get_folder_view", ...Array.from({ length: voided }, () => ({ err: entryMissing })), {
      ok: folderPage,
    });
    const closed = box({ id: "b1", gridX: 3, gridZ: 3 });
    const { view, log, calls } = setup([closed]);
    bridge.answer("create_workspace_item", { ok: openedFolder });
    await settle();
    await act(() => view().openBox(closed));
    await settle();
    expect(view().state.items.get("item-1")?.lifecycleStatus).toBe(open ? "open" : "unavailable");
    expect(view().opened.folderView).toEqual(open ? folderPage : null);
    expect(log.notices).toEqual(open ? [] : [entryMissing.message]);
    expect(calls("get_folder_view")).toHaveLength(open ? 2 : 3);
    const saved = calls("update_workspace_item").map((c) => (c.args as { input: { lifecycleStatus: string } }).input);
    expect(saved.some((input) => input.lifecycleStatus === "unavailable")).toBe(!open);
  });

  it("stays closed with the notice when no floor beside the cabinet is free, and when a box stands on it", async () => {
    const shelved = box({ id: "b1", gridX: 9, gridY: 0, gridZ: 8 });
    // Every place beside the cabinet in line with the box, one or two cells away, is taken.
    const fill = [
      [5, 8],
      [6, 8],
      [9, 5],
      [9, 6],
      [9, 10],
      [9, 11],
      [13, 8],
      [14, 8],
    ].map(([x, z], i) => box({ id: `f${i}`, name: `F${i}`, gridX: x, gridZ: z }));
    const crowded = setup([shelved, ...fill]);
    await settle();
    await act(() => crowded.view().openBox(shelved));
    expect(crowded.log.notices).toContain(
      "There is no clear floor space outside this storage container to open the box.",
    );
    expect(crowded.log.cues).toEqual(["collision"]);
    expect(crowded.calls("create_workspace_item")).toHaveLength(0);
    remountTestRoot();

    const under = box({ id: "b1", gridX: 2, gridZ: 2 });
    const stacked = setup([under, box({ id: "top", name: "Top", gridX: 2, gridY: 1, gridZ: 2 })]);
    await settle();
    await act(() => stacked.view().openBox(under));
    expect(stacked.log.notices).toEqual(["This box cannot be opened while another box is stacked on top."]);
    expect(stacked.log.cues).toEqual(["collision"]);
    expect(stacked.log.opened).toBe(0);
    expect(stacked.calls("create_workspace_item")).toHaveLength(0);
  });
});

describe("launching a poster", () => {
  const poster = (over: Record<string, unknown>) => ({
    id: "p1",
    segmentId: "s1",
    coveredSegmentIds: [],
    side: "positive",
    title: "Poster",
    heightMeters: 2.2,
    verticalCenterMeters: 2.7,
    revision: 1,
    ...over,
  });

  it.each([
    ["a source poster showing a picture", { kind: "source", sourceMediaKind: "image" }],
    ["a source poster without media", { kind: "source", sourceMediaKind: "none" }],
    ["a plain website poster", { kind: "website", websiteUrl: "https://example.org/" }],
  ])("%s goes to the core's launch", async (_name, over) => {
    const { view, calls } = setup([], [poster(over)]);
    await settle();
    await act(() => view().launchPoster("p1"));
    expect(calls("launch_wall_poster").map((c) => c.args)).toEqual([{ id: "p1" }]);
    expect(calls("create_workspace_item")).toHaveLength(0);
  });

  it("an internet-world poster with only a world link says so and launches nothing", async () => {
    const { view, log, calls } = setup([], [poster({ kind: "internet_world", worldUri: "urn:uuid:1" })]);
    await settle();
    await act(() => view().launchPoster("p1"));
    expect(log.notices).toEqual([
      "This world link is preserved, but its world is not available locally and no online HTTPS location is known yet.",
    ]);
    expect(calls("launch_wall_poster")).toHaveLength(0);
  });
});

describe("videos beyond the render budget", () => {
  it("a fourth local video stays paused while the three used last may play", async () => {
    const elements = ["v1", "v2", "v3", "v4"].map((posterId) => {
      const element = {
        paused: false,
        muted: true,
        volume: 0,
        currentTime: 0,
        play: vi.fn(async () => undefined),
        pause: vi.fn(function (this: { paused: boolean }) {
          this.paused = true;
        }),
      } as unknown as WallVideoElement;
      wallVideoManager.register(posterId, element, null);
      return element;
    });
    const videos = [1, 2, 3, 4].map((n) =>
      item({
        id: `item-${n}`,
        itemKind: "local_video",
        objectId: `v${n}`,
        title: `Clip ${n}`,
        lastUsedAt: 10 - n,
        viewerState: { kind: "local_video", positionSeconds: 0, volume: 1, muted: true, paused: true },
      }),
    );
    bridge.answer("load_workspace_session", { ok: { worldId: "w1", activeItemId: null, items: videos, revision: 1 } });
    // The restored items put their videos back paused; the user has started all four since.
    const { view } = setup([]);
    await settle();
    expect([...view().state.pausedVideoItemIds]).toEqual(["item-4"]);
    for (const element of elements) {
      (element as { paused: boolean }).paused = false;
      vi.mocked(element.pause).mockClear();
    }
    // Focusing the fourth lets it play and pauses the least recently used of the others instead.
    act(() => view().controller.focusItem("item-4"));
    expect([...view().state.pausedVideoItemIds]).toEqual(["item-3"]);
    expect(elements.map((element) => vi.mocked(element.pause).mock.calls.length)).toEqual([0, 0, 1, 0]);
    for (const [n, element] of elements.entries()) wallVideoManager.unregister(`v${n + 1}`, element);
  });
});

describe("closing an item", () => {
  it("pauses a local video's wall video first and takes the look back once closed", async () => {
    const element = {
      paused: false,
      muted: true,
      volume: 0,
      currentTime: 3,
      play: vi.fn(async () => undefined),
      pause: vi.fn(function (this: { paused: boolean }) {
        this.paused = true;
      }),
    } as unknown as WallVideoElement;
    wallVideoManager.register("p1", element, null);
    const video = item({
      itemKind: "local_video",
      objectId: "p1",
      title: "Clip",
      viewerState: { kind: "local_video", positionSeconds: 3, volume: 1, muted: true, paused: false },
    });
    bridge.answer("load_workspace_session", {
      ok: { worldId: "w1", activeItemId: "item-1", items: [video], revision: 1 },
    });
    const { view, log, calls } = setup([]);
    await settle();
    // The restored item put its video back paused; the user has started it again since.
    (element as { paused: boolean }).paused = false;
    vi.mocked(element.pause).mockClear();
    const shown = view().state.items.get("item-1")!;
    await act(() => view().closeItem(shown));
    expect(element.pause).toHaveBeenCalled();
    expect(calls("close_workspace_item").map((c) => c.args)).toEqual([{ itemId: "item-1", expectedRevision: 1 }]);
    expect(log.looks).toBe(1);
    wallVideoManager.unregister("p1", element);
  });

  it("closed from Open items, gives the look back once the list is left, not over the list", async () => {
    const text = item({
      itemKind: "text",
      objectId: "b1",
      title: "Notes.md",
      contentType: "text/markdown",
      viewerState: {
        kind: "text",
        viewMode: "preview",
        scrollRatio: 0,
        zoomPercent: 100,
        selectionStart: null,
        selectionEnd: null,
        dirty: false,
      },
    });
    bridge.answer("load_workspace_session", {
      ok: { worldId: "w1", activeItemId: "item-1", items: [text], revision: 1 },
    });
    const { view, log, calls } = setup([]);
    await settle();
    act(() => view().controller.openSwitcher());
    await act(() => view().closeItem(view().state.items.get("item-1")!));
    expect(calls("close_workspace_item")).toHaveLength(1);
    expect(log.looks).toBe(0);
    act(() => view().controller.closeSwitcher());
    expect(log.looks).toBe(1);
    // Leaving the list again, with nothing closed from it, leaves the pointer as it is.
    act(() => view().controller.openSwitcher());
    act(() => view().controller.closeSwitcher());
    expect(log.looks).toBe(1);
  });

  it("Enter closes an opened box whose first page the core has not answered yet", async () => {
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, args) => (command === "get_folder_view" ? new Promise(() => {}) : invoke(command, args));
    bridge.answer("create_workspace_item", { ok: openedFolder });
    const closed = box({ id: "b1", gridX: 3, gridZ: 3 });
    const { view, log, calls } = setup([closed]);
    await settle();
    act(() => void view().openBox(closed));
    await settle();
    expect(view().opened.unpacked).toMatchObject({ loading: true, entries: [] });
    const enter = (code: string) => view().opened.handleKey(new KeyboardEvent("keydown", { code }));
    // Keys that need the page wait for it; Enter on the box does not.
    expect(enter("Tab")).toBe(false);
    bridge.answer("load_workspace_session", {
      ok: { worldId: "w1", activeItemId: "item-1", items: [openedFolder], revision: 1 },
    });
    let taken = false;
    await act(async () => void (taken = enter("Enter")));
    await settle();
    expect(taken).toBe(true);
    expect(calls("close_workspace_item").map((c) => c.args)).toEqual([{ itemId: "item-1", expectedRevision: 1 }]);
    expect(log.cues).toContain("boxClose");
    expect(view().opened.unpacked).toBeNull();
  });

  it("the opened box's item closes the box: its pages are voided and its cue plays", async () => {
    const folder = item({
      itemKind: "expanded_folder",
      objectId: "b1",
      title: "Documents",
      viewerState: { kind: "expanded_folder", page: 0, directoryRef: null, layoutJson: null },
    });
    bridge.answer("load_workspace_session", {
      ok: { worldId: "w1", activeItemId: "item-1", items: [folder], revision: 1 },
    });
    bridge.answer("get_folder_view", { ok: folderPage });
    const { view, log, calls } = setup([box({ id: "b1" })]);
    await settle();
    expect(view().opened.unpacked).not.toBeNull();
    await act(() => view().closeItem(view().state.items.get("item-1")!));
    expect(calls("close_workspace_item").map((c) => c.args)).toEqual([{ itemId: "item-1", expectedRevision: 1 }]);
    expect(log.cues).toContain("boxClose");
    expect(view().opened.unpacked).toBeNull();
  });
});
