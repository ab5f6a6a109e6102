import { describe, expect, it } from "vitest";
import { blockingLockedDoor } from "./lockedDoorSearch";
import { segment } from "./testWorlds";
import type { DoorLock } from "./types";

// A 10 × 10 room cut in two by the line z = 5 (grid), the target in the south half.
const start = { x: 0.5, z: -3.5 };
const target = { x: 0.5, z: 3.5 };
const base = { gridWidth: 10, gridDepth: 10, unlockedDoorIds: new Set<string>() };
const wall = (gridX: number, span: number) => segment({ gridX, gridZ: 5, orientation: "horizontal", span });
const door = (id: string, gridX: number) =>
  segment({ id, gridX, gridZ: 5, orientation: "horizontal", kind: "door", span: 2 });
const lock = (segmentId: string, lockedSide: DoorLock["lockedSide"] = "negative"): DoorLock => ({
  segmentId,
  lockedSide,
});

describe("blocking locked door", () => {
  it("finds none when the target is walled off entirely", () => {
    expect(blockingLockedDoor(start, target, { ...base, segments: [wall(0, 10)], doorLocks: [] })).toBeNull();
  });

  it("finds none when an open route exists", () => {
    const segments = [wall(0, 2), door("locked", 2), wall(4, 2), door("open", 6), wall(8, 2)];
    expect(blockingLockedDoor(start, target, { ...base, segments, doorLocks: [lock("locked")] })).toBeNull();
  });

  it("names the locked door whose far side is nearer the target", () => {
    const segments = [wall(0, 1), door("far", 1), wall(3, 4), door("near", 7), wall(9, 1)];
    const near = { x: 3.5, z: 1.5 };
    expect(blockingLockedDoor(start, near, { ...base, segments, doorLocks: [lock("far"), lock("near")] })).toBe("near");
  });

  it("breaks ties by segment id", () => {
    // The cells behind the doors, (2, 5) and (6, 5), are both five steps from the target cell (4, 8).
    const segments = [wall(0, 1), door("b", 1), wall(3, 3), door("a", 6), wall(8, 2)];
    const middle = { x: -0.5, z: 3.5 };
    expect(blockingLockedDoor(start, middle, { ...base, segments, doorLocks: [lock("b"), lock("a")] })).toBe("a");
  });

  it("passes a door locked on the other side and an unlocked one", () => {
    const segments = [wall(0, 2), door("d", 2), wall(4, 6)];
    expect(blockingLockedDoor(start, target, { ...base, segments, doorLocks: [lock("d", "positive")] })).toBeNull();
    expect(
      blockingLockedDoor(start, target, { ...base, segments, doorLocks: [lock("d")], unlockedDoorIds: new Set(["d"]) }),
    ).toBeNull();
    expect(blockingLockedDoor(start, target, { ...base, segments, doorLocks: [lock("d")] })).toBe("d");
  });
});
