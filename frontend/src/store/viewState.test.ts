import { describe, expect, it } from "vitest";
import {
  cleanupSelectionNotice,
  initialViewState,
  openPanelKey,
  viewReducer,
  type ViewAction,
  type ViewState,
} from "./viewState";

const run = (actions: ViewAction[], from: ViewState = initialViewState) => actions.reduce(viewReducer, from);

describe("the view reducer", () => {
  it("toggles a panel with its own key and switches with another", () => {
    const settings = run([{ type: "togglePanel", panel: "settings" }]);
    expect(openPanelKey(settings)).toBe("settings");
    const closed = viewReducer(settings, { type: "togglePanel", panel: "settings" });
    expect(openPanelKey(closed)).toBeNull();
    expect(closed.lookResume).toBe(settings.lookResume + 1);
    const plan = viewReducer(settings, { type: "togglePanel", panel: "floorPlan" });
    expect(plan.dialog).toBeNull();
    expect(openPanelKey(plan)).toBe("floorPlan");
  });

  it("closing the floor plan for a teleport leaves the look released; closing it otherwise takes it back", () => {
    const plan = run([{ type: "togglePanel", panel: "floorPlan" }]);
    const forTeleport = viewReducer(plan, { type: "closePanel", keepLook: true });
    expect(openPanelKey(forTeleport)).toBeNull();
    expect(forTeleport.lookResume).toBe(plan.lookResume);
    expect(viewReducer(plan, { type: "closePanel" }).lookResume).toBe(plan.lookResume + 1);
  });

  it("keeps a non-panel dialog when a panel key switches help", () => {
    const state = run([
      { type: "togglePanel", panel: "help" },
      { type: "togglePanel", panel: "helpCompact" },
    ]);
    expect(state.dialog).toEqual({ kind: "help", compact: true });
  });

  it.each(["floorPlan", "worldSelector", "settings", "help", "helpCompact"] as const)(
    "opening %s closes the menu and drops what is carried",
    (panel) => {
      const carried = run([
        { type: "carryCabinet", cabinetId: "c" },
        { type: "togglePanel", panel },
      ]);
      expect(carried.carryCabinetId).toBeNull();
      const menu = run([
        { type: "openOverlay", overlay: { kind: "menu", target: "box", boxId: "b" } },
        { type: "togglePanel", panel },
      ]);
      expect(menu.overlay).toBeNull();
      expect(openPanelKey(menu)).toBe(panel);
    },
  );

  it("a card ends the carry, and carrying closes the card", () => {
    const carrying = run([
      { type: "openOverlay", overlay: { kind: "menu", target: "box", boxId: "b" } },
      { type: "carryBox", boxId: "b" },
    ]);
    expect(carrying.overlay).toBeNull();
    expect(carrying.carryBoxId).toBe("b");
    expect(
      viewReducer(carrying, { type: "openOverlay", overlay: { kind: "inspector", boxId: "b" } }).carryBoxId,
    ).toBeNull();
    expect(viewReducer(carrying, { type: "carryComplete" }).carryBoxId).toBeNull();
  });

  it("only loose boxes join the clean-up selection, any box leaves it", () => {
    const state = run([
      { type: "toggleCleanup", boxId: "a", loose: true },
      { type: "toggleCleanup", boxId: "b", loose: false },
    ]);
    expect(state.cleanupIds).toEqual(["a"]);
    expect(viewReducer(state, { type: "toggleCleanup", boxId: "a", loose: false }).cleanupIds).toEqual([]);
  });

  it("data changes prune the selection, close cards of vanished objects and drop vanished carries", () => {
    const state = run([
      { type: "setCleanup", boxIds: ["a", "b"] },
      { type: "cabinetSelected", cabinetId: "c" },
      { type: "openOverlay", overlay: { kind: "menu", target: "box", boxId: "b" } },
    ]);
    const next = viewReducer(state, {
      type: "dataChanged",
      boxIds: new Set(["a"]),
      cabinetIds: new Set(),
      looseIds: new Set(["a"]),
    });
    expect(next.cleanupIds).toEqual(["a"]);
    expect(next.selectedCabinetId).toBeNull();
    expect(next.overlay).toBeNull();
    const same = viewReducer(next, {
      type: "dataChanged",
      boxIds: new Set(["a"]),
      cabinetIds: new Set(),
      looseIds: new Set(["a"]),
    });
    expect(same).toBe(next);
  });

  it("undo clears the transient pieces and voids pending relation answers", () => {
    const shown = run([
      { type: "setCleanup", boxIds: ["a"] },
      { type: "relationsRequested" },
      { type: "togglePanel", panel: "worldSelector" },
    ]);
    const request = shown.relationsRequest;
    const undone = viewReducer(shown, { type: "undone" });
    expect(undone).toMatchObject({ cleanupIds: [], relationsShown: false, panel: null, overlay: null, dialog: null });
    const late = viewReducer(undone, {
      type: "relationsArrived",
      request,
      relations: [{ parentBoxId: "a", childBoxId: "b" }],
    });
    expect(late.relations).toEqual([]);
  });

  it("a failed relations request hides them and keeps the error", () => {
    const shown = run([{ type: "relationsRequested" }]);
    const failed = viewReducer(shown, {
      type: "relationsFailed",
      request: shown.relationsRequest,
      error: { code: "io", message: "x" } as never,
    });
    expect(failed.relationsShown).toBe(false);
    expect(failed.relationsError?.message).toBe("x");
  });

  it("selecting a box clears the cabinet selection", () => {
    const state = run([{ type: "cabinetSelected", cabinetId: "c" }, { type: "boxSelected" }]);
    expect(state.selectedCabinetId).toBeNull();
  });
});

describe("the clean-up notice", () => {
  it.each([
    [0, "There are no loose floor objects to select for cleanup."],
    [1, "{{count}} loose object selected for cleanup."],
    [16, "{{count}} loose objects selected for cleanup."],
    [
      17,
      "{{count}} loose objects selected. One new box or cabinet can hold at most 16; Shift-click objects to narrow the selection.",
    ],
  ])("%i selected", (count, template) => {
    expect(cleanupSelectionNotice(count).template).toBe(template);
  });
});
