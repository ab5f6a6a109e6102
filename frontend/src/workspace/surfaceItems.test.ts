import { describe, expect, it } from "vitest";

import { placeNewScreen } from "./newScreenPlace";
import { itemsToPlace, readsOnScreen, roomSurfaceItems, surfaceContent, surfaceWheelTarget } from "./surfaceItems";
import type { WorkspaceItemDto } from "../client/workspaceRecords";

const item = (over: Partial<WorkspaceItemDto>): WorkspaceItemDto =>
  ({
    id: "i1",
    worldId: "w",
    itemKind: "text",
    objectId: "o1",
    sourceRef: null,
    contentType: "text/markdown",
    title: "T",
    presentationMode: "spatial",
    lifecycleStatus: "open",
    pinned: false,
    lastUsedAt: 0,
    revision: 1,
    transform: null,
    viewerState: { kind: "text" },
    ...over,
  }) as WorkspaceItemDto;

const posters = [
  { id: "source-poster", kind: "source" },
  { id: "terminal-poster", kind: "terminal" },
];

describe("what stands on a screen", () => {
  it.each([
    [item({ itemKind: "text", objectId: "box" }), "text", "document:loose:i1"],
    [item({ itemKind: "pdf", objectId: "box" }), "pdf", "document:loose:i1"],
    [item({ itemKind: "text", objectId: "source-poster" }), "wall_document", "document:wall:source-poster"],
    [item({ itemKind: "pdf", objectId: "source-poster" }), "wall_document", "document:wall:source-poster"],
    [item({ itemKind: "terminal", objectId: "terminal-poster" }), "terminal", null],
    [item({ itemKind: "youtube" }), "youtube", null],
    [item({ itemKind: "local_video" }), "local_video", null],
    [item({ itemKind: "image", objectId: "display-poster" }), "poster", null],
    [item({ itemKind: "svg", objectId: "source-poster" }), "poster", null],
  ])("%#: %s", (it, content, wheel) => {
    expect(surfaceContent(it, posters)).toBe(content);
    expect(surfaceWheelTarget(it, surfaceContent(it, posters))).toBe(wheel);
    // A screen that shows the poster leaves its reader (if any) to the overlay.
    expect(readsOnScreen(it)).toBe(content !== "poster");
  });

  const placed = { x: 0, y: 1.775, z: 0, rotationX: 0, rotationY: 0, rotationZ: 0, width: 4.9, height: 3.55 };
  it("draws placed, rendered screen items only, and places the rest once rendered", () => {
    const items = [
      item({ id: "a", transform: placed }),
      item({ id: "b" }),
      item({ id: "c", transform: placed, presentationMode: "overlay" }),
      item({ id: "d", itemKind: "expanded_folder" }),
      item({ id: "e", itemKind: "image" }),
      item({ id: "f", lifecycleStatus: "minimized" }),
      item({ id: "g" }),
      item({ id: "h", itemKind: "image", transform: placed }),
      item({ id: "i", itemKind: "native_app", transform: placed }),
      item({ id: "j", itemKind: "native_app" }),
    ];
    const rendered = new Set(["a", "b", "c", "d", "e", "f", "h", "i", "j"]);
    expect(roomSurfaceItems(items, rendered).map((i) => i.id)).toEqual(["a", "h"]);
    expect(itemsToPlace(items, rendered).map((i) => i.id)).toEqual(["b", "e"]);
  });

  it("draws a screen placed nearer where it was drawn, until it is moved", () => {
    const drawn = { ...placed, y: 1.6, z: -0.4, scale: 0.25 };
    const nearer = new Map([["a", { placed, drawn }]]);
    const rendered = new Set(["a", "b"]);
    const [standing] = roomSurfaceItems([item({ id: "a", transform: placed })], rendered, nearer);
    expect(standing!.drawn).toEqual(drawn);
    // Moved by the user to another cell, it stands at its own size where it was put.
    const moved = { ...placed, x: 3 };
    const [elsewhere] = roomSurfaceItems([item({ id: "a", transform: moved })], rendered, nearer);
    expect(elsewhere!.drawn).toEqual({ ...moved, scale: 1 });
    const [other] = roomSurfaceItems([item({ id: "b", transform: placed })], rendered, nearer);
    expect(other!.drawn).toEqual({ ...placed, scale: 1 });
  });

  it("keeps a new screen off the screens already standing", () => {
    const world = { gridWidth: 20, gridDepth: 20, boxes: [], containers: [], segments: [] };
    const view = { fieldOfView: 72, aspect: 1.6 };
    const first = placeNewScreen({ x: 0, z: 0, yaw: 0 }, world, [], view)!;
    const second = placeNewScreen({ x: 0, z: 0, yaw: 0 }, world, [first.transform], view)!;
    expect(first.cell).toEqual({ gridX: 8, gridZ: 5, turns: 0 });
    expect(second.cell).not.toEqual(first.cell);
    expect(Math.abs(second.cell.gridZ - first.cell.gridZ)).toBe(1);
  });
});
