import { describe, expect, it, vi } from "vitest";

import type { PlanSegmentDto } from "../store/records";
import type { EditorTool } from "./editorTools";
import {
  finishedGesture,
  movedGesture,
  placedAt,
  segmentPress,
  startDrag,
  type PlanCommands,
  type PlanFrame,
  type PlanOutcome,
} from "./planGestures";

function segment(kind: PlanSegmentDto["kind"], extra: Partial<PlanSegmentDto> = {}): PlanSegmentDto {
  return {
    id: `${kind}-1`,
    gridX: 4,
    gridZ: 2,
    orientation: "horizontal",
    kind,
    color: "#000000",
    negativeColor: "#000000",
    positiveColor: "#000000",
    revision: 7,
    ...extra,
  };
}

const frame: PlanFrame = { w: 10, d: 8, segments: [], obstacles: [{ gridX: 6, gridZ: 0, width: 2, depth: 2 }] };
const paint = { side: "negative" as const, color: "#123456" };
const free = (x: number, z: number) => !(x > 0 && z > 0);

// Runs an outcome's change against recording store actions: the action called and its arguments.
function called(outcome: PlanOutcome | null | object) {
  if (!outcome || !("run" in outcome)) return outcome;
  const calls: unknown[][] = [];
  const commands = new Proxy({} as PlanCommands, {
    get: (_, name) => vi.fn((...args: unknown[]) => (calls.push([name, ...args]), Promise.resolve(true))),
  });
  void outcome.run(commands);
  return { calls, saved: outcome.saved };
}

describe("a press on a wall, door or window", () => {
  it.each<[EditorTool, PlanSegmentDto["kind"], unknown]>([
    ["door", "wall", { calls: [["convertWallToDoor", "wall-1", 7]], saved: undefined }],
    ["door", "window", null],
    ["window", "wall", { calls: [["toggleWallWindow", "wall-1", 7]], saved: undefined }],
    ["window", "window", { calls: [["toggleWallWindow", "window-1", 7]], saved: undefined }],
    ["window", "door", null],
    ["color", "window", { calls: [["updateWallColor", "window-1", "negative", "#123456"]], saved: undefined }],
    ["color", "door", null],
    ["erase", "door", { calls: [["removeSegment", "door-1", 7]], saved: undefined }],
    ["pan", "wall", null],
    ["portal", "wall", null],
  ])("with the %s tool on a %s", (tool, kind, expected) => {
    expect(called(segmentPress(tool, segment(kind), { x: 0, z: 0 }, frame, paint, 1))).toEqual(expected);
  });

  it("with the portal tool on a door opens its form with its destination", () => {
    const door = segment("door", { portalTargetRoomId: "w2" });
    expect(segmentPress("portal", door, { x: 0, z: 0 }, frame, paint, 1)).toEqual({
      portal: { id: "door-1", destination: "w2" },
    });
  });

  it("with the pan tool drags a door by the cell where it was grabbed, kept inside the plan", () => {
    const press = segmentPress("pan", segment("door"), { x: 5.2, z: 2.1 }, frame, paint, 3);
    expect(press).toMatchObject({ drag: { target: "segment", offset: { x: 1, z: 0 }, pointer: 3 } });
    const drag = (press as { drag: Parameters<typeof movedGesture>[0] }).drag;
    const moved = movedGesture(drag, { x: 30, z: 5 }, { ...frame, segments: [segment("door")] });
    expect(moved).toMatchObject({ start: { x: 4, z: 2 }, current: { x: 9, z: 5 } });
  });
});

describe("a finished gesture", () => {
  const world = { id: "w1", entryYaw: 0.5, lineColor: "#C2410C", free };

  it("draws a wall only where no section cuts an object", () => {
    const clear = { kind: "draw", tool: "wall", start: { x: 0, z: 3 }, current: { x: 3, z: 3 }, pointer: 1 } as const;
    expect(called(finishedGesture(clear, frame, world))).toMatchObject({ calls: [["addWalls", expect.any(Array)]] });
    const through = { ...clear, start: { x: 7, z: 0 }, current: { x: 7, z: 2 } };
    expect(finishedGesture(through, frame, world)).toBeNull();
  });

  it("draws no floor line of no length", () => {
    const dot = {
      kind: "draw",
      tool: "floorLine",
      start: { x: 2, z: 2 },
      current: { x: 2, z: 2 },
      pointer: 1,
    } as const;
    expect(finishedGesture(dot, frame, world)).toBeNull();
    expect(called(finishedGesture({ ...dot, current: { x: 4, z: 2 } }, frame, world))).toEqual({
      calls: [["addFloorLine", 2, 2, 4, 2, "#C2410C"]],
      saved: undefined,
    });
  });

  it("moves the arrival point only to a free place, and says so", () => {
    const drag = startDrag("arrival", "arrival", { x: 5, z: 4 }, { x: 5, z: 4 }, 0, 1);
    expect(finishedGesture({ ...drag, current: { x: 7, z: 6 } }, frame, world)).toEqual({
      refused: "The portal arrival point must stay outside objects, walls, and windows.",
    });
    expect(called(finishedGesture({ ...drag, current: { x: 2, z: 1 } }, frame, world))).toEqual({
      calls: [["setWorldEntryPose", -3, -3, 0.5]],
      saved: "The portal arrival point has been moved.",
    });
    expect(finishedGesture(drag, frame, world)).toBeNull();
  });
});

describe("a click that places", () => {
  const world = { lights: [{ id: "l1", gridX: 1, gridZ: 1, revision: 1 }], lightsFull: false, playerYaw: 0, free };

  it("adds a light only on a cell without one while the world has room for more", () => {
    expect(placedAt("light", { x: 1, z: 1 }, frame, world)).toBeNull();
    expect(placedAt("light", { x: 2, z: 1 }, frame, { ...world, lightsFull: true })).toBeNull();
    expect(called(placedAt("light", { x: 2, z: 1 }, frame, world))).toEqual({
      calls: [["addLight", 2, 1]],
      saved: undefined,
    });
  });

  it("refuses an arrival point inside an object", () => {
    expect(placedAt("arrival", { x: 8, z: 7 }, frame, world)).toEqual({
      refused: "Choose a free position outside objects, walls, and windows.",
    });
  });
});
