import { describe, expect, it } from "vitest";

import { mergeAvailableWorlds, worldStateContents, worldSwitchState } from "./worldState";
import { world, worldState, worldSwitch } from "../testStore";

describe("mergeAvailableWorlds", () => {
  it("refreshes listed worlds in place, marks them loadable and appends new ones in their order", () => {
    const merged = mergeAvailableWorlds(
      [
        { id: "a", name: "Damaged world", passwordProtected: false, loadable: false },
        { id: "b", name: "Kept", passwordProtected: true, loadable: true },
      ],
      [world("c", "Third"), world("a", "Atelier", { passwordProtected: true }), world("d", "Fourth")],
    );
    // A loaded world's entry carries what tells it apart from worlds of its name.
    const { gridWidth, gridDepth, createdAt, updatedAt } = world("x", "X");
    const apart = { gridWidth, gridDepth, createdAt, updatedAt };
    expect(merged).toEqual([
      { id: "a", name: "Atelier", passwordProtected: true, loadable: true, ...apart },
      { id: "b", name: "Kept", passwordProtected: true, loadable: true },
      { id: "c", name: "Third", passwordProtected: false, loadable: true, ...apart },
      { id: "d", name: "Fourth", passwordProtected: false, loadable: true, ...apart },
    ]);
  });
});

describe("worldSwitchState", () => {
  it("keeps the current managed-sync record when the switch returns none", () => {
    const current = {
      availableWorlds: [],
      managedSync: { homeRoomId: "a", landingGridX: 1, landingGridZ: 2, revision: 3 },
    };
    expect(worldSwitchState(current, worldSwitch(world("a", "A"))).managedSync).toEqual(current.managedSync);
  });
});

describe("worldStateContents", () => {
  it("takes the top-level managed-sync record before the bootstrap's", () => {
    const room = world("a", "A");
    const state = worldState(room, {
      managedSync: { homeRoomId: "top", landingGridX: 0, landingGridZ: 0, revision: 1 },
    });
    state.bootstrap!.managedSync = { homeRoomId: "inner", landingGridX: 0, landingGridZ: 0, revision: 1 };
    expect(worldStateContents(state, null).managedSync?.homeRoomId).toBe("top");
    delete state.managedSync;
    expect(worldStateContents(state, null).managedSync?.homeRoomId).toBe("inner");
  });

  it("shows nothing and locks the active world when its contents were withheld", () => {
    const contents = worldStateContents(worldState(null, { activeRoomId: "vault" }), "box");
    expect(contents).toMatchObject({ room: null, floorPlan: null, boxes: [], lockedRoomId: "vault", selectedId: null });
  });
});
