// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setBridge } from "../client";
import { fakeBridge, type FakeBridge } from "../client/testBridge";
import { createInterfaceStore } from "../store/interfaceStore";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import { fakeServices, world } from "../testStore";
import type { WorkspaceSessionController } from "../workspace/WorkspaceSessionController";
import { useProgramPortal } from "./useProgramPortal";
import { root, setUpTestRoot } from "../testRoot";

const CAPTURE_MISSING =
  "The window system did not provide a usable program image. Vantarel is showing a paused placeholder instead.";
const PLACEHOLDER = "data:image/png;base64,cGF1c2Vk";
const PICTURE = "data:image/png;base64,d2luZG93";

// The portal's code cannot be fetched the first time it is asked for, as after a lost connection.
const portalLoad = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("./portal/portalSession", async (original) => {
  portalLoad.attempts += 1;
  if (portalLoad.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

let bridge: FakeBridge;
// Redocks answer only when the test lets them.
let redocks: { args: unknown; finish(): void }[];
beforeEach(() => {
  vi.useFakeTimers();
  window.innerWidth = 1024;
  window.innerHeight = 768;
  const base = fakeBridge();
  redocks = [];
  bridge = {
    ...base,
    invoke: (command: string, args?: object) =>
      command === "native_app_portal_redock"
        ? new Promise((resolve) => redocks.push({ args, finish: () => resolve(null) }))
        : base.invoke(command, args),
  } as FakeBridge;
  setBridge(bridge);
});
afterEach(() => {
  setBridge(undefined);
  vi.useRealTimers();
});
setUpTestRoot();

// A 20 × 20 world with one wall across x = 10 on the line z = 10 and a program poster on its south face.
function setup(poster: Record<string, unknown> = {}) {
  const store: InterfaceStore = createInterfaceStore(fakeServices().services);
  const room = world("w1", "Here", { gridWidth: 20, gridDepth: 20, playerX: -3, playerZ: 6, playerYaw: 1 });
  store.setState({
    loading: false,
    room,
    rooms: [room],
    boxes: [],
    floorPlan: {
      roomId: "w1",
      gridWidth: 20,
      gridDepth: 20,
      segments: [
        {
          id: "s1",
          gridX: 10,
          gridZ: 10,
          orientation: "horizontal",
          kind: "wall",
          span: 1,
          color: "#FFFFFF",
          negativeColor: "#FFFFFF",
          positiveColor: "#FFFFFF",
          revision: 1,
        },
      ],
      floorLines: [],
      lights: [],
      doorLocks: [],
      wallPosters: [
        {
          id: "p1",
          segmentId: "s1",
          coveredSegmentIds: ["s1"],
          side: "positive",
          kind: "program",
          title: "Editor",
          heightMeters: 2.2,
          verticalCenterMeters: 2.7,
          programLinked: true,
          revision: 1,
          ...poster,
        } as never,
      ],
    },
  });
  const log = {
    moves: [] as PlayerPose[],
    notices: [] as string[],
    cues: [] as string[],
    recording: [] as string[],
    looks: 0,
    saved: [] as unknown[],
  };
  const controller = {
    openItem: vi.fn(async () => ({ id: "item-1", viewerState: { kind: "native_app", needsResume: true } })),
    updateViewerState: vi.fn((id: string, state: unknown, now: boolean) => log.saved.push({ id, state, now })),
  } as unknown as WorkspaceSessionController;
  const view = { current: null as ReturnType<typeof useProgramPortal> | null };
  function Probe() {
    view.current = useProgramPortal({
      store,
      controller,
      playCue: (cue) => log.cues.push(cue),
      notify: (text) => log.notices.push(text),
      move: (pose) => log.moves.push(pose),
      currentPose: () => ({ x: -3, z: 6, yaw: 1 }),
      resumeLook: () => (log.looks += 1),
      pauseRecording: () => log.recording.push("paused"),
      resumeRecording: () => log.recording.push("resumed"),
      placeholder: (title) => (title === "Editor" ? PLACEHOLDER : null),
    });
    return null;
  }
  act(() => root.render(<Probe />));
  return {
    log,
    view: () => view.current!,
    calls: (command: string) => bridge.calls.filter((c) => c.command === command),
  };
}

const settle = () => act(async () => vi.advanceTimersByTimeAsync(20));
const press = (code: string) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { code })));
// 1024 × 768 with the bar's bottom at 0: 614 × 345, centred.
const BOUNDS = { x: 205, y: 212, width: 614, height: 345 };

