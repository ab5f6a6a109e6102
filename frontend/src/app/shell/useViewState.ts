// The application view's own state: its reducer (cards, dialogs, panels, selections, drops, relations,
// local notice), the managed-entry card, the floor plan's zoom of each world, and the few dispatches every part uses.
// The refs hold the latest state for handlers that run between renders.

import { useCallback, useReducer, useRef, useState } from "react";

import { say } from "../../common/say";
import { initialViewState, viewReducer } from "../../store/viewState";
import { useManagedEntryCard } from "../managed/useManagedEntryCard";

export function useViewState() {
  const [view, dispatch] = useReducer(viewReducer, initialViewState);
  const viewRef = useRef(view);
  viewRef.current = view;
  // The floor plan's zoom of each world lives as long as the view (the program's run), not only while the
  // editor is open; a world without one yet opens fitted.
  const [planZooms, setPlanZooms] = useState<Readonly<Record<string, number>>>({});
  const setPlanZoomOf = useCallback(
    (worldId: string, zoom: number) => setPlanZooms((zooms) => ({ ...zooms, [worldId]: zoom })),
    [],
  );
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
    planZooms,
    setPlanZoomOf,
    managed,
    managedDispatch,
    managedRef,
    notify,
    failureHeard,
    closePanel,
    closeEverything,
  };
}
