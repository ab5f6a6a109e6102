// What the layers over the room leave to the room: whether anything covers it (its own keys, picking and
// menus then wait), what the walker may still do under the cover, and whether the interaction overlay
// shows at all. Pure: the view says what is open, this module decides.

import { surfaceContent, type SurfacePoster } from "../workspace/surfaceItems";
import type { WorkspaceSessionState } from "../workspace/WorkspaceSessionController";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import type { ViewFlags } from "./keyMap";

export interface RoomCovers {
  /** A menu, properties or rename card. */
  card: boolean;
  /** Any dialog or panel: help, settings, a room dialog, the password or unlock question, quick search,
   *  the floor-plan editor, the world selector, the open-items list. */
  dialogOrPanel: boolean;
  managedEntry: boolean;
  /** A reader over the room; a poster overlay is one. */
  reader: boolean;
  /** The program portal from the moment its poster is entered; ready once the window is docked. */
  programPortal: { ready: boolean } | null;
}

export interface RoomCover {
  overlayOpen: boolean;
  /** Before a docked program the player may walk away, which hands the program back to the world. */
  allowMovementWhenOverlayOpen: boolean;
  /** A menu alone leaves the zoom to the room. */
  allowFieldOfViewZoomWhenOverlayOpen: boolean;
}

export function roomCover(c: RoomCovers): RoomCover {
  const others = c.dialogOrPanel || c.managedEntry || c.reader || c.programPortal !== null;
  return {
    overlayOpen: c.card || others,
    allowMovementWhenOverlayOpen: c.programPortal?.ready === true,
    allowFieldOfViewZoomWhenOverlayOpen: c.card && !others,
  };
}

/** What is open over the room, as the view, the opening flow and the open items tell it. */
export interface OverRoom {
  card: boolean;
  dialog: boolean;
  panel: boolean;
  /** The world password question. */
  password: boolean;
  /** The question that unlocks a locked door's world. */
  unlock: boolean;
  /** The open-items switcher. */
  switcher: boolean;
  /** A dialog of the page itself (the loopback host's chooser). */
  pageDialog: boolean;
  managedEntry: boolean;
  /** An opened box shows its contents. */
  openedBox: boolean;
  /** A reader shows, on its screen or over the room. */
  readerShown: boolean;
  /** A reader shows over the room. */
  readerOverRoom: boolean;
  programPortal: { ready: boolean } | null;
}

export interface RoomLayers {
  covers: RoomCovers;
  /** The pointer look is released while one of these is open. */
  takesOver: boolean;
  /** Files dropped from outside wait while anything is open over the room. */
  holdsDrops: boolean;
}

export function roomLayers(o: OverRoom): RoomLayers {
  const dialogOrPanel = o.dialog || o.panel;
  return {
    covers: {
      card: o.card,
      dialogOrPanel: dialogOrPanel || o.password || o.unlock || o.switcher || o.pageDialog,
      managedEntry: o.managedEntry,
      reader: o.readerOverRoom,
      programPortal: o.programPortal,
    },
    takesOver: o.card || dialogOrPanel || o.managedEntry || o.switcher || o.unlock || o.readerOverRoom,
    holdsDrops:
      o.card ||
      dialogOrPanel ||
      o.password ||
      o.managedEntry ||
      o.openedBox ||
      o.readerShown ||
      o.programPortal !== null,
  };
}

/** The focused reader over the room shows a wall poster: a poster in the viewer or a wall document read
 *  flat. */
export function isPosterOverlay(overlayItem: WorkspaceItemDto | null, posters: readonly SurfacePoster[]): boolean {
  if (!overlayItem) return false;
  const content = surfaceContent(overlayItem, posters);
  return content === "poster" || content === "wall_document";
}

/** The interaction overlay (its card and the clean-up bar, with their keys) steps aside for these. */
export function interactionOverlayShown(open: {
  quickSearch: boolean;
  floorPlanEditor: boolean;
  managedEntry: boolean;
  posterOverlay: boolean;
}): boolean {
  return !open.quickSearch && !open.floorPlanEditor && !open.managedEntry && !open.posterOverlay;
}

type ShownItems = Pick<WorkspaceSessionState, "items" | "focusedItemId" | "renderedItemIds">;

/** The YouTube item whose player shows, on its screen or over the room; the focused one first. */
export function activeVideoItem(shown: ShownItems): WorkspaceItemDto | null {
  const playing = (item: WorkspaceItemDto | undefined) =>
    item?.itemKind === "youtube" && item.lifecycleStatus === "open" && shown.renderedItemIds.has(item.id);
  const focused = shown.focusedItemId ? shown.items.get(shown.focusedItemId) : undefined;
  if (focused && playing(focused)) return focused;
  for (const item of shown.items.values()) if (playing(item)) return item;
  return null;
}

/** The key flags the open items decide: a poster (or a wall document read flat) over the room, a wall
 *  document read on its wall, a video player, a focused terminal and a focused document that keeps Escape.
 *  `overlayItem` is the focused item whose reader shows over the room. */
export function openItemKeyFlags(
  shown: ShownItems,
  overlayItem: WorkspaceItemDto | null,
  posters: readonly SurfacePoster[],
): Pick<ViewFlags, "posterOverlay" | "wallDocument" | "videoPlayer" | "focusedTerminal" | "documentKeepsEscape"> {
  const item = shown.focusedItemId ? shown.items.get(shown.focusedItemId) : undefined;
  // A minimised item gave its keys back to the room.
  const focused = item && item.lifecycleStatus !== "minimized" ? item : null;
  return {
    posterOverlay: isPosterOverlay(overlayItem, posters),
    wallDocument:
      focused !== null &&
      surfaceContent(focused, posters) === "wall_document" &&
      focused.lifecycleStatus === "open" &&
      shown.renderedItemIds.has(focused.id),
    videoPlayer: activeVideoItem(shown) !== null,
    focusedTerminal: focused?.itemKind === "terminal",
    documentKeepsEscape: focused?.itemKind === "text" || focused?.itemKind === "pdf",
  };
}
