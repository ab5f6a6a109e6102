// What the room's context clicks, selections and drags on walls, posters and the opened box's entries do:
// menus and dialogs opened, entries chosen and moved, posters moved along their wall, new managed items.
// The room's first frame runs none of it, so it loads once that frame is on the screen, or with the first
// such click, which waits for it (useRoomInteraction.ts).

import type { Dispatch } from "react";

import { isLooseBox } from "../../room/placement";
import type { InterfaceStore } from "../../store/interfaceState";
import { shownRoomSegments } from "../../store/roomBinding";
import type { ViewAction } from "../../store/viewState";
import type { ManagedEntryActions } from "../ManagedEntryOverlay";
import type { ManagedEntryAction } from "../managedEntryState";
import type { ShownManagedFolder } from "../managed/useShownManagedFolder";
import { posterMoveInput } from "../posterMove";
import type { RoomInteraction } from "../RoomStage";
import { containersOf } from "./planContainers";

export type RoomClicks = Required<
  Pick<
    RoomInteraction,
    | "onToggleCleanupSelection"
    | "onContext"
    | "onToggleManagedEntrySelection"
    | "onMoveManagedEntry"
    | "onMoveWallPoster"
    | "onSegmentClick"
    | "onPosterContext"
    | "onAddManagedItem"
  >
>;

export interface RoomClickOptions {
  store: InterfaceStore;
  dispatch: Dispatch<ViewAction>;
  managedDispatch: Dispatch<ManagedEntryAction>;
  shownFolder: ShownManagedFolder | null;
  managedActions: ManagedEntryActions;
}

export function roomClicks({
  store,
  dispatch,
  managedDispatch,
  shownFolder,
  managedActions,
}: RoomClickOptions): RoomClicks {
  return {
    onToggleCleanupSelection: (id) => {
      const s = store.getState();
      const box = s.boxes.find((b) => b.id === id);
      if (box)
        dispatch({ type: "toggleCleanup", boxId: id, loose: isLooseBox(box, s.boxes, containersOf(s.floorPlan)) });
    },
    onContext: (target) => {
      if (target.target === "box") {
        store.getState().selectBox(target.boxId);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "box", boxId: target.boxId } });
      } else if (target.target === "managedEntry") {
        const entry = shownFolder?.entries.find((e) => e.id === target.entryId && e.kind === target.entryKind);
        if (shownFolder && entry) managedDispatch({ type: "open", boxId: shownFolder.boxId, entry });
      } else if (target.target === "cabinet") {
        store.getState().selectBox(null);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "cabinet", cabinetId: target.cabinetId } });
      } else {
        store.getState().selectBox(null);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "floor", placement: target.placement } });
      }
    },
    onToggleManagedEntrySelection: (entryId) => {
      const entry = shownFolder?.entries.find((e) => e.id === entryId);
      if (entry) managedDispatch({ type: "toggle", entry });
    },
    onMoveManagedEntry: (entryId, kind, targetFolderId) => {
      const entry = shownFolder?.entries.find((e) => e.id === entryId && e.kind === kind);
      if (entry) void managedActions.move(entry, targetFolderId);
    },
    onMoveWallPoster: (posterId, segmentId, side, span) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId);
      if (poster)
        void store.getState().updateSourceWallPosterAppearance(posterMoveInput(poster, segmentId, side, span));
    },
    onSegmentClick: (segmentId, side) => {
      const s = store.getState();
      if (!s.room || !s.floorPlan) return;
      const segment = shownRoomSegments(s.room, s.floorPlan).find((candidate) => candidate.id === segmentId);
      if (segment?.kind === "door") {
        if (s.preferences) dispatch({ type: "openDialog", dialog: { kind: "doorSettings", segmentId } });
      } else if (segment?.kind === "wall" || segment?.kind === "window") {
        dispatch({ type: "openDialog", dialog: { kind: "wallSettings", segmentId, side } });
      }
    },
    onPosterContext: (posterId) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId) as
        { segmentId: string; side?: string } | undefined;
      if (poster?.side)
        dispatch({
          type: "openDialog",
          dialog: { kind: "wallSettings", segmentId: poster.segmentId, side: poster.side },
        });
    },
    onAddManagedItem: (at, kind) => {
      const s = store.getState();
      void (kind === "directory"
        ? s.addManagedFolder(null, at.gridX, at.gridY, at.gridZ)
        : s.addManagedFile(null, at.gridX, at.gridY, at.gridZ));
    },
  };
}
