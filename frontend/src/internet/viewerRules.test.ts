import { describe, expect, it } from "vitest";

import type { InternetSession, SpatialChunk } from "./types";
import { chunkRequest, MAP_ZOOM, playerCell, quickSearchItems, stepMapZoom, wantedChunks } from "./viewerRules";

const chunk = (id: string, x: number, z: number, size = 16): SpatialChunk => ({
  id,
  minGridX: x,
  maxGridX: x + size,
  minGridZ: z,
  maxGridZ: z + size,
});

// A 128 × 128 grid cut into 16-cell chunks, row by row.
const grid: SpatialChunk[] = [];
for (let z = 0; z < 128; z += 16) for (let x = 0; x < 128; x += 16) grid.push(chunk(`${x}/${z}`, x, z));

const world = (chunks: SpatialChunk[], loaded: string[] = []) =>
  ({
    room: { gridWidth: 128, gridDepth: 128 },
    spatialChunks: chunks,
    loadedChunkIds: loaded,
  }) as unknown as Pick<InternetSession, "room" | "spatialChunks" | "loadedChunkIds">;

// World metres to the pose of a cell's centre.
const at = (cellX: number, cellZ: number) => ({ x: cellX - 64 + 0.5, z: cellZ - 64 + 0.5 });

describe("chunk choice", () => {
  it.each([
    {
      name: "a corner chunk takes the chunks within 32 cells, in session order",
      pose: at(0, 0),
      want: ["0/0", "16/0", "32/0", "0/16", "16/16", "32/16", "0/32", "16/32", "32/32"],
    },
    {
      name: "a middle chunk has more than nine neighbours: the first nine are taken",
      pose: at(64, 64),
      want: ["32/32", "48/32", "64/32", "80/32", "96/32", "32/48", "48/48", "64/48", "80/48"],
    },
    { name: "the cell is clamped to the grid", pose: { x: -500, z: -500 }, want: wantedChunks(world(grid), at(0, 0)) },
  ])("$name", ({ pose, want }) => {
    expect(wantedChunks(world(grid), pose)).toEqual(want);
  });

  it("a chunk's max bound is exclusive and a cell outside every chunk wants nothing", () => {
    const two = [chunk("a", 0, 0), chunk("b", 100, 100)];
    expect(wantedChunks(world(two), at(15, 15))).toEqual(["a"]);
    expect(wantedChunks(world(two), at(16, 15))).toEqual([]);
    expect(playerCell({ x: 63.99, z: 80 }, 128, 128)).toEqual({ x: 127, z: 127 });
  });

  it.each([
    { name: "nothing wanted", chunks: [chunk("far", 100, 100)], loaded: [], inFlight: null, want: null },
    { name: "equal to the loaded list", chunks: [chunk("a", 0, 0)], loaded: ["a"], inFlight: null, want: null },
    { name: "equal to the list in flight", chunks: [chunk("a", 0, 0)], loaded: [], inFlight: "a", want: null },
    {
      name: "a new neighbourhood",
      chunks: [chunk("a", 0, 0), chunk("b", 16, 0)],
      loaded: ["a"],
      inFlight: null,
      want: ["a", "b"],
    },
    {
      name: "the in-flight key is the ids joined by NUL",
      chunks: [chunk("a", 0, 0), chunk("b", 16, 0)],
      loaded: [],
      inFlight: "a\u0000b",
      want: null,
    },
  ])("request: $name", ({ chunks, loaded, inFlight, want }) => {
    expect(chunkRequest(world(chunks, loaded), at(1, 1), inFlight)).toEqual(want);
  });
});

describe("map zoom", () => {
  it.each([
    [MAP_ZOOM.initial, 1, 1],
    [MAP_ZOOM.initial, -1, 0.5],
    [0.25, -1, 0.25],
    [2.5, 1, 2.5],
    [2.25, 1, 2.5],
    [0.5, -1, 0.25],
  ])("from %s one step %s gives %s", (from, direction, to) => {
    expect(stepMapZoom(from, direction as 1 | -1)).toBe(to);
  });

  it("covers 0.25 to 2.5 in ten quarter steps", () => {
    let zoom: number = MAP_ZOOM.min;
    const seen = [zoom];
    while (zoom < MAP_ZOOM.max) seen.push((zoom = stepMapZoom(zoom, 1)));
    expect(seen).toEqual([0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5]);
  });
});

describe("quick search items", () => {
  const texts = {
    t: (key: string, values?: Record<string, string | number>) => `${key}${values ? JSON.stringify(values) : ""}`,
    message: (text: string) => `[${text}]`,
  };
  const session = {
    room: { name: "Gallery" },
    boxes: [
      { id: "dir", name: "Photos" },
      { id: "file", name: "Readme" },
      { id: "decor", name: "Crate" },
    ],
    sources: [
      { objectId: "dir", sourceKind: "directory", rootEntryId: "r" },
      { objectId: "file", sourceKind: "file", rootEntryId: "f" },
    ],
    floorPlan: {
      wallPosters: [
        {
          id: "p1",
          kind: "internet_world",
          title: "",
          badge: "Next",
          body: null,
          altText: "door",
          sourceBox: undefined,
        },
      ],
    },
  } as unknown as InternetSession;

  it("lists included sources, posters and the open folder's entries", () => {
    const items = quickSearchItems(
      session,
      {
        objectId: "dir",
        view: {
          breadcrumbs: [],
          folders: [{ id: "sub", name: "Trips" }],
          files: [{ id: "img", name: "a.png" }],
        } as never,
      },
      texts,
    );
    expect(items).toEqual([
      {
        id: "box:dir",
        kind: "Folder",
        label: "Photos",
        detail: "Gallery · internetWorldViewer.publicReadOnlyWorld",
        keywords: "included public content",
      },
      {
        id: "box:file",
        kind: "File",
        label: "Readme",
        detail: "Gallery · internetWorldViewer.publicReadOnlyWorld",
        keywords: "included public content",
      },
      {
        id: "poster:p1",
        kind: "Poster",
        label: "app.untitledPoster",
        detail: "Gallery · [internet world]",
        keywords: "Next door",
      },
      {
        id: "folder-entry:sub",
        kind: "Folder",
        label: "Trips",
        detail: 'internetWorldViewer.insideValuePublicReadOnly{"value0":"Photos"}',
        keywords: "open folder entry",
      },
      {
        id: "file-entry:img",
        kind: "File",
        label: "a.png",
        detail: 'internetWorldViewer.insideValuePublicReadOnly{"value0":"Photos"}',
        keywords: "open file entry",
      },
    ]);
  });
});
