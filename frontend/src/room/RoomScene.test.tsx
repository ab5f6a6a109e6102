// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { GRAPHICS_PRESETS } from "./graphicsPresets";
import { enterLookMode, resetLookModeForTests, setNativeLookPort, takeCarriedLook } from "./lookMode";
import { RoomScene } from "./RoomScene";
import type { RoomSceneProps } from "./roomSceneProps";
import { host, root, setUpTestRoot } from "../testRoot";

// The engine's canvas stands in as a plain canvas element, made anew whenever the room's canvas is; the
// room's content is left out.
vi.mock("@react-three/fiber", () => ({ Canvas: () => <canvas className="probe" /> }));
vi.mock("./scene/RoomContent", () => ({ RoomContent: () => null }));

const world = { room: { id: "room", name: "Room", gridWidth: 20, gridDepth: 20 } };
const scene = (graphics: object) =>
  (<RoomScene {...({ world, preferences: { graphics } } as unknown as RoomSceneProps)} />) as never;
const shownCanvas = () => host.querySelector<HTMLCanvasElement>("canvas.probe")!;

function shellPort() {
  const calls: string[] = [];
  setNativeLookPort({
    inDesktopShell: () => true,
    setNativeLookMode: (active) => (calls.push(`set:${active}`), Promise.resolve()),
    recenterNativeLook: () => Promise.resolve(),
    report: () => undefined,
  });
  return calls;
}

describe("the room's look across its canvases", () => {
  afterEach(() => resetLookModeForTests());
  setUpTestRoot();

  it("carries a held look to the canvas made for a lower anti-aliasing, and ends it on leaving the room", () => {
    const calls = shellPort();
    act(() => root.render(scene(GRAPHICS_PRESETS.medium)));
    const first = shownCanvas();
    enterLookMode(first);
    act(() => root.render(scene({ ...GRAPHICS_PRESETS.medium, antiAliasing: false })));
    const second = shownCanvas();
    expect(second).not.toBe(first);
    expect(first.isConnected).toBe(false);
    expect(takeCarriedLook(second)).toBe(true);
    expect(calls).toEqual(["set:true"]);

    act(() => root.render(<p />));
    expect(calls).toEqual(["set:true", "set:false"]);
  });

  it("carries nothing when the room is left with its canvas", () => {
    const calls = shellPort();
    act(() => root.render(scene(GRAPHICS_PRESETS.medium)));
    enterLookMode(shownCanvas());
    act(() => root.render(<p />));
    expect(calls).toEqual(["set:true", "set:false"]);
    const next = document.createElement("canvas");
    document.body.append(next);
    expect(takeCarriedLook(next)).toBe(false);
    next.remove();
  });
});
