// The application view's own state: its reducer (cards, dialogs, panels, selections, drops, relations,
// local notice), the managed-entry card, the floor plan's zoom, and the few dispatches every part uses.
// The refs hold the latest state for handlers that run between renders.

import { useCallback, useReducer, useRef, useState } from "react";

import { say } from "../../common/say";
import { initialViewState, viewReducer } from "../../store/viewState";
import { useManagedEntryCard } from "../managed/useManagedEntryCard";

export function useViewState() {
  const [view, dispatch] = useReducer(viewReducer, initialViewState);
  const viewRef = useRef(view);
  viewRef.current = view;
  // The floor plan's zoom lives as long as the view, not only while the editor is open.
  const [planZoom, setPlanZoom] = useState(1);
  const { managed, managedDispatch, managedRef } = useManagedEntryCard();

  // A notice shown in the same task as the error cue tells of a failure, whichever of the two came first.
  const sameTask = useRef({ errorCue: false, notice: false });
  const markForThisTask = (mark: "errorCue" | "notice") => {
    if (sameTask.current[mark]) return;
    sameTask.current[mark] = true;
    window.setTimeout(() => (sameTask.current[mark] = false), 0);
  };
  const notify = useCallback((text: string, values?: Record<string, string | number>) => {
    dispatch({ type: "localNotice", text: say(text, values), failure: sameTask.current.errorCue });
    markForThisTask("notice");
  }, []);
  /** The error cue played: the notice of this task is a failure's. */
  const failureHeard = useCallback(() => {
    if (sameTask.current.notice) dispatch({ type: "localNoticeFailed" });
    markForThisTask("errorCue");
  }, []);
  const closePanel = useCallback(() => dispatch({ type: "closePanel" }), []);
  /** Everything over the room closes before quick search moves the player or leaves the world. */
  const closeEverything = useCallback(() => {
    dispatch({ type: "closePanel" });
    dispatch({ type: "closeOverlay" });
    dispatch({ type: "closeDialog" });
    dispatch({ type: "clearCleanup" });
    dispatch({ type: "carryComplete" });
    managedDispatch({ type: "close" });
  }, [managedDispatch]);

  return {
    view,
    dispatch,
    viewRef,
    planZoom,
    setPlanZoom,
    managed,
    managedDispatch,
    managedRef,
    notify,
    failureHeard,
    closePanel,
    closeEverything,
  };
}
