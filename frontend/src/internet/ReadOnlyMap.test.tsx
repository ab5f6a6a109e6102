// @vitest-environment jsdom
import { act } from "react";
import { expect, it, vi } from "vitest";

import { box } from "../testStore";
import { ReadOnlyMap } from "./ReadOnlyMap";
import type { InternetSession } from "./types";
import { key } from "./keyPressForTests";
import type { KeyPress } from "./viewerController";
import { host, root, setUpTestRoot } from "../testRoot";

setUpTestRoot();

const door = {
  id: "door",
  gridX: 4,
  gridZ: 6,
  orientation: "horizontal",
  kind: "door",
  span: 2,
  color: "#98A497",
  negativeColor: "#98A497",
  positiveColor: "#98A497",
  label: "Next world",
  internetTargetUrl: "https://next.example/world.json",
  revision: 1,
};

const session = {
  sessionId: "s",
  room: { id: "r", name: "Hall", gridWidth: 20, gridDepth: 20, entryX: 0, entryZ: 0, entryYaw: 0, floorColor: "#ddd" },
  boxes: [box({ id: "b", name: "Crate", gridX: 2, gridZ: 2 })],
  floorPlan: {
    roomId: "r",
    gridWidth: 20,
    gridDepth: 20,
    segments: [door],
    wallPosters: [],
    lights: [],
    floorLines: [],
    doorLocks: [],
    cabinets: [],
  },
} as unknown as InternetSession;

const zoomShown = () => host.querySelector(".vt-internet-map-zoom")!.textContent;
// The viewer's one key listener hands the open map the keys typed on it, as `press` does here.
let mapKeys: ((key: KeyPress) => boolean) | null = null;
const keys = {
  takeMapKeys(handler: (key: KeyPress) => boolean) {
    mapKeys = handler;
    return () => (mapKeys = null);
  },
};
const press = (code: string, extra: Partial<KeyPress> = {}) =>
  act(() => {
    mapKeys?.(key(code, extra));
  });

it("zooms from 75% in quarter steps between 25% and 250%, by keys and buttons", () => {
  act(() => root.render(<ReadOnlyMap session={session} pose={null} labelsEnabled onClose={() => {}} keys={keys} />));
  expect(zoomShown()).toBe("75%");
  for (let i = 0; i < 12; i += 1) press("Equal");
  expect(zoomShown()).toBe("250%");
  press("Minus", { shift: true });
  expect(zoomShown()).toBe("250%");
  const out = host.querySelector<HTMLButtonElement>('button[aria-label="onlineFloorPlan.zoomFloorPlanOut"]')!;
  for (let i = 0; i < 12; i += 1) act(() => out.click());
  expect(zoomShown()).toBe("25%");
  expect(host.querySelector("svg")!.getAttribute("width")).toBe(String(20 * 20 * 0.25));
});

it("marks the internet door as a portal with its label, and nothing answers a press", () => {
  const close = vi.fn();
  act(() =>
    root.render(
      <ReadOnlyMap session={session} pose={{ x: 1, z: 1, yaw: 0 }} labelsEnabled onClose={close} keys={keys} />,
    ),
  );
  expect(host.querySelector('[data-segment="door"]')!.classList.contains("vt-plan-portal")).toBe(true);
  expect(host.querySelector('[data-door-label="door"]')!.getAttribute("aria-label")).toBe("Next world");
  expect(host.querySelector("svg")!.getAttribute("data-editable")).toBe("false");
  act(() => host.querySelector('[data-segment="door"]')!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
  expect(close).not.toHaveBeenCalled();
  act(() =>
    root.render(<ReadOnlyMap session={session} pose={null} labelsEnabled={false} onClose={close} keys={keys} />),
  );
  expect(host.querySelector('[data-door-label="door"]')).toBeNull();
});
