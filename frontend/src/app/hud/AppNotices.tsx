import type { Dispatch } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";

import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewAction, ViewState } from "../../store/viewState";
import { NoticeArea } from "../NoticeArea";

export interface AppNoticesProps {
  store: InterfaceStore;
  view: Pick<ViewState, "dropError" | "relationsError" | "localNotice">;
  dispatch: Dispatch<ViewAction>;
}

/** The notice area while a world is shown: the view's own errors (a drop, the relations) come before the
 *  store's, and Close clears the one shown. */
export function AppNotices({ store, view, dispatch }: AppNoticesProps) {
  const { roomShown, backupWarning, error, notice, clearError } = useStore(
    store,
    useShallow((s) => ({
      roomShown: s.room !== null,
      backupWarning: s.backupWarning,
      error: s.error,
      notice: s.notice,
      clearError: s.clearError,
    })),
  );
  if (!roomShown) return null;
  return (
    <NoticeArea
      backupWarning={backupWarning}
      error={view.dropError ?? view.relationsError ?? error}
      notice={view.localNotice || notice}
      onClearError={() => {
        if (view.dropError) dispatch({ type: "clearDropError" });
        else if (view.relationsError) dispatch({ type: "clearRelationsError" });
        else clearError();
      }}
    />
  );
}
