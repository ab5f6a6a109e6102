// The viewer's pure rules: which chunks a pose needs, the map's zoom steps, what a poster does in a public
// world, and the quick-search items of a shown session.

import type { PosterPlace } from "../room/approachSpots";
import { posterLayout } from "../room/posterLayout";
import type { PlanSegment, PlayerPose } from "../room/types";
import type { FolderViewDto, InternetPoster, InternetSession, SpatialChunk } from "./types";
import type { SearchItem } from "../search/searchRules";

export type { SearchItem };

/** Chunks whose corner lies this many cells or fewer from the player's chunk are wanted. */
export const CHUNK_NEIGHBOURHOOD_CELLS = 32;
export const MAX_WANTED_CHUNKS = 9;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The grid cell under the player, clamped to the grid. */
export function playerCell(pose: Pick<PlayerPose, "x" | "z">, gridWidth: number, gridDepth: number) {
  return {
    x: clamp(Math.floor(pose.x + gridWidth / 2), 0, Math.max(0, gridWidth - 1)),
    z: clamp(Math.floor(pose.z + gridDepth / 2), 0, Math.max(0, gridDepth - 1)),
  };
}

const contains = (chunk: SpatialChunk, x: number, z: number) =>
  x >= chunk.minGridX && x < chunk.maxGridX && z >= chunk.minGridZ && z < chunk.maxGridZ;

/** The chunks the player's neighbourhood needs, in the session's order; empty outside every chunk. */
export function wantedChunks(
  session: Pick<InternetSession, "room" | "spatialChunks">,
  pose: Pick<PlayerPose, "x" | "z">,
): string[] {
  const cell = playerCell(pose, session.room.gridWidth, session.room.gridDepth);
  const home = session.spatialChunks.find((chunk) => contains(chunk, cell.x, cell.z));
  if (!home) return [];
  return session.spatialChunks
    .filter(
      (chunk) =>
        Math.abs(chunk.minGridX - home.minGridX) <= CHUNK_NEIGHBOURHOOD_CELLS &&
        Math.abs(chunk.minGridZ - home.minGridZ) <= CHUNK_NEIGHBOURHOOD_CELLS,
    )
    .slice(0, MAX_WANTED_CHUNKS)
    .map((chunk) => chunk.id);
}

/** The key of a chunk list: its ids joined by NUL. */
export const chunkKey = (ids: readonly string[]) => ids.join("\u0000");

/** The chunk list to request for a pose, or null when nothing is to be asked (none wanted, the loaded
 *  list, or the list already in flight). */
export function chunkRequest(
  session: Pick<InternetSession, "room" | "spatialChunks" | "loadedChunkIds">,
  pose: Pick<PlayerPose, "x" | "z">,
  inFlight: string | null,
): string[] | null {
  const wanted = wantedChunks(session, pose);
  if (wanted.length === 0) return null;
  const key = chunkKey(wanted);
  if (key === chunkKey(session.loadedChunkIds) || key === inFlight) return null;
  return wanted;
}

export const MAP_ZOOM = { initial: 0.75, min: 0.25, max: 2.5, step: 0.25 } as const;

/** The map's zoom one step in (1) or out (-1), kept in its range. */
export function stepMapZoom(zoom: number, direction: 1 | -1): number {
  const next = Math.round((zoom + direction * MAP_ZOOM.step) / MAP_ZOOM.step) * MAP_ZOOM.step;
  return clamp(next, MAP_ZOOM.min, MAP_ZOOM.max);
}

export type PosterLaunch =
  { type: "load"; url: string } | { type: "openBox"; boxId: string } | { type: "display" } | { type: "inactive" };

/** What launching a poster does in a public world: website, terminal and program posters stay inactive. */
export function posterLaunch(poster: Pick<InternetPoster, "kind" | "internetTargetUrl" | "sourceBox">): PosterLaunch {
  if (poster.kind === "internet_world" && poster.internetTargetUrl)
    return { type: "load", url: poster.internetTargetUrl };
  if (poster.kind === "source" && poster.sourceBox) return { type: "openBox", boxId: poster.sourceBox.id };
  if (poster.kind === "display") return { type: "display" };
  return { type: "inactive" };
}

/** Where a poster hangs on the floor plane and the way it faces, or null when its wall is unknown. */
export function posterPlace(
  poster: InternetPoster,
  segments: readonly PlanSegment[],
  gridWidth: number,
  gridDepth: number,
): PosterPlace | null {
  const layout = posterLayout(
    {
      id: poster.id,
      segmentId: poster.segmentId,
      coveredSegmentIds: poster.coveredSegmentIds ?? [],
      side: poster.side ?? "positive",
      heightMeters: poster.heightMeters ?? 1.6,
      verticalCenterMeters: poster.verticalCenterMeters ?? 1.6,
    },
    new Map(segments.map((segment) => [segment.id, segment])),
    gridWidth,
    gridDepth,
  );
  if (!layout) return null;
  return {
    centre: { x: layout.x, z: layout.z },
    facing: { x: Math.sin(layout.rotationY), z: Math.cos(layout.rotationY) },
    program: false,
  };
}

/** One quick-search row (the shape quick search lists and activates). */

export interface SearchTexts {
  /** A catalog key in the current language. */
  t(key: string, values?: Record<string, string | number>): string;
  /** A system text in the current language (unchanged when the catalog lacks it). */
  message(text: string): string;
}

/** The rows quick search offers in a public world: included sources, posters, and the open folder's page. */
export function quickSearchItems(
  session: InternetSession,
  folder: { objectId: string; view: FolderViewDto | null } | null,
  texts: SearchTexts,
): SearchItem[] {
  const room = session.room.name;
  const items: SearchItem[] = [];
  const sources = new Map(session.sources.map((source) => [source.objectId, source]));
  for (const box of session.boxes) {
    const source = sources.get(box.id);
    if (!source) continue;
    items.push({
      id: `box:${box.id}`,
      kind: source.sourceKind === "directory" ? "Folder" : "File",
      label: box.name,
      detail: `${room} · ${texts.t("internetWorldViewer.publicReadOnlyWorld")}`,
      keywords: "included public content",
    });
  }
  for (const poster of session.floorPlan.wallPosters ?? []) {
    items.push({
      id: `poster:${poster.id}`,
      kind: "Poster",
      label: poster.title || texts.t("app.untitledPoster"),
      detail: `${room} · ${texts.message(String(poster.kind ?? "").replace(/_/g, " "))}`,
      keywords: [poster.badge, poster.body, poster.altText, poster.sourceBox?.name]
        .filter((text): text is string => Boolean(text))
        .join(" "),
    });
  }
  const view = folder?.view;
  if (folder && view) {
    const box = session.boxes.find((candidate) => candidate.id === folder.objectId);
    const name = view.breadcrumbs[view.breadcrumbs.length - 1]?.name ?? box?.name ?? "open folder";
    const detail = texts.t("internetWorldViewer.insideValuePublicReadOnly", { value0: name });
    for (const entry of view.folders)
      items.push({
        id: `folder-entry:${entry.id}`,
        kind: "Folder",
        label: entry.name,
        detail,
        keywords: "open folder entry",
      });
    for (const entry of view.files)
      items.push({
        id: `file-entry:${entry.id}`,
        kind: "File",
        label: entry.name,
        detail,
        keywords: "open file entry",
      });
  }
  return items;
}
