import { describe, expect, it } from "vitest";

import { createInterfaceStore } from "./interfaceStore";
import type { FloorPlanDto } from "./records";
import { box, fakeServices, preferences, roomFrameShown, world, worldSwitch, type CommandAnswers } from "../testStore";
import { containerOrigin } from "./actions/planActions";

const shown = world("w1", "My room", { gridWidth: 20, gridDepth: 12 });
const wall = (id: string, kind = "wall") => ({ id, kind, gridX: 0, gridZ: 0, revision: 1 });
const poster = (id: string, segmentId: string, covered: string[] = []) => ({
  id,
  segmentId,
  coveredSegmentIds: covered,
  title: id,
  revision: 1,
});
const failure = { code: "validation", message: "The wall would overlap another wall.", retryable: false };

async function planStore(commandAnswers: CommandAnswers = {}) {
  const fake = fakeServices({ getWorld: () => Promise.resolve(worldSwitch(shown)) }, commandAnswers);
  const store = createInterfaceStore(fake.services);
  await store.getState().initialize();
  await store.getState().switchWorld("w1");
  await roomFrameShown();
  const plan = store.getState().floorPlan as FloorPlanDto;
  store.setState({
    notice: "",
    floorPlan: {
      ...plan,
      segments: [wall("s1"), wall("s2"), wall("s3")],
      lights: [{ id: "l1", gridX: 1, gridZ: 1, revision: 1 }],
      floorLines: [],
      doorLocks: [],
      wallPosters: [poster("p1", "s1"), poster("p2", "s3", ["s2"]), poster("p3", "s3")],
      cabinets: [],
    } as unknown as FloorPlanDto,
  });
  fake.calls.length = 0;
  fake.cues.length = 0;
  return { ...fake, store };
}

type Store = Awaited<ReturnType<typeof planStore>>["store"];
const ids = (list: unknown) => (list as { id: string }[]).map((element) => element.id);

const cases: {
  name: string;
  command: string;
  answer: unknown;
  run: (store: Store) => Promise<unknown>;
  cue: string | null;
  notice: string;
  check?: (store: Store) => void;
}[] = [
  {
    name: "addWalls",
    command: "add_wall_segments",
    answer: [wall("s4"), wall("s5")],
    run: (s) => s.getState().addWalls([{ gridX: 1 }, { gridX: 2 }]),
    cue: "build",
    notice: "2 wall sections were placed.",
    check: (s) => expect(ids(s.getState().floorPlan?.segments)).toEqual(["s1", "s2", "s3", "s4", "s5"]),
  },
  {
    name: "convertWallToDoor",
    command: "convert_wall_to_door",
    answer: { segmentsUpsert: [wall("s3", "door")], removedSegmentIds: ["s2"] },
    run: (s) => s.getState().convertWallToDoor("s3", 1),
    cue: "build",
    notice: "Two wall sections were converted into one wide door.",
    check: (s) => {
      expect(ids(s.getState().floorPlan?.segments)).toEqual(["s1", "s3"]);
      expect(ids(s.getState().floorPlan?.wallPosters)).toEqual(["p1"]);
    },
  },
  {
    name: "toggleWallWindow",
    command: "toggle_wall_window",
    answer: wall("s1", "window"),
    run: (s) => s.getState().toggleWallWindow("s1", 1),
    cue: "build",
    notice: "The wall section was converted into a window.",
    check: (s) => expect(ids(s.getState().floorPlan?.wallPosters)).toEqual(["p2", "p3"]),
  },
  {
    name: "removeLight",
    command: "remove_plan_light",
    answer: undefined,
    run: (s) => s.getState().removeLight("l1", 1),
    cue: "delete",
    notice: "The light was removed from the floor plan.",
    check: (s) => expect(s.getState().floorPlan?.lights).toEqual([]),
  },
  {
    name: "saveWallPoster",
    command: "upsert_wall_poster",
    answer: { ...poster("p1", "s1"), title: "Plans", revision: 2 },
    run: (s) => s.getState().saveWallPoster({ kind: "text", title: "Plans" }),
    cue: "success",
    notice: "“Plans” is now displayed on the wall.",
    check: (s) => expect(ids(s.getState().floorPlan?.wallPosters)).toEqual(["p2", "p3", "p1"]),
  },
  {
    name: "setFloorSurface",
    command: "set_floor_surface",
    answer: { ...shown, floorColor: "#223344", revision: 2 },
    run: (s) => s.getState().setFloorSurface("#223344", "wood"),
    cue: "success",
    notice: "The floor surface for My room was saved.",
    check: (s) => expect(s.getState().room?.revision).toBe(2),
  },
  {
    name: "setSoundEnabled",
    command: "set_sound_enabled",
    answer: preferences({ soundEnabled: false }),
    run: (s) => s.getState().setSoundEnabled(false),
    cue: "interface",
    notice: "Sound effects are disabled.",
  },
  {
    name: "createManagedFolder",
    command: "create_managed_folder",
    answer: undefined,
    run: (s) => s.getState().createManagedFolder("b1", "d1", "Invoices"),
    cue: "boxCreate",
    notice: "Invoices was created inside the open Vantarel box.",
  },
];

