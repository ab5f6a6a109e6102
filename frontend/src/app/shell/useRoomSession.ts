// The live parts of the shown world that the view runs: the player's moves (with presence and the lock
// check), the open items and their screens, the program portal, the opened managed folder and the way
// into internet worlds. Each part reaches the others through refs holding their latest render.

import { useRef, type Dispatch, type RefObject } from "react";

import type { InterfaceStore } from "../../store/interfaceState";
import type { WallPosterDto } from "../../store/records";
import type { SoundCue } from "../../store/services";
import type { ViewAction, ViewState } from "../../store/viewState";
import type { SurfacePoster } from "../../workspace/surfaceItems";
import { overlayReaderItem } from "../../workspace/readerItems";
import { useShownManagedFolder } from "../managed/useShownManagedFolder";
import type { ManagedEntryAction, ManagedEntryState } from "../managedEntryState";
import { useInternetEntry } from "../opening/useInternetEntry";
import { openItemKeyFlags } from "../roomCover";
import { usePlacedScreens } from "../stage/usePlacedScreens";
import { usePlayerMoves } from "../stage/usePlayerMoves";
import type { usePlayerPlacement } from "../stage/usePlayerPlacement";
import { useViewOpenItems } from "../stage/useViewOpenItems";
import type { InternetTransition } from "../useInternetTransition";
import { useProgramPortal, type ProgramPortal } from "../useProgramPortal";
import type { WorldEntry } from "../worldEntry";

export interface RoomSessionOptions {
  store: InterfaceStore;
  entry: WorldEntry;
  shown: {
    worldId: string | null;
    roomShown: boolean;
    workspaceShortId: string | null;
    wallPosters: readonly WallPosterDto[];
  };
  placement: ReturnType<typeof usePlayerPlacement>;
  view: RefObject<ViewState>;
  dispatch: Dispatch<ViewAction>;
  managed: ManagedEntryState;
  managedRef: RefObject<ManagedEntryState>;
  managedDispatch: Dispatch<ManagedEntryAction>;
  cancelPendingDrop(): void;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

export function useRoomSession(o: RoomSessionOptions) {
  const { store, entry, shown, placement, view, dispatch, managedDispatch, notify, playCue } = o;
  // The way into public internet worlds; doors, portals, posters and quick search enter through it.
  const internetRef = useRef<InternetTransition | null>(null);
  const { presence, move, teleports, teleportsRef } = usePlayerMoves({
    store,
    entry,
    placement,
    workspaceShortId: shown.workspaceShortId,
    worldId: shown.worldId,
    view,
    dispatch,
    internet: internetRef,
    notify,
    playCue,
  });
  const programPortalRef = useRef<{ launch(posterId: string): Promise<void>; portal: ProgramPortal | null } | null>(
    null,
  );
  const { openItems, workspaceRef } = useViewOpenItems({
    store,
    worldId: shown.worldId,
    dispatch,
    managed: o.managedRef,
    managedDispatch,
    programPortal: programPortalRef,
    reportedPose: () => teleportsRef.current.pose.current,
    notify,
    playCue,
  });
  const surfaceItems = usePlacedScreens({
    store,
    entry,
    openItems,
    reportedPose: teleports.pose,
    ready: shown.roomShown,
    notify,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
  });
  const programPortal = useProgramPortal({
    store,
    controller: openItems.controller,
    playCue,
    notify,
    move,
    currentPose: () => teleportsRef.current.pose.current,
    resumeLook: () => dispatch({ type: "resumeLook" }),
    pauseRecording: () => entry.pauseRecording(),
    resumeRecording: () => entry.resumeRecording(),
  });
  programPortalRef.current = programPortal;
  // What the open items hold off from the room's keys; a poster (or a wall document read flat) over the
  // room also makes the interaction overlay step aside.
  const itemKeyFlags = openItemKeyFlags(
    openItems.state,
    overlayReaderItem(openItems.state),
    shown.wallPosters as unknown as readonly SurfacePoster[],
  );
  const itemKeyFlagsRef = useRef(itemKeyFlags);
  itemKeyFlagsRef.current = itemKeyFlags;
  const folder = useShownManagedFolder({
    store,
    opened: openItems.opened,
    managed: o.managed,
    managedDispatch,
    dispatch,
  });
  const internetEntry = useInternetEntry({
    store,
    entry,
    dispatch,
    managedDispatch,
    workspace: workspaceRef,
    teleports: teleportsRef,
    presence: presence.controller,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
    cancelPendingDrop: o.cancelPendingDrop,
  });
  internetRef.current = internetEntry.internet;

  return {
    presence,
    teleports,
    teleportsRef,
    openItems,
    workspaceRef,
    surfaceItems,
    programPortal,
    programPortalRef,
    itemKeyFlags,
    itemKeyFlagsRef,
    ...folder,
    internet: internetEntry.internet,
    internetShown: internetEntry.shown,
    internetShownRef: internetEntry.shownRef,
    internetRef,
  };
}
