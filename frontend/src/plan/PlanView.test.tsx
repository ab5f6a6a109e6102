// @vitest-environment jsdom
import { act } from "react";
import * as THREE from "three";
import { describe, expect, it, vi } from "vitest";

import { roomCover, roomLayers } from "../app/roomCover";
import type { RenderActivityScheduler } from "../room/renderScheduler";
import { useWalkerKeys } from "../room/scene/useWalkerKeys";
import type { WalkerState } from "../room/scene/useWalkerSetup";
import type { WalkerControllerProps } from "../room/scene/walkerProps";
import type { FieldOfViewZoom } from "../room/zoom";
import type { FloorPlanDto, PlanSegmentDto } from "../store/records";
import { box, NOTHING_OVER_ROOM, world } from "../testStore";
import { miniaturePercent } from "./OtherWorlds";
import { PlanView } from "./PlanView";
import { usePlanViewport } from "./usePlanViewport";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

const segment = (
  id: string,
  gridX: number,
  gridZ: number,
  kind = "wall",
  label: string | null = null,
): PlanSegmentDto =>
  ({
    id,
    gridX,
    gridZ,
    orientation: "horizontal",
    kind,
    span: 1,
    color: "#98A497",
    negativeColor: "#98A497",
    positiveColor: "#98A497",
    label,
    revision: 1,
  }) as PlanSegmentDto;

const plan = (segments: PlanSegmentDto[]): FloorPlanDto =>
  ({
    roomId: "w1",
    gridWidth: 100,
    gridDepth: 100,
    segments,
    floorLines: [],
    lights: [],
    cabinets: [],
    doorLocks: [],
  }) as unknown as FloorPlanDto;

describe("the plan drawing", () => {
  const boxes = [
    box({ id: "near", name: "Near", gridX: 2, gridZ: 2 }),
    box({ id: "far", name: "Far", gridX: 90, gridZ: 90 }),
    box({ id: "picked", name: "Picked", gridX: 80, gridZ: 5 }),
  ];
  const draw = (editable: boolean, onSegmentPress = vi.fn()) =>
    act(() =>
      root.render(
        <PlanView
          world={world("w1", "Hall", { gridWidth: 100, gridDepth: 100 })}
          plan={plan([segment("s-near", 3, 3), segment("s-far", 95, 95), segment("d", 10, 10, "door", "Archive")])}
          boxes={boxes}
          zoom={1}
          visible={{ minX: 0, minZ: 0, maxX: 20, maxZ: 20 }}
          editable={editable}
          labelsEnabled
          selectedBoxId="picked"
          onSegmentPress={onSegmentPress}
        />,
      ),
    );

  it("draws only the objects in the visible cells and the selected box, but every segment", () => {
    draw(true);
    const names = [...host.querySelectorAll("[data-box]")].map((el) => el.getAttribute("data-box"));
    expect(names.sort()).toEqual(["Near", "Picked"]);
    expect([...host.querySelectorAll("[data-segment]")].map((el) => el.getAttribute("data-segment"))).toEqual([
      "s-near",
      "s-far",
      "d",
    ]);
    const gridLines = host.querySelectorAll(".vt-plan-grid, .vt-plan-grid5").length;
    expect(gridLines).toBe(42);
  });

  it("labels a door and names it by its full text", () => {
    draw(true);
    const label = host.querySelector('[data-door-label="d"]')!;
    expect(label.getAttribute("aria-label")).toBe("Archive");
  });

  it("answers presses only when editable", () => {
    const press = vi.fn();
    draw(false, press);
    const target = host.querySelector('[data-segment="s-near"]')!;
    act(() => target.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 })));
    expect(press).not.toHaveBeenCalled();
    draw(true, press);
    act(() =>
      host
        .querySelector('[data-segment="s-near"]')!
        .dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 })),
    );
    expect(press).toHaveBeenCalledTimes(1);
  });
});

