// The application view's own state: its store (the view's reducer state, the managed-entry card, the
// floor plan's zoom of each world, the player's pose and the latest render of its live parts), and the few
// dispatches every part uses.

import { useCallback, useRef, useState } from "react";

import { say } from "../../common/say";
import { createViewStore, useView } from "./viewStore";

export function useViewState() {
  const [views] = useState(createViewStore);
  const view = useView(views, (s) => s.view);
  const managed = useView(views, (s) => s.managed);
  const { dispatch, managedDispatch } = views.getState();

  // A notice shown in the same task as the error cue tells of a failure, whichever of the two came first.
  const sameTask = useRef({ errorCue: false, notice: false });
  const markForThisTask = (mark: "errorCue" | "notice") => {
    if (sameTask.current[mark]) return;
    sameTask.current[mark] = true;
    window.setTimeout(() => (sameTask.current[mark] = false), 0);
  };
  const notify = useCallback(
    (text: string, values?: Record<string, string | number>) => {
      dispatch({ type: "localNotice", text: say(text, values), failure: sameTask.current.errorCue });
      markForThisTask("notice");
    },
    [dispatch],
  );
  /** The error cue played: the notice of this task is a failure's. */
  const failureHeard = useCallback(() => {
    if (sameTask.current.notice) dispatch({ type: "localNoticeFailed" });
    markForThisTask("errorCue");
  }, [dispatch]);
  const closePanel = useCallback(() => dispatch({ type: "closePanel" }), [dispatch]);
  /** Everything over the room closes before quick search moves the player or leaves the world. */
  const closeEverything = useCallback(() => {
    dispatch({ type: "closePanel" });
    dispatch({ type: "closeOverlay" });
    dispatch({ type: "closeDialog" });
    dispatch({ type: "clearCleanup" });
    dispatch({ type: "carryComplete" });
    managedDispatch({ type: "close" });
  }, [dispatch, managedDispatch]);

  return {
    views,
    view,
    dispatch,
    managed,
    notify,
    failureHeard,
    closePanel,
    closeEverything,
  };
}
