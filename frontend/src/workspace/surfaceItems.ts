// Which open items stand in the room as screens, what reader their screen carries, and where a new one
// is placed.

import {
  SURFACE_HEIGHT,
  SURFACE_WIDTH,
  isSpatialItem,
  looseDocumentWheelTarget,
  newSurfaceCell,
  surfaceCellOf,
  surfaceRect,
  surfaceTransformFor,
  wallDocumentWheelTarget,
  type SurfaceCell,
  type SurfaceTransform,
  type SurfaceWorld,
  type ViewShape,
} from "../room/spatialSurfaces";
import type { PlacementWorld } from "../room/placement";
import type { WorkspaceItemDto } from "../client/workspaceRecords";

/** What stands on an item's screen. */
export type SurfaceContent =
  | "wall_document" // a source poster's Markdown or PDF, read-only
  | "text" // a text file opened from a box
  | "pdf" // a PDF opened from a box
  | "terminal"
  | "youtube"
  | "local_video" // drawn by the room on the screen itself
  | "poster"; // the poster's picture on the screen

export interface SurfacePoster {
  id: string;
  kind: string;
}

export function surfaceContent(item: WorkspaceItemDto, posters: readonly SurfacePoster[]): SurfaceContent {
  const poster = posters.find((candidate) => candidate.id === item.objectId);
  switch (item.itemKind) {
    case "text":
    case "pdf":
      if (poster?.kind === "source") return "wall_document";
      return item.itemKind;
    case "terminal":
      return "terminal";
    case "youtube":
      return "youtube";
    case "local_video":
      return "local_video";
    default:
      return "poster";
  }
}

type ScreenItem = Pick<WorkspaceItemDto, "itemKind" | "presentationMode" | "lifecycleStatus">;

/** Every spatial item but a folder or a program has a screen in the room. A program's last window
 *  picture shows on its poster instead: a screen placed before the player, who stands before that poster
 *  while the program is docked, would hide the poster whose launch resumes the program. */
export const standsOnScreen = (item: ScreenItem) => isSpatialItem(item) && item.itemKind !== "native_app";

/** Kinds whose reader or player is laid onto the screen; the screen of a picture or an SVG poster shows
 *  the poster, which opens in the poster overlay as well. */
const SCREEN_READERS: ReadonlySet<string> = new Set(["text", "pdf", "terminal", "youtube", "local_video"]);

export const readsOnScreen = (item: ScreenItem) => SCREEN_READERS.has(item.itemKind) && isSpatialItem(item);

/** The items the room draws as screens: spatial, placed, and within the render budget. */
export function roomSurfaceItems(
  items: Iterable<WorkspaceItemDto>,
  rendered: ReadonlySet<string>,
): (WorkspaceItemDto & { transform: SurfaceTransform })[] {
  const shown: (WorkspaceItemDto & { transform: SurfaceTransform })[] = [];
  for (const item of items)
    if (standsOnScreen(item) && item.transform && rendered.has(item.id))
      shown.push(item as WorkspaceItemDto & { transform: SurfaceTransform });
  return shown;
}

/** The wheel target of the reader on an item's screen, if it carries one the wheel can steer. */
export function surfaceWheelTarget(item: WorkspaceItemDto, content: SurfaceContent): string | null {
  if (content === "wall_document") return wallDocumentWheelTarget(item.objectId);
  if (content === "text" || content === "pdf") return looseDocumentWheelTarget(item.id);
  return null;
}

/** Items waiting for a place: spatial, rendered, not a folder, without a transform. */
export function itemsToPlace(items: Iterable<WorkspaceItemDto>, rendered: ReadonlySet<string>): WorkspaceItemDto[] {
  return [...items].filter((item) => standsOnScreen(item) && item.transform === null && rendered.has(item.id));
}

/** Where a new screen goes among what stands in the room, the other screens included, for a player who
 *  sees the room through `view`. */
export function placeNewScreen(
  player: { x: number; z: number; yaw: number },
  world: PlacementWorld,
  screens: readonly (WorkspaceItemDto["transform"] | null)[],
  view: ViewShape,
): { cell: SurfaceCell; transform: SurfaceTransform } | null {
  const surfaces = screens
    .map((transform) => (transform ? surfaceCellOf(transform, world.gridWidth, world.gridDepth) : null))
    .filter((cell): cell is SurfaceCell => cell !== null)
    .map((cell) => surfaceRect(cell, SURFACE_WIDTH));
  const surfaceWorld: SurfaceWorld = { ...world, surfaces };
  const cell = newSurfaceCell(player, surfaceWorld, view);
  if (!cell) return null;
  return {
    cell,
    transform: surfaceTransformFor(cell, world.gridWidth, world.gridDepth, SURFACE_WIDTH, SURFACE_HEIGHT),
  };
}