describe("boxes on the editor's plan", () => {
  // The editor's grid with its one key listener, as the editor wires it.
  const grid = { select: vi.fn(), open: vi.fn(), openSelected: vi.fn() };
  function Grid({ activatable }: { activatable: boolean }) {
    const view = usePlanViewport({
      w: 100,
      d: 100,
      player: { x: 0, z: 0 },
      zoom: 1,
      zoomKept: true,
      onZoomChange: () => {},
      playCue: () => {},
      onEscape: () => {},
      onOpenSelected: grid.openSelected,
      onBoxKey: (action, boxId) => (action === "selectBox" ? grid.select : grid.open)(boxId),
    });
    return (
      <div ref={view.viewport} tabIndex={0}>
        <PlanView
          world={world("w1", "Hall", { gridWidth: 100, gridDepth: 100 })}
          plan={plan([])}
          boxes={[box({ id: "b", name: "Letters", gridX: 2, gridZ: 2 })]}
          zoom={1}
          visible={{ minX: 0, minZ: 0, maxX: 20, maxZ: 20 }}
          editable
          labelsEnabled
          onBoxClick={activatable ? () => {} : undefined}
        />
      </div>
    );
  }
  const draw = (activatable: boolean) => {
    Object.values(grid).forEach((mock) => mock.mockClear());
    act(() => root.render(<Grid activatable={activatable} />));
  };
  const key = (code: string, options: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, code, ...options });
    act(() => void host.querySelector('[data-box="Letters"]')!.dispatchEvent(event));
    return event;
  };

  it("takes the focus by name; Space selects the box and Enter opens it, and neither reaches the viewport", () => {
    draw(true);
    const rect = host.querySelector('[data-box="Letters"]')!;
    expect(rect.getAttribute("tabindex")).toBe("0");
    expect(rect.getAttribute("aria-label")).toBe("Letters");
    expect(key("Space").defaultPrevented).toBe(true);
    expect(grid.select).toHaveBeenCalledTimes(1);
    expect(grid.select).toHaveBeenCalledWith("b");
    expect(grid.open).not.toHaveBeenCalled();
    expect(key("Enter").defaultPrevented).toBe(true);
    key("NumpadEnter");
    expect(grid.open).toHaveBeenCalledTimes(2);
    expect(grid.open).toHaveBeenCalledWith("b");
    expect(grid.openSelected).not.toHaveBeenCalled();
    key("Space", { ctrlKey: true });
    key("Space", { repeat: true });
    expect(grid.select).toHaveBeenCalledTimes(1);
    // With a modifier, Enter is the grid's: it opens the selected box.
    key("Enter", { shiftKey: true });
    expect(grid.open).toHaveBeenCalledTimes(2);
    expect(grid.openSelected).toHaveBeenCalledTimes(1);
  });

  // The walker hears keys on the window as the plan's listener does, so it hears a box's Space and Enter
  // too. The plan covers the room, so the walker lifts nothing and draws no frame for a key, even while
  // the pointer is still locked; and it takes the look, without which the walker's Enter does nothing.
  it.each([false, true])("leaves the walker nothing to do with them (look held: %s)", (lookHeld) => {
    const layers = roomLayers({ ...NOTHING_OVER_ROOM, panel: true });
    expect(layers.takesOver).toBe(true);
    const canvas = document.createElement("canvas");
    const walker = { held: new Set<string>() } as WalkerState;
    const scheduler = { pulse: vi.fn() };
    const zoomKey = vi.fn();
    const walk = {
      ...roomCover(layers.covers),
      videoActive: false,
      busy: false,
      readOnly: false,
      onDoorDoubleClick: vi.fn(),
    } as unknown as WalkerControllerProps;
    const three = {
      canvas,
      camera: new THREE.PerspectiveCamera(),
      scene: new THREE.Scene(),
      scheduler: scheduler as unknown as RenderActivityScheduler,
    };
    function Walker() {
      useWalkerKeys({ current: walk }, walker, { key: zoomKey } as unknown as FieldOfViewZoom, three);
      return null;
    }
    Object.values(grid).forEach((mock) => mock.mockClear());
    Object.defineProperty(document, "pointerLockElement", {
      configurable: true,
      get: () => (lookHeld ? canvas : null),
    });
    try {
      act(() =>
        root.render(
          <>
            <Walker />
            <Grid activatable />
          </>,
        ),
      );
      key("Space");
      key("Enter");
      expect(grid.select).toHaveBeenCalledTimes(1);
      expect(grid.open).toHaveBeenCalledTimes(1);
      expect([...walker.held]).toEqual([]);
      expect(scheduler.pulse).not.toHaveBeenCalled();
      expect(walk.onDoorDoubleClick).not.toHaveBeenCalled();
    } finally {
      delete (document as { pointerLockElement?: unknown }).pointerLockElement;
    }
  });

  it("is not focusable on a map that nothing can be activated on", () => {
    draw(false);
    expect(host.querySelector('[data-box="Letters"]')!.hasAttribute("tabindex")).toBe(false);
  });
});

describe("world miniatures", () => {
  it.each([
    [0, 40, 50],
    [-20, 40, 0],
    [20, 40, 100],
    [35, 40, 100],
    [5, 0, 50],
  ])("places position %s of a %s m world at %s %%", (position, size, percent) => {
    expect(miniaturePercent(position, size)).toBe(percent);
  });
});
