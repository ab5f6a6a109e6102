// The way into public internet worlds as the view takes it: leaving closes everything the local room has
// open (and ends its terminal sessions); coming back puts the player where they stood and takes the look
// back.

import type { useDevicePresence } from "../../presence/useDevicePresence";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import { TERMINAL_SESSIONS_ENDED_EVENT } from "../../terminal/terminalEvents";
import { playerPoseOf, publishPart, type ViewStore } from "../shell/viewStore";
import { useInternetTransition } from "../useInternetTransition";
import type { WorldEntry } from "../worldEntry";

export interface InternetEntryOptions {
  store: InterfaceStore;
  entry: WorldEntry;
  views: ViewStore;
  presence: ReturnType<typeof useDevicePresence>["controller"];
  requestTeleport(pose: PlayerPose): void;
  notePose(pose: PlayerPose): void;
  cancelPendingDrop(): void;
}

export function useInternetEntry(o: InternetEntryOptions) {
  const { store, entry, views, presence } = o;
  const { dispatch, managedDispatch } = views.getState();
  const internet = useInternetTransition({
    pauseRecording: () => entry.pauseForInternet(),
    resumeRecording: () => entry.resumeAfterInternet(),
    leaveLocalRoom: () => {
      dispatch({ type: "worldChanged" });
      dispatch({ type: "closeDialog" });
      dispatch({ type: "closePanel" });
      o.cancelPendingDrop();
      managedDispatch({ type: "close" });
      const { teleports, workspace } = views.getState().parts;
      teleports?.closeUnlock();
      store.getState().selectBox(null);
      // Terminal sessions end with the local room; their items ask for a restart when it comes back.
      const controller = workspace?.controller;
      if (controller)
        for (const item of controller.state.items.values())
          if (item.viewerState.kind === "terminal")
            controller.updateViewerState(item.id, { kind: "terminal", needsRestart: true }, true);
      window.dispatchEvent(new Event(TERMINAL_SESSIONS_ENDED_EVENT));
    },
    returnToRoom: (target) => {
      const pose = playerPoseOf(views);
      if (pose) {
        o.requestTeleport(pose);
        o.notePose(pose);
        presence.publishNow(pose);
      }
      if (target === "worldSelector") dispatch({ type: "togglePanel", panel: "worldSelector" });
      dispatch({ type: "resumeLook" });
      void store.getState().refreshUndoStatus();
    },
  });
  const shown = internet.transitioning || internet.address !== null;
  publishPart(views, "internet", internet);
  publishPart(views, "internetShown", shown);
  return { internet, shown };
}
