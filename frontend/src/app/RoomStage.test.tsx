// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { RoomSceneProps } from "../room";
import RoomStage from "./RoomStage";
import { host, root, setUpTestRoot } from "../testRoot";

// The room itself stands in as a probe that counts how often it is drawn and keeps its latest properties.
const scene = vi.hoisted(() => ({ renders: 0, props: null as RoomSceneProps | null }));
vi.mock("../room/RoomScene", () => ({
  RoomScene: (props: RoomSceneProps) => {
    scene.renders += 1;
    scene.props = props;
    return null;
  },
}));

const room = { id: "room", name: "My room", gridWidth: 200, gridDepth: 200 } as never;
const floorPlan = { roomId: "room", gridWidth: 200, gridDepth: 200, segments: [], lights: [] } as never;

describe("RoomStage", () => {
  beforeEach(() => {
    scene.renders = 0;
    scene.props = null;
  });
  setUpTestRoot();

  it("shows the name under the crosshair without drawing the room again", () => {
    act(() =>
      root.render(
        <RoomStage
          room={room}
          boxes={[]}
          floorPlan={floorPlan}
          preferences={null}
          teleportRequest={null}
          overlayOpen={false}
          allowMovementWhenOverlayOpen={false}
          allowFieldOfViewZoomWhenOverlayOpen={false}
          busyId={null}
          onPlayerPoseChange={() => undefined}
        />,
      ),
    );
    const status = host.querySelector(".vt-status");
    expect(status?.textContent).toBe("");
    const drawn = scene.renders;

    for (const [name, shown] of [
      ["Getting started", "Getting started"],
      ["Getting started", "Getting started"],
      ["\u202Eevil", "\u202Eevil"],
      [null, ""],
    ] as const) {
      act(() => scene.props?.onCrosshairTargetChange?.(name));
      expect(host.querySelector(".vt-status")?.textContent).toBe(shown);
      expect(host.querySelector(".vt-status")?.getAttribute("title") ?? null).toBe(name);
    }
    expect(scene.renders).toBe(drawn);
  });
});
