import { describe, expect, it, vi } from "vitest";

import type { InternetClient, InternetSession } from "./types";
import {
  CANCELLING_NOTICE,
  FILE_SAVED,
  INACTIVE_POSTER,
  InternetViewerController,
  NO_PUBLIC_CONTENT,
} from "./viewerController";
import { key } from "./keyPressForTests";

interface Pending {
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

/** A client whose every call waits until the test answers it. */
function fakeClient() {
  const calls: Record<string, Pending[]> = {};
  const method =
    (name: string) =>
    (args: Record<string, unknown>): Promise<unknown> =>
      new Promise((resolve, reject) => {
        (calls[name] ??= []).push({ args, resolve, reject });
      });
  const names = [
    "loadInternetWorld",
    "cancelInternetWorldLoad",
    "closeInternetWorld",
    "loadInternetWorldChunks",
    "getInternetFolderView",
    "getInternetContent",
    "downloadInternetContent",
    "downloadInternetWebsiteSource",
    "downloadInternetWebsiteWorld",
    "openInternetWebsitePage",
  ];
  const client = Object.fromEntries(names.map((name) => [name, vi.fn(method(name))])) as unknown as InternetClient &
    Record<string, ReturnType<typeof vi.fn>>;
  const pending = (name: string) => calls[name] ?? [];
  const last = (name: string) => {
    const list = pending(name);
    if (list.length === 0) throw new Error(`no ${name} call`);
    return list[list.length - 1]!;
  };
  return { client, pending, last };
}

const flush = async () => {
  for (let i = 0; i < 6; i += 1) await Promise.resolve();
};

function session(id: string, extra: Partial<InternetSession> = {}): InternetSession {
  return {
    sessionId: id,
    sourceUrl: `https://${id}.example/world.json`,
    profile: "web",
    room: {
      id: `room-${id}`,
      name: `Room ${id}`,
      gridWidth: 96,
      gridDepth: 96,
      entryX: 0,
      entryZ: 0,
      entryYaw: 0,
    } as InternetSession["room"],
    boxes: [],
    floorPlan: {
      roomId: `room-${id}`,
      gridWidth: 96,
      gridDepth: 96,
      segments: [],
      floorLines: [],
      lights: [],
      doorLocks: [],
      wallPosters: [],
    } as unknown as InternetSession["floorPlan"],
    sources: [],
    spatialChunks: [],
    loadedChunkIds: [],
    returnPortalId: null,
    ...extra,
  };
}

function setUp() {
  const fake = fakeClient();
  const exit = vi.fn();
  const playCue = vi.fn();
  let ids = 0;
  const controller = new InternetViewerController({
    client: fake.client,
    playCue,
    exit,
    randomId: () => `request-${++ids}`,
    settle: () => Promise.resolve(),
    leaveLook: () => {},
    walkable: () => () => true,
  });
  return { controller, exit, playCue, ...fake };
}

/** A viewer showing one world, loaded at first. */
async function showing(first: InternetSession) {
  const setup = setUp();
  void setup.controller.load(first.sourceUrl, "initial");
  await flush();
  setup.last("loadInternetWorld").resolve(first);
  await flush();
  return setup;
}

describe("loading and cancelling", () => {
  it("shows its load under way from the start, not a blocked world it has not tried", () => {
    const { controller } = setUp();
    expect(controller.getState()).toMatchObject({ session: null, loading: true, error: null });
  });

  it("sends a fresh request id and shows the world with the arrival teleport", async () => {
    const { controller, last, playCue } = await showing(session("a"));
    expect(last("loadInternetWorld").args).toEqual({ requestId: "request-1", url: "https://a.example/world.json" });
    const state = controller.getState();
    expect(state.session?.sessionId).toBe("a");
    expect(state.loading).toBe(false);
    expect(state.teleport).toEqual({ id: 1, pose: { x: 0, z: 0, yaw: 0 } });
    expect(playCue).toHaveBeenCalledWith("doorOpen");
  });

  it.each([
    ["a result (its session is closed)", true],
    ["a failure", false],
  ])("cancelling the first load leaves the viewer when the load ends with %s", async (_, succeeds) => {
    const { controller, last, exit } = setUp();
    void controller.load("https://a.example/world.json");
    await flush();
    void controller.cancel();
    expect(controller.getState().cancelling).toBe(true);
    expect(controller.getState().notice?.text).toBe(CANCELLING_NOTICE);
    expect(last("cancelInternetWorldLoad").args).toEqual({ requestId: "request-1" });
    last("cancelInternetWorldLoad").resolve(null);
    if (succeeds) last("loadInternetWorld").resolve(session("a"));
    else last("loadInternetWorld").reject({ code: "cancelled", message: "The load was cancelled.", retryable: false });
    await flush();
    expect(exit).toHaveBeenCalledWith("room");
    expect(controller.getState().error).toBeNull();
    expect(controller.getState().session).toBeNull();
    if (succeeds) expect(last("closeInternetWorld").args).toEqual({ sessionId: "a" });
  });

  it("cancelling a linked load keeps the shown world", async () => {
    const { controller, last, exit } = await showing(session("a"));
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    void controller.cancel();
    last("loadInternetWorld").reject({ code: "cancelled", message: "The load was cancelled.", retryable: false });
    await flush();
    const state = controller.getState();
    expect(state.session?.sessionId).toBe("a");
    expect(state.loading).toBe(false);
    expect(state.error).toBeNull();
    expect(state.backList).toEqual([]);
    expect(exit).not.toHaveBeenCalled();
  });

  it("a linked load that finishes before the cancel takes effect is shown", async () => {
    const { controller, last } = await showing(session("a"));
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    void controller.cancel();
    last("loadInternetWorld").resolve(session("b"));
    await flush();
    const state = controller.getState();
    expect(state.session?.sessionId).toBe("b");
    expect(state.backList).toEqual(["https://a.example/world.json"]);
    expect(state.cancelling).toBe(false);
  });

  it("a failed cancel call clears the intent and shows the error", async () => {
    const { controller, last, playCue } = setUp();
    void controller.load("https://a.example/world.json");
    await flush();
    void controller.cancel();
    last("cancelInternetWorldLoad").reject({ code: "io", message: "Nope.", retryable: true });
    await flush();
    expect(controller.getState().cancelling).toBe(false);
    expect(controller.getState().error?.message).toBe("Nope.");
    expect(playCue).toHaveBeenCalledWith("error");
    // The load's own result now shows the world, as nothing asked to leave any more.
    last("loadInternetWorld").resolve(session("a"));
    await flush();
    expect(controller.getState().session?.sessionId).toBe("a");
  });

  it("drops the result of an older load and a load failure that is not an error record gets the fallback", async () => {
    const { controller, pending } = await showing(session("a"));
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    void controller.load("https://c.example/world.json", "forward");
    await flush();
    const [, older, newer] = pending("loadInternetWorld");
    older!.resolve(session("b"));
    await flush();
    expect(controller.getState().session?.sessionId).toBe("a");
    newer!.reject(new Error("socket"));
    await flush();
    expect(controller.getState().error).toEqual({
      code: "io",
      message: "Vantarel could not load this public internet world.",
      retryable: true,
    });
    expect(controller.getState().session?.sessionId).toBe("a");
  });

  it("a failed first load leaves the viewer on the blocked screen", async () => {
    const { controller, last, exit } = setUp();
    void controller.load("https://a.example/world.json");
    await flush();
    last("loadInternetWorld").reject({ code: "validation", message: "Blocked.", retryable: false });
    await flush();
    expect(controller.getState()).toMatchObject({ session: null, loading: false, error: { message: "Blocked." } });
    expect(exit).not.toHaveBeenCalled();
  });
});

describe("going back", () => {
  it("with an empty back list closes the session and leaves to the room", async () => {
    const { controller, last, exit } = await showing(session("a"));
    controller.goBack();
    await flush();
    expect(last("closeInternetWorld").args).toEqual({ sessionId: "a" });
    last("closeInternetWorld").resolve(null);
    await flush();
    expect(exit).toHaveBeenCalledWith("room");
  });

  it("Escape with nothing open goes back; a failed close keeps the viewer with the error", async () => {
    const { controller, last, exit } = await showing(session("a"));
    expect(controller.handleKey(key("Escape"))).toBe(true);
    await flush();
    last("closeInternetWorld").reject({ code: "io", message: "Close failed.", retryable: true });
    await flush();
    expect(exit).not.toHaveBeenCalled();
    expect(controller.getState().session?.sessionId).toBe("a");
    expect(controller.getState().error?.message).toBe("Close failed.");
  });

  it("loads the last address of the back list and shortens it", async () => {
    const { controller, last } = await showing(session("a"));
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    last("loadInternetWorld").resolve(session("b"));
    await flush();
    expect(controller.getState().backList).toEqual(["https://a.example/world.json"]);
    controller.goBack();
    await flush();
    expect(last("loadInternetWorld").args.url).toBe("https://a.example/world.json");
    last("loadInternetWorld").resolve(session("a"));
    await flush();
    expect(controller.getState().backList).toEqual([]);
    expect(controller.getState().session?.sessionId).toBe("a");
  });
});

describe("chunk streaming", () => {
  // Four chunks of 32 cells in a row along x; the player starts in the first.
  const chunks = [0, 1, 2, 3].map((i) => ({
    id: `c${i}`,
    minGridX: i * 32,
    maxGridX: i * 32 + 32,
    minGridZ: 0,
    maxGridZ: 96,
  }));
  const world = () => session("a", { spatialChunks: chunks, loadedChunkIds: ["c0", "c1"] });

  it("asks once per change of neighbourhood, never while inside it, never the in-flight list twice", async () => {
    const { controller, pending, last } = await showing(world());
    // Cell 10 and cell 20 (chunk c0): the neighbourhood c0, c1 is loaded.
    controller.poseChanged({ x: -38, z: 0, yaw: 0 });
    controller.poseChanged({ x: -28, z: 0, yaw: 0 });
    expect(pending("loadInternetWorldChunks")).toHaveLength(0);
    // Cell 40 (chunk c1): c0, c1 and c2 are wanted.
    controller.poseChanged({ x: -8, z: 0, yaw: 0 });
    controller.poseChanged({ x: -7, z: 0, yaw: 0 });
    expect(pending("loadInternetWorldChunks")).toHaveLength(1);
    expect(last("loadInternetWorldChunks").args).toEqual({ sessionId: "a", chunkIds: ["c0", "c1", "c2"] });
    last("loadInternetWorldChunks").resolve({
      sessionId: "a",
      chunkIds: ["c0", "c1", "c2"],
      boxes: [{ id: "new-box" }],
      floorPlan: world().floorPlan,
      sources: [],
    });
    await flush();
    expect(controller.getState().session?.loadedChunkIds).toEqual(["c0", "c1", "c2"]);
    expect(controller.getState().session?.boxes.map((b) => b.id)).toEqual(["new-box"]);
    expect(controller.getState().chunkKey).toBeNull();
    controller.poseChanged({ x: -6, z: 0, yaw: 0 });
    expect(pending("loadInternetWorldChunks")).toHaveLength(1);
  });

  it("a teleport into another neighbourhood asks for its chunks, as the room does not report it", async () => {
    const { controller, last } = await showing(world());
    controller.teleport({ x: 40, z: 0, yaw: 0 });
    expect(last("loadInternetWorldChunks").args).toEqual({ sessionId: "a", chunkIds: ["c1", "c2", "c3"] });
  });

  it("drops a chunk result for a session that was replaced", async () => {
    const { controller, last } = await showing(world());
    controller.poseChanged({ x: -8, z: 0, yaw: 0 });
    const chunkCall = last("loadInternetWorldChunks");
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    last("loadInternetWorld").resolve(session("b"));
    await flush();
    chunkCall.resolve({ sessionId: "a", chunkIds: ["c0", "c1", "c2"], boxes: [], floorPlan: {}, sources: [] });
    await flush();
    expect(controller.getState().session?.sessionId).toBe("b");
    expect(controller.getState().session?.loadedChunkIds).toEqual([]);
  });
});

describe("folders, content and posters", () => {
  const page = (n: number, count: number, entries: string[]) => ({
    boxId: "box",
    directoryId: "root",
    parentId: null,
    breadcrumbs: [{ id: "root", name: "Box" }],
    folders: [],
    files: entries.map((id) => ({ id, name: id, sizeBytes: 1, modifiedAt: null })),
    page: n,
    pageCount: count,
    totalEntryCount: entries.length,
    managed: false,
  });
  const withBox = () =>
    session("a", {
      boxes: [{ id: "box", name: "Box" } as InternetSession["boxes"][number]],
      sources: [{ objectId: "box", sourceKind: "directory", rootEntryId: "root" }],
      returnPortalId: "portal",
    });

  it("Shift+Tab from the box of a one-page folder focuses its last entry", async () => {
    const { controller, last } = await showing(withBox());
    controller.openBox("box");
    await flush();
    expect(last("getInternetFolderView").args).toEqual({
      sessionId: "a",
      objectId: "box",
      directoryId: "root",
      page: 0,
    });
    last("getInternetFolderView").resolve(page(0, 1, ["x", "y", "z"]));
    await flush();
    expect(controller.handleKey(key("Tab", { shift: true }))).toBe(true);
    expect(controller.getState().focus).toEqual({ kind: "file", id: "z", name: "z" });
  });

  it("Tab past the last entry of the last of three pages opens the first page with the box focused", async () => {
    const { controller, last, pending } = await showing(withBox());
    controller.openBox("box");
    await flush();
    last("getInternetFolderView").resolve(page(2, 3, ["p", "q"]));
    await flush();
    controller.handleKey(key("Tab"));
    controller.handleKey(key("Tab"));
    expect(controller.getState().focus).toMatchObject({ id: "q" });
    controller.handleKey(key("Tab"));
    await flush();
    expect(pending("getInternetFolderView")).toHaveLength(2);
    expect(last("getInternetFolderView").args.page).toBe(0);
    last("getInternetFolderView").resolve(page(0, 3, ["a", "b"]));
    await flush();
    expect(controller.getState().focus).toEqual({ kind: "box" });
    expect(controller.getState().folder?.view?.page).toBe(0);
  });

  it("drops an older folder page and an older content result", async () => {
    const { controller, pending } = await showing(withBox());
    void controller.openFolder("box", "root", 0);
    void controller.openFolder("box", "root", 1);
    await flush();
    const [first, second] = pending("getInternetFolderView");
    second!.resolve(page(1, 2, ["n"]));
    first!.resolve(page(0, 2, ["o"]));
    await flush();
    expect(controller.getState().folder?.view?.page).toBe(1);
    void controller.openContent("box", "n1");
    void controller.openContent("box", "n2");
    await flush();
    const [oldContent, newContent] = pending("getInternetContent");
    newContent!.resolve({
      entryId: "n2",
      name: "two.txt",
      kind: "text",
      mimeType: "text/plain",
      sizeBytes: 3,
      mediaUrl: null,
      text: "two",
    });
    oldContent!.resolve({
      entryId: "n1",
      name: "one.txt",
      kind: "text",
      mimeType: "text/plain",
      sizeBytes: 3,
      mediaUrl: null,
      text: "one",
    });
    await flush();
    expect(controller.getState().content?.content.entryId).toBe("n2");
  });

  it("a box without included content gives the notice; the return portal goes back", async () => {
    const { controller, exit, last, playCue } = await showing(withBox());
    controller.openBox("elsewhere");
    expect(controller.getState().notice?.text).toBe(NO_PUBLIC_CONTENT);
    expect(playCue).toHaveBeenCalledWith("error");
    controller.openBox("portal");
    await flush();
    last("closeInternetWorld").resolve(null);
    await flush();
    expect(exit).toHaveBeenCalledWith("room");
  });

  it.each(["website", "terminal", "program"])("a %s poster stays inactive", async (kind) => {
    const world = session("a");
    world.floorPlan.wallPosters = [
      { id: "p", kind, title: "P", segmentId: "s", coveredSegmentIds: [], revision: 1 } as never,
    ];
    const { controller, pending } = await showing(world);
    controller.launchPoster("p");
    expect(controller.getState().notice?.text).toBe(INACTIVE_POSTER);
    expect(pending("loadInternetWorld")).toHaveLength(1);
  });

  it("a cancelled save dialog gives neither notice nor error; a saved file names itself", async () => {
    const { controller, last } = await showing(withBox());
    void controller.openContent("box", "f");
    await flush();
    last("getInternetContent").resolve({
      entryId: "f",
      name: "f.bin",
      kind: "download",
      mimeType: "application/octet-stream",
      sizeBytes: 9,
      mediaUrl: null,
      text: null,
    });
    await flush();
    void controller.download();
    expect(controller.getState().saving).toBe(true);
    expect(last("downloadInternetContent").args).toEqual({ sessionId: "a", objectId: "box", entryId: "f" });
    last("downloadInternetContent").resolve(null);
    await flush();
    expect(controller.getState()).toMatchObject({ saving: false, notice: null, error: null });
    void controller.download();
    last("downloadInternetContent").resolve("f.bin");
    await flush();
    expect(controller.getState().notice).toEqual({ text: FILE_SAVED, values: { fileName: "f.bin" } });
  });
});

describe("posters and panel keys", () => {
  const withPosters = () => {
    const world = session("a");
    world.floorPlan.wallPosters = [
      { id: "art", kind: "display", title: "Art", segmentId: "s", coveredSegmentIds: [], revision: 1 },
      {
        id: "next",
        kind: "internet_world",
        internetTargetUrl: "https://next.example/world.json",
        title: "Next",
        segmentId: "s",
        coveredSegmentIds: [],
        revision: 1,
      },
    ] as never;
    return world;
  };

  it("a display poster opens the poster viewer; an internet poster loads its world forward", async () => {
    const { controller, last } = await showing(withPosters());
    controller.launchPoster("art");
    expect(controller.getState().poster?.id).toBe("art");
    expect(controller.handleKey(key("Escape"))).toBe(true);
    expect(controller.getState().poster).toBeNull();
    controller.launchPoster("next");
    await flush();
    expect(last("loadInternetWorld").args.url).toBe("https://next.example/world.json");
    last("loadInternetWorld").resolve(session("b"));
    await flush();
    expect(controller.getState().backList).toEqual(["https://a.example/world.json"]);
  });

  it("with content open only F3 acts; the open panel's key closes it; Q leaves to the world selector", async () => {
    const { controller, last, exit } = await showing(withPosters());
    controller.launchPoster("art");
    expect(controller.handleKey(key("KeyM"))).toBe(false);
    expect(controller.handleKey(key("F3", { inTextField: true }))).toBe(true);
    expect(controller.getState().panel).toBe("quickSearch");
    expect(controller.handleKey(key("KeyM", { inTextField: true }))).toBe(false);
    controller.handleKey(key("KeyM"));
    expect(controller.getState().panel).toBe("map");
    const looks = controller.getState().lookRequest;
    controller.handleKey(key("KeyM"));
    expect(controller.getState().panel).toBeNull();
    expect(controller.getState().lookRequest).toBe(looks + 1);
    controller.closePoster();
    controller.handleKey(key("KeyQ"));
    await flush();
    last("closeInternetWorld").resolve(null);
    await flush();
    expect(exit).toHaveBeenCalledWith("worldSelector");
  });
});

describe("unmounting", () => {
  it("a remount by the next microtask keeps the session; a real unmount cancels and closes", async () => {
    const { controller, last, pending } = await showing(session("a"));
    controller.attach();
    controller.detach();
    controller.attach();
    await flush();
    expect(pending("closeInternetWorld")).toHaveLength(0);
    void controller.load("https://b.example/world.json", "forward");
    await flush();
    controller.detach();
    await flush();
    expect(last("cancelInternetWorldLoad").args).toEqual({ requestId: "request-2" });
    expect(last("closeInternetWorld").args).toEqual({ sessionId: "a" });
    // The load that was running closes its own session when it lands after all.
    last("loadInternetWorld").resolve(session("b"));
    await flush();
    expect(last("closeInternetWorld").args).toEqual({ sessionId: "b" });
  });
});