describe("floor plan, poster, surface and managed-content actions", () => {
  it.each(cases)("$name applies the result", async (c) => {
    const { store, calls, cues } = await planStore({ [c.command]: () => Promise.resolve(c.answer) });
    expect(await c.run(store)).toBeTruthy();
    expect(calls.map((call) => call.command)).toEqual([c.command]);
    if (c.cue) expect(cues).toContain(c.cue);
    expect(store.getState().notice).toBe(c.notice);
    expect(store.getState().busyId).toBeNull();
    c.check?.(store);
  });

  it.each(cases)("$name is refused while busy", async (c) => {
    const { store, calls } = await planStore({ [c.command]: () => Promise.resolve(c.answer) });
    store.setState({ busyId: "b1" });
    expect(await c.run(store)).toBeFalsy();
    expect(calls).toEqual([]);
  });

  it.each(cases)("$name stores a failure and changes nothing", async (c) => {
    const { store } = await planStore({ [c.command]: () => Promise.reject(failure) });
    const before = store.getState().floorPlan;
    expect(await c.run(store)).toBeFalsy();
    expect(store.getState().error).toEqual(failure);
    expect(store.getState().floorPlan).toBe(before);
    expect(store.getState().busyId).toBeNull();
  });

  it("adding no walls calls nothing", async () => {
    const { store, calls } = await planStore();
    expect(await store.getState().addWalls([])).toBe(false);
    expect(calls).toEqual([]);
  });

  it.each([
    ["box", 0, 0, { gridX: 0, gridZ: 0 }],
    ["box", 10, 6, { gridX: 8, gridZ: 4 }],
    ["box", 19, 11, { gridX: 16, gridZ: 8 }],
    ["cabinet", 19, 11, { gridX: 16, gridZ: 11 }],
    ["cabinet", 0, 0, { gridX: 0, gridZ: 0 }],
  ])("a %s asked for at %i, %i is placed from %o", (kind, x, z, origin) => {
    expect(containerOrigin(x, z, kind, shown)).toEqual(origin);
  });

  it("sends the clamped container origin", async () => {
    const { store, calls } = await planStore({
      add_storage_container: () => Promise.resolve({ id: "c1", kind: "cabinet" }),
    });
    expect(await store.getState().addStorageContainer(19, 11, "cabinet")).toBe(true);
    expect(calls[0]?.args[0]).toEqual({ roomId: "w1", gridX: 16, gridZ: 11, kind: "cabinet" });
    expect(store.getState().notice).toBe("The open 4 × 4 cabinet was placed.");
  });

  it.each([
    [1.7, 1],
    [-0.2, 0],
    [0.4, 0.4],
  ])("a document scroll ratio of %d is saved as %d", async (ratio, saved) => {
    const { store, calls } = await planStore({ save_wall_poster_document_scroll: () => Promise.resolve(undefined) });
    expect(await store.getState().saveWallPosterDocumentScroll("p1", ratio)).toBe(true);
    expect(calls[0]?.args[0]).toEqual({ posterId: "p1", scrollRatio: saved });
    const stored = (store.getState().floorPlan?.wallPosters as { id: string; documentScrollRatio?: number }[])[0];
    expect(stored?.documentScrollRatio).toBe(saved);
  });

  it("a non-finite scroll ratio is refused", async () => {
    const { store, calls } = await planStore();
    expect(await store.getState().saveWallPosterDocumentScroll("p1", Number.NaN)).toBe(false);
    expect(calls).toEqual([]);
  });

  it("a failed graphics change puts the previous graphics back", async () => {
    const { store } = await planStore({ set_graphics_preferences: () => Promise.reject(failure) });
    const previous = store.getState().preferences?.graphics;
    const wanted = { ...previous!, antiAliasing: false };
    const running = store.getState().setGraphicsPreferences(wanted);
    expect(store.getState().preferences?.graphics.antiAliasing).toBe(false);
    expect(await running).toBe(false);
    expect(store.getState().preferences?.graphics).toEqual(previous);
  });

  it("deleting managed entries that are all still shown elsewhere, and by no box, tells so without a sound", async () => {
    const { store, cues, calls } = await planStore({
      delete_managed_entries: () => Promise.resolve(0),
      list_boxes_showing_managed_entries: () => Promise.resolve([]),
    });
    expect(await store.getState().deleteManagedEntries("b1", [{ id: "e1", kind: "file" }])).toBe(false);
    expect(store.getState().notice).toBe(
      "Nothing was moved to Vantarel Trash because the selected item is still displayed in Vantarel.",
    );
    expect(cues).toEqual([]);
    expect(calls.map((call) => call.command)).not.toContain("delete_managed_entries_with_boxes");
  });

  it.each([
    { agrees: true, removed: true },
    { agrees: false, removed: false },
  ])(
    "an entry a box still shows goes to the Trash with that box only once the user agrees ($agrees)",
    async ({ agrees, removed }) => {
      const showing = box({ id: "w1-box", roomId: "w1", name: "Holder", revision: 4 });
      const { store, cues, calls, confirmations, answerConfirmations } = await planStore({
        delete_managed_entries: () => Promise.resolve(0),
        list_boxes_showing_managed_entries: () => Promise.resolve([showing]),
        delete_managed_entries_with_boxes: () =>
          Promise.resolve({ removedBoxIds: ["w1-box"], removedWallPosterIds: ["p1"], movedToTrash: true }),
      });
      answerConfirmations(agrees);
      const entry = { id: "e1", kind: "directory" as const, name: "Holder" };
      expect(await store.getState().deleteManagedEntries("b1", [entry])).toBe(removed);
      expect(confirmations).toEqual(["confirm.trashEntryWithTheBoxShowingIt"]);
      const deletion = calls.find((call) => call.command === "delete_managed_entries_with_boxes");
      expect(deletion?.args).toEqual(
        removed
          ? [{ boxId: "b1", selections: [{ id: "e1", kind: "directory" }], boxes: [{ id: "w1-box", revision: 4 }] }]
          : undefined,
      );
      expect(ids(store.getState().boxes).includes("w1-box")).toBe(!removed);
      expect(ids(store.getState().floorPlan?.wallPosters).includes("p1")).toBe(!removed);
      expect(cues).toEqual(removed ? ["delete"] : []);
      if (removed) {
        expect(store.getState().notice).toBe(
          "“Holder” was moved to Vantarel Trash and the boxes that showed it left their worlds. Press Ctrl+Z to put all back.",
        );
      }
    },
  );
});
