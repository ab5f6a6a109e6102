// The live parts of the shown world that the view runs: the player's moves (with presence and the lock
// check), the open items and their screens, the program portal, the opened managed folder and the way
// into internet worlds. Each part puts its latest render in the view's store, where the others read it.

import type { InterfaceStore } from "../../store/interfaceState";
import type { WallPosterDto } from "../../store/records";
import type { SoundCue } from "../../store/services";
import type { SurfacePoster } from "../../workspace/surfaceItems";
import { overlayReaderItem } from "../../workspace/readerItems";
import { useShownManagedFolder } from "../managed/useShownManagedFolder";
import { useInternetEntry } from "../opening/useInternetEntry";
import { openItemKeyFlags } from "../roomCover";
import { usePlacedScreens } from "../stage/usePlacedScreens";
import { usePlayerMoves } from "../stage/usePlayerMoves";
import type { usePlayerPlacement } from "../stage/usePlayerPlacement";
import { useViewOpenItems } from "../stage/useViewOpenItems";
import { useProgramPortal } from "../useProgramPortal";
import type { WorldEntry } from "../worldEntry";
import { playerPoseOf, publishPart, type ViewStore } from "./viewStore";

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
  views: ViewStore;
  cancelPendingDrop(): void;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

export function useRoomSession(o: RoomSessionOptions) {
  const { store, entry, shown, placement, views, notify, playCue } = o;
  const teleportPose = () => playerPoseOf(views);
  const { presence, move, teleports } = usePlayerMoves({
    store,
    entry,
    placement,
    workspaceShortId: shown.workspaceShortId,
    worldId: shown.worldId,
    views,
    notify,
    playCue,
  });
  const openItems = useViewOpenItems({
    store,
    worldId: shown.worldId,
    views,
    reportedPose: teleportPose,
    notify,
    playCue,
  });
  const surfaceItems = usePlacedScreens({
    store,
    entry,
    openItems,
    views,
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
    currentPose: teleportPose,
    resumeLook: () => views.getState().dispatch({ type: "resumeLook" }),
    pauseRecording: () => entry.pauseRecording(),
    resumeRecording: () => entry.resumeRecording(),
  });
  publishPart(views, "programPortal", programPortal);
  // What the open items hold off from the room's keys; a poster (or a wall document read flat) over the
  // room also makes the interaction overlay step aside.
  const itemKeyFlags = openItemKeyFlags(
    openItems.state,
    overlayReaderItem(openItems.state),
    shown.wallPosters as unknown as readonly SurfacePoster[],
  );
  publishPart(views, "itemKeyFlags", itemKeyFlags);
  const folder = useShownManagedFolder({ store, opened: openItems.opened, views });
  const internetEntry = useInternetEntry({
    store,
    entry,
    views,
    presence: presence.controller,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
    cancelPendingDrop: o.cancelPendingDrop,
  });

  return {
    presence,
    teleports,
    openItems,
    surfaceItems,
    programPortal,
    itemKeyFlags,
    ...folder,
    internet: internetEntry.internet,
    internetShown: internetEntry.shown,
  };
}
