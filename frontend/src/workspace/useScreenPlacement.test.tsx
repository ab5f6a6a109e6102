// @vitest-environment jsdom
// A new screen's place before its placing code is there: placed once the code has loaded; a failed load
// says so and the next change of the open items tries again.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { root, setUpTestRoot } from "../testRoot";
import { emptySessionState, type WorkspaceSessionController } from "./WorkspaceSessionController";
import { screenPlacementCode, useScreenPlacement } from "./useScreenPlacement";

// The placing code cannot be fetched the first time it is asked for, as after a lost connection.
const placingLoad = vi.hoisted(() => ({ attempts: 0 }));
vi.mock("./newScreenPlace", async (original) => {
  placingLoad.attempts += 1;
  if (placingLoad.attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
  return original();
});

setUpTestRoot();

const opened = (id: string) =>
  ({
    id,
    worldId: "w",
    itemKind: "text",
    objectId: `box-${id}`,
    presentationMode: "spatial",
    lifecycleStatus: "open",
    transform: null,
  }) as unknown as WorkspaceItemDto;

describe("placing a new screen", () => {
  it("says so when the placing code could not be loaded, and places the screens on the next change", async () => {
    const placed: unknown[][] = [];
    const notices: string[] = [];
    const controller = {
      state: emptySessionState(),
      updateWorkspaceTransform: (...args: unknown[]) => void placed.push(args),
    } as unknown as WorkspaceSessionController;
    function Probe({ items }: { items: WorkspaceItemDto[] }) {
      const state = {
        ...emptySessionState(),
        items: new Map(items.map((item) => [item.id, item])),
        renderedItemIds: new Set(items.map((item) => item.id)),
      };
      useScreenPlacement({
        controller,
        state,
        world: () => ({ gridWidth: 20, gridDepth: 20, boxes: [], containers: [], segments: [] }),
        player: () => ({ x: 0, z: 0, yaw: 0 }),
        view: () => ({ fieldOfView: 72, aspect: 1.6 }),
        notify: (text) => notices.push(text),
        ready: true,
      });
      return null;
    }
    // Each load ends (failed or done) before the test looks; the render it causes runs then.
    const loadEnded = () => act(async () => void (await screenPlacementCode.load().catch(() => undefined)));
    act(() => root.render(<Probe items={[opened("i1")]} />));
    await loadEnded();
    expect(notices).toEqual(["Something went wrong while running the local operation."]);
    expect(placed).toEqual([]);

    act(() => root.render(<Probe items={[opened("i1"), opened("i2")]} />));
    await loadEnded();
    expect(placingLoad.attempts).toBe(2);
    expect(placed.map((args) => args[0])).toEqual(["i1", "i2"]);
    expect(placed[0]!.slice(1)).toEqual([8, 5, 0]);
    expect(notices).toHaveLength(1);
  });
});
