// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createInterfaceStore } from "../store/interfaceStore";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import { box, fakeServices, world } from "../testStore";
import { createViewStore, notePlayerPose } from "./shell/viewStore";
import { teleportRules, useTeleports } from "./useTeleports";
import { root, setUpTestRoot } from "../testRoot";

// The door rules cannot be fetched the first time they are asked for, as after a lost connection.
const rulesLoad = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("./teleportRules", async (original) => {
  rulesLoad.attempts += 1;
  if (rulesLoad.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});
setUpTestRoot();

// A 20 × 20 world with a door across x = 10..12 on the line z = 10, locked from its south side.
function setup() {
  const store: InterfaceStore = createInterfaceStore(fakeServices().services);
  const room = world("w1", "Here", { gridWidth: 20, gridDepth: 20, playerX: 1, playerZ: 4 });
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
          id: "d1",
          gridX: 10,
          gridZ: 10,
          orientation: "horizontal",
          kind: "door",
          span: 2,
          color: "#FFFFFF",
          negativeColor: "#FFFFFF",
          positiveColor: "#FFFFFF",
          revision: 1,
        },
      ],
      floorLines: [],
      lights: [],
      doorLocks: [{ segmentId: "d1", lockedSide: "positive", question: "Q?", timeoutSeconds: 60, revision: 1 }],
      wallPosters: [],
    },
  });
  const views = createViewStore();
  const moves: PlayerPose[] = [];
  const log = { cues: [] as string[], notices: [] as string[], editorClosed: 0, looks: 0 };
  const view = { current: null as ReturnType<typeof useTeleports> | null };
  function Probe() {
    view.current = useTeleports({
      store,
      views,
      playCue: (cue) => log.cues.push(cue),
      notify: (text) => log.notices.push(text),
      move: (pose) => moves.push(pose),
      openWorld: () => {},
      closeFloorPlan: () => (log.editorClosed += 1),
      resumeLook: () => (log.looks += 1),
    });
    return null;
  }
  act(() => root.render(<Probe />));
  return { moves, log, store, views, view: () => view.current! };
}

describe("a teleport before the door rules have loaded", () => {
  it("says so when they could not be loaded; the next waits for them and moves, in the order asked", async () => {
    const { moves, log, view } = setup();
    expect(teleportRules.loaded).toBeNull();
    act(() => view().teleport({ x: 1, z: 5, yaw: 0 }));
    await act(async () => void (await teleportRules.load().catch(() => undefined)));
    expect(moves).toEqual([]);
    expect(log.cues).toEqual(["error"]);
    expect(log.notices).toEqual(["Something went wrong while running the local operation."]);
    log.cues.length = 0;

    act(() => view().teleport({ x: 2, z: 5, yaw: 0 }));
    act(() => view().teleport({ x: 3, z: 5, yaw: 0 }));
    expect(moves).toEqual([]);
    await act(async () => void (await teleportRules.load()));
    expect(moves).toEqual([
      { x: 2, z: 5, yaw: 0 },
      { x: 3, z: 5, yaw: 0 },
    ]);
    expect(log.cues).toEqual(["teleport", "teleport"]);
    expect(rulesLoad.attempts).toBe(2);
  });
});

describe("teleports past a locked door", () => {
  beforeEach(async () => void (await teleportRules.load()));

  it("hold the walk back until the right answer, keep the door open for its duration, then lock it again", () => {
    const { moves, views, view } = setup();
    act(() => view().walkThroughDoor("d1"));
    expect(view().pendingUnlock?.doorId).toBe("d1");
    expect(moves).toEqual([]);

    act(() => view().unlockDoor("d1", 60));
    expect(view().pendingUnlock).toBeNull();
    expect(moves).toHaveLength(1);
    expect(moves[0]!.z).toBeLessThan(0);
    expect([...view().unlockedDoorIds]).toEqual(["d1"]);

    // Back on the locked side, the door still stands open within its minute.
    notePlayerPose(views, { x: 1, z: 4, yaw: 0 });
    act(() => view().walkThroughDoor("d1"));
    expect(view().pendingUnlock).toBeNull();
    expect(moves).toHaveLength(2);

    act(() => vi.advanceTimersByTime(60_000));
    expect([...view().unlockedDoorIds]).toEqual([]);
    notePlayerPose(views, { x: 1, z: 4, yaw: 0 });
    act(() => view().walkThroughDoor("d1"));
    expect(view().pendingUnlock?.doorId).toBe("d1");
  });

  it("a new unlock restarts the door's time; walking into it asks once", () => {
    const { view } = setup();
    act(() => view().doorBlocked("d1"));
    act(() => view().doorBlocked("d1"));
    expect(view().pendingUnlock).toEqual({ doorId: "d1", target: null, followUp: null });
    act(() => view().unlockDoor("d1", 60));
    act(() => vi.advanceTimersByTime(45_000));
    act(() => view().unlockDoor("d1", 60));
    act(() => vi.advanceTimersByTime(45_000));
    expect([...view().unlockedDoorIds]).toEqual(["d1"]);
    act(() => view().doorBlocked("d1"));
    expect(view().pendingUnlock).toBeNull();
    act(() => vi.advanceTimersByTime(15_000));
    expect([...view().unlockedDoorIds]).toEqual([]);
  });

  it("a teleport closes the floor plan editor and takes the look back; a locked door closes it only", () => {
    const { moves, log, store, view } = setup();
    // A wall across the whole room beside the door: the far side is reached through the door only.
    const plan = store.getState().floorPlan!;
    const wall = (gridX: number, span: number) => ({
      ...plan.segments[0]!,
      id: `w${gridX}`,
      gridX,
      span,
      kind: "wall" as const,
    });
    store.setState({ floorPlan: { ...plan, segments: [...plan.segments, wall(0, 10), wall(12, 8)] } });
    // From the locked side to the far side of the door: held back.
    act(() => view().teleport({ x: 1, z: -4, yaw: 0 }));
    expect(moves).toEqual([]);
    expect(view().pendingUnlock?.doorId).toBe("d1");
    expect([log.editorClosed, log.looks, log.cues]).toEqual([1, 0, []]);
    // On this side of the door: the player moves with the teleport cue.
    act(() => view().teleport({ x: 2, z: 5, yaw: 0 }));
    expect(moves).toEqual([{ x: 2, z: 5, yaw: 0 }]);
    expect(view().pendingUnlock).toBeNull();
    expect([log.editorClosed, log.looks, log.cues]).toEqual([2, 1, ["teleport"]]);
  });

  it("a door with no free place beyond it gives the collision cue and moves nobody", () => {
    const { moves, log, store, views, view } = setup();
    // Boxes fill every place the walk would try beyond the door.
    const boxes = [];
    for (let x = 6; x < 16; x += 1)
      for (let z = 6; z < 10; z += 1)
        boxes.push({ ...box({ id: `b${x}-${z}`, gridX: x, gridY: 0, gridZ: z }), roomId: "w1" });
    store.setState({ boxes });
    notePlayerPose(views, { x: 1, z: 4, yaw: 0 });
    act(() => view().unlockDoor("d1", 60));
    act(() => view().walkThroughDoor("d1"));
    expect(moves).toEqual([]);
    expect(log.cues).toEqual(["collision"]);
    expect(log.notices).toEqual(["There is no free place directly beyond this door."]);
  });
});