describe("the program portal", () => {
  it("says so when its code could not be loaded, moves nobody, and the next launch loads it again", async () => {
    const { log, view, calls } = setup();
    bridge.answer("native_app_portal_open", { ok: "session-1" });
    await act(() => view().launch("p1"));
    expect(log.notices).toEqual(["Vantarel could not complete the local operation."]);
    expect(log.cues).toEqual(["error"]);
    expect(log.moves).toEqual([]);
    expect(view().portal).toBeNull();

    await act(() => view().launch("p1"));
    await settle();
    expect(portalLoad.attempts).toBe(2);
    expect(log.moves).toHaveLength(1);
    expect(calls("native_app_portal_open")).toHaveLength(1);
    expect(view().portal).toMatchObject({ sessionId: "session-1", ready: true });
  });

  it("docks below the bar, redocks one call at a time, W parks the session and launching again resumes it", async () => {
    const { log, view, calls } = setup();
    bridge.answer("native_app_portal_open", { ok: "session-1" });
    bridge.answer("native_app_portal_return_to_world", { ok: { previewDataUrl: null } });

    await act(() => view().launch("p1"));
    // Five metres out from the poster's face (0.088 m before the wall), looking at it; the pose is not
    // saved meanwhile.
    expect(log.moves).toHaveLength(1);
    expect(log.moves[0]!.x).toBeCloseTo(0.5);
    expect(log.moves[0]!.z).toBeCloseTo(5.088);
    expect(log.moves[0]!.yaw).toBeCloseTo(0);
    expect(log.recording).toEqual(["paused"]);
    expect(log.saved).toEqual([{ id: "item-1", state: { kind: "native_app", needsResume: false }, now: true }]);
    expect(view().portal).toMatchObject({ posterId: "p1", title: "Editor", ready: false });

    await settle();
    expect(calls("native_app_portal_open").map((c) => c.args)).toEqual([{ posterId: "p1", bounds: BOUNDS }]);
    expect(view().portal).toMatchObject({ sessionId: "session-1", ready: true });
    expect(redocks.map((r) => r.args)).toEqual([{ sessionId: "session-1", bounds: BOUNDS }]);

    // A redock still on its way holds the next ones back; once it answers, the next tick sends again.
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(redocks).toHaveLength(1);
    await act(async () => redocks[0]!.finish());
    await act(async () => vi.advanceTimersByTimeAsync(350));
    expect(redocks).toHaveLength(2);
    await act(async () => redocks[1]!.finish());

    // W hands the program back where the player stands; no picture came, so the poster shows paused.
    press("KeyW");
    await settle();
    expect(calls("native_app_portal_return_to_world").map((c) => c.args)).toEqual([{ sessionId: "session-1" }]);
    expect(view().portal).toBeNull();
    expect(log.moves).toHaveLength(1);
    expect(log.recording).toEqual(["paused", "resumed"]);
    expect(log.notices).toEqual([CAPTURE_MISSING]);
    expect(view().previews.get("p1")).toBe(PLACEHOLDER);
    expect(calls("native_app_portal_abandon")).toEqual([]);

    // The same poster again: its parked session resumes; nothing new is started.
    await act(() => view().launch("p1"));
    await settle();
    expect(calls("native_app_portal_resume").map((c) => c.args)).toEqual([{ sessionId: "session-1", bounds: BOUNDS }]);
    expect(calls("native_app_portal_open")).toHaveLength(1);
    expect(view().portal).toMatchObject({ sessionId: "session-1", ready: true });
  });

  it("back to world restores the pose and keeps the window's picture; detach and close park nothing", async () => {
    const { log, view, calls } = setup();
    bridge.answer("native_app_portal_open", { ok: "session-1" }, { ok: "session-2" });
    bridge.answer("native_app_portal_return_to_world", { ok: { previewDataUrl: PICTURE } });
    await act(() => view().launch("p1"));
    await settle();
    await act(async () => redocks[0]!.finish());
    await act(() => view().backToWorld());
    expect(log.moves.at(-1)).toEqual({ x: -3, z: 6, yaw: 1 });
    expect(log.looks).toBe(1);
    expect(log.notices).toEqual([]);
    expect(view().previews.get("p1")).toBe(PICTURE);

    // Detach lets the parked session go with it: the next launch opens afresh.
    await act(() => view().launch("p1"));
    await settle();
    await act(async () => redocks.at(-1)!.finish());
    await act(() => view().detach());
    expect(calls("native_app_portal_detach").map((c) => c.args)).toEqual([{ sessionId: "session-1" }]);
    expect(log.looks).toBe(1);
    await act(() => view().launch("p1"));
    await settle();
    expect(calls("native_app_portal_open")).toHaveLength(2);
  });

  it.each([
    [
      "a window too small below the bar",
      { innerHeight: 200 },
      "The Native App Portal does not have a usable docking area.",
    ],
    [
      "a program the core cannot control",
      { open: { err: { code: "permission_denied", message: "Vantarel could not control this window." } } },
      "Vantarel could not control this window.",
    ],
  ])("%s ends the portal: the message, the error cue, the pose before", async (_name, fault, message) => {
    const { log, view, calls } = setup();
    if ("innerHeight" in fault) window.innerHeight = fault.innerHeight!;
    if ("open" in fault) bridge.answer("native_app_portal_open", fault.open!);
    await act(() => view().launch("p1"));
    await settle();
    expect(view().portal).toBeNull();
    expect(log.notices).toEqual([message]);
    expect(log.cues).toEqual(["error"]);
    expect(log.moves.at(-1)).toEqual({ x: -3, z: 6, yaw: 1 });
    expect(log.recording).toEqual(["paused", "resumed"]);
    expect(calls("native_app_portal_open")).toHaveLength("open" in fault ? 1 : 0);
  });

  it("a failing redock abandons the session and returns the player", async () => {
    const { log, view, calls } = setup();
    bridge.answer("native_app_portal_open", { ok: "session-1" });
    await act(() => view().launch("p1"));
    await settle();
    bridge.invoke = async (command, args) => {
      bridge.calls.push({ command, args });
      if (command === "native_app_portal_redock")
        throw { code: "not_found", message: "This temporary Native App Portal session has ended." };
      return null;
    };
    await act(async () => redocks[0]!.finish());
    await act(async () => vi.advanceTimersByTimeAsync(350));
    expect(calls("native_app_portal_abandon").map((c) => c.args)).toEqual([{ sessionId: "session-1" }]);
    expect(log.notices).toEqual(["This temporary Native App Portal session has ended."]);
    expect(view().portal).toBeNull();
    expect(log.moves.at(-1)).toEqual({ x: -3, z: 6, yaw: 1 });
  });

  it("a second launch while the first waits for its program item is ignored", async () => {
    const { log, view, calls } = setup();
    bridge.answer("native_app_portal_open", { ok: "session-1" });
    await act(() => Promise.all([view().launch("p1"), view().launch("p1")]));
    await settle();
    expect(log.moves).toHaveLength(1);
    expect(calls("native_app_portal_open")).toHaveLength(1);
    await act(() => view().launch("p1"));
    expect(log.moves).toHaveLength(1);
  });

  it.each([
    [
      "not linked on this device",
      { programLinked: false },
      "This program poster is not linked on this device. Right-click it and choose Locate on this device.",
      "error",
    ],
    [
      "on no wall of this room",
      { segmentId: "gone", coveredSegmentIds: [] },
      "Vantarel could not find a safe place in front of this poster.",
      "collision",
    ],
  ])("a poster %s moves nobody", async (_name, poster, message, cue) => {
    const { log, view } = setup(poster);
    await act(() => view().launch("p1"));
    expect(log.notices).toEqual([message]);
    expect(log.cues).toEqual([cue]);
    expect(log.moves).toEqual([]);
    expect(view().portal).toBeNull();
  });
});
