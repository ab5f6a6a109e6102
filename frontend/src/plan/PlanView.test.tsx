// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import type { FloorPlanDto, PlanSegmentDto } from "../store/records";
import { box, world } from "../testStore";
import { miniaturePercent } from "./OtherWorlds";
import { PlanView } from "./PlanView";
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
  const viewport = vi.fn();
  const draw = (handlers: { onBoxClick?: () => void; onBoxOpen?: () => void }) =>
    act(() =>
      root.render(
        <div onKeyDown={viewport}>
          <PlanView
            world={world("w1", "Hall", { gridWidth: 100, gridDepth: 100 })}
            plan={plan([])}
            boxes={[box({ id: "b", name: "Letters", gridX: 2, gridZ: 2 })]}
            zoom={1}
            visible={{ minX: 0, minZ: 0, maxX: 20, maxZ: 20 }}
            editable
            labelsEnabled
            {...handlers}
          />
        </div>,
      ),
    );
  const key = (code: string, options: KeyboardEventInit = {}) =>
    act(() =>
      host
        .querySelector('[data-box="Letters"]')!
        .dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, code, ...options })),
    );

  it("takes the focus by name; Space selects the box and Enter opens it, and neither reaches the viewport", () => {
    const select = vi.fn();
    const open = vi.fn();
    draw({ onBoxClick: select, onBoxOpen: open });
    const rect = host.querySelector('[data-box="Letters"]')!;
    expect(rect.getAttribute("tabindex")).toBe("0");
    expect(rect.getAttribute("aria-label")).toBe("Letters");
    key("Space");
    expect(select).toHaveBeenCalledTimes(1);
    expect(open).not.toHaveBeenCalled();
    key("Enter");
    expect(open).toHaveBeenCalledTimes(1);
    expect(viewport).not.toHaveBeenCalled();
    key("Space", { ctrlKey: true });
    key("Space", { repeat: true });
    expect(select).toHaveBeenCalledTimes(1);
  });

  it("is not focusable on a map that nothing can be activated on", () => {
    draw({});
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
