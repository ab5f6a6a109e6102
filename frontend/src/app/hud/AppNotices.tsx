import type { Dispatch } from "react";
import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewAction, ViewState } from "../../store/viewState";
import { NoticeArea } from "../NoticeArea";

export interface AppNoticesProps {
  store: InterfaceStore;
  view: Pick<ViewState, "dropError" | "relationsError" | "localNotice" | "localNoticeFailure">;
  dispatch: Dispatch<ViewAction>;
}

/** The notice area while a world is shown: the view's own errors (a drop, the relations) come before the
 *  store's, and Close clears the one shown. */
export function AppNotices({ store, view, dispatch }: AppNoticesProps) {
  const roomShown = useStore(store, (s) => s.room !== null);
  const backupWarning = useStore(store, (s) => s.backupWarning);
  const publicationFailure = useStore(store, (s) => s.publicationFailure);
  const error = useStore(store, (s) => s.error);
  const notice = useStore(store, (s) => s.notice);
  const clearError = useStore(store, (s) => s.clearError);
  if (!roomShown) return null;
  return (
    <NoticeArea
      backupWarning={backupWarning}
      publicationFailure={publicationFailure}
      error={view.dropError ?? view.relationsError ?? error}
      notice={view.localNotice || notice}
      noticeFailure={view.localNotice !== "" && view.localNoticeFailure}
      onClearNotice={() => dispatch({ type: "localNotice", text: "" })}
      onClearError={() => {
        if (view.dropError) dispatch({ type: "clearDropError" });
        else if (view.relationsError) dispatch({ type: "clearRelationsError" });
        else clearError();
      }}
    />
  );
}
