// How the player moves at the view's request: each move is a teleport request, recorded as the pose,
// noted for presence and published at once. Teleports (T, a ground double click, a door) go through the
// lock check, which may hold one back behind a door's unlock question.

import { useDevicePresence } from "../../presence/useDevicePresence";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import type { SoundCue } from "../../store/services";
import { publishPart, type ViewStore } from "../shell/viewStore";
import { useTeleports } from "../useTeleports";
import type { WorldEntry } from "../worldEntry";
import type { usePlayerPlacement } from "./usePlayerPlacement";

export interface PlayerMoveOptions {
  store: InterfaceStore;
  entry: WorldEntry;
  placement: ReturnType<typeof usePlayerPlacement>;
  workspaceShortId: string | null;
  worldId: string | null;
  views: ViewStore;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

export function usePlayerMoves({
  store,
  entry,
  placement,
  workspaceShortId,
  worldId,
  views,
  notify,
  playCue,
}: PlayerMoveOptions) {
  const presence = useDevicePresence({
    workspaceShortId,
    worldId,
    latestPose: placement.latestPose,
    notify,
    playCue,
  });
  const presenceController = presence.controller;
  const move = (pose: PlayerPose) => {
    placement.requestTeleport(pose);
    entry.recordPose(pose);
    placement.notePose(pose);
    presenceController.publishNow(pose);
  };
  const teleports = useTeleports({
    store,
    views,
    playCue,
    notify,
    move,
    openWorld: (target) => void entry.open(target),
    enterInternet: (address) => void views.getState().parts.internet?.enterInternetWorld(address, "door"),
    closeFloorPlan: () => {
      // The look stays released: an unlock question may be next, and a completed teleport resumes it.
      const { view, dispatch } = views.getState();
      if (view.panel === "floorPlan") dispatch({ type: "closePanel", keepLook: true });
    },
    resumeLook: () => views.getState().dispatch({ type: "resumeLook" }),
  });
  publishPart(views, "teleports", teleports);
  return { presence, move, teleports };
}
