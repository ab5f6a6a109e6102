// The view's open items, tied to the rest of the view: a program item waiting to be resumed launches its
// poster again, the managed-entry card follows the opened box's keys, and a box opening clears what is
// carried and the card.

import { exitLookMode } from "../../room/lookMode";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import type { SoundCue } from "../../store/services";
import { useOpenItems } from "../../workspace/useOpenItems";
import { publishPart, type ViewStore } from "../shell/viewStore";

export interface ViewOpenItemOptions {
  store: InterfaceStore;
  worldId: string | null;
  views: ViewStore;
  /** The pose the room last reported, if any. */
  reportedPose(): PlayerPose | null;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

export function useViewOpenItems({ store, worldId, views, reportedPose, notify, playCue }: ViewOpenItemOptions) {
  const { dispatch, managedDispatch } = views.getState();
  const openItems = useOpenItems({
    store,
    worldId,
    notify,
    playCue,
    // A program waiting to be resumed launches its poster again, which resumes its parked session.
    onActivated: (item) => {
      if (item.viewerState.kind === "native_app" && item.viewerState.needsResume)
        void views.getState().parts.programPortal?.launch(item.objectId);
    },
    // F2 and P on a managed entry open its card; C, Delete and U act on the selection holding it.
    managedSelection: () => views.getState().managed.selection,
    onManagedEntryView: (boxId, entry, view) => {
      exitLookMode();
      managedDispatch({ type: "open", boxId, entry, initialView: view === "properties" ? "properties" : "menu" });
      if (view === "rename") managedDispatch({ type: "showView", view: "rename" });
    },
    offerReveal: (refusal) => dispatch({ type: "openRefused", refusal }),
    beforeBoxOpens: (folder) => {
      dispatch({ type: "carryComplete" });
      dispatch({ type: "closeOverlay" });
      if (folder) store.getState().clearNotice();
    },
    player: reportedPose,
    resumeLook: () => dispatch({ type: "resumeLook" }),
  });
  publishPart(views, "workspace", openItems);
  return openItems;
}
