// Which open items stand in the room as screens and what reader their screen carries (where a new one is
// placed: newScreenPlace.ts).

import {
  isSpatialItem,
  looseDocumentWheelTarget,
  wallDocumentWheelTarget,
  type DrawnSurface,
  type SurfaceTransform,
} from "../room/spatialSurfaces";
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

/** An item the room draws as a screen, with where its screen is drawn. */
export type RoomSurfaceItem = WorkspaceItemDto & { transform: SurfaceTransform; drawn: DrawnSurface };

const sameStand = (a: SurfaceTransform, b: SurfaceTransform) =>
  Math.abs(a.x - b.x) < 1e-6 && Math.abs(a.z - b.z) < 1e-6 && Math.abs(a.rotationY - b.rotationY) < 1e-6;

/** Where a screen placed nearer than its transform is drawn, and the transform it was placed at. */
export interface NearerDrawing {
  placed: SurfaceTransform;
  drawn: DrawnSurface;
}

/** The items the room draws as screens: spatial, placed, and within the render budget. Each is drawn at
 *  its transform, or where `nearer` holds a drawing for it made for the transform it still has (a screen
 *  opened before a wall too near, until it is moved). */
export function roomSurfaceItems(
  items: Iterable<WorkspaceItemDto>,
  rendered: ReadonlySet<string>,
  nearer: ReadonlyMap<string, NearerDrawing> = new Map(),
): RoomSurfaceItem[] {
  const shown: RoomSurfaceItem[] = [];
  for (const item of items) {
    const transform = item.transform;
    if (!standsOnScreen(item) || !transform || !rendered.has(item.id)) continue;
    const drawing = nearer.get(item.id);
    const drawn = drawing && sameStand(drawing.placed, transform) ? drawing.drawn : { ...transform, scale: 1 };
    shown.push({ ...item, transform, drawn });
  }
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
