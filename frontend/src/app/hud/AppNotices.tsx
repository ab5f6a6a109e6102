import { useStore } from "zustand";

import { client, isCommandError } from "../../client";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import { NoticeArea } from "../NoticeArea";
import { useView, type ViewStore } from "../shell/viewStore";

export interface AppNoticesProps {
  store: InterfaceStore;
  views: ViewStore;
  playCue(cue: SoundCue): void;
}

const FOLDER_NOT_OPENED = "The file manager could not open the folder.";

/** The notice area while a world is shown: the view's own errors (a drop, the relations) come before the
 *  store's, and Close clears the one shown. */
export function AppNotices({ store, views, playCue }: AppNoticesProps) {
  const view = useView(views, (s) => s.view);
  const { dispatch } = views.getState();
  const roomShown = useStore(store, (s) => s.room !== null);
  const backupWarning = useStore(store, (s) => s.backupWarning);
  const publicationFailure = useStore(store, (s) => s.publicationFailure);
  const error = useStore(store, (s) => s.error);
  const notice = useStore(store, (s) => s.notice);
  const clearError = useStore(store, (s) => s.clearError);
  if (!roomShown) return null;
  const refusal = view.openRefusal;
  // The file selected in the file manager (its folder opened where that cannot select).
  const reveal = async () => {
    if (!refusal) return;
    try {
      if (refusal.fileId) await client.revealFile({ boxId: refusal.boxId, fileId: refusal.fileId });
      else await client.openSourceInExplorer({ id: refusal.boxId });
      dispatch({ type: "openRefused", refusal: null });
    } catch (failure) {
      playCue("error");
      dispatch({
        type: "localNotice",
        text: isCommandError(failure) && failure.message ? failure.message : FOLDER_NOT_OPENED,
        failure: true,
      });
    }
  };
  return (
    <NoticeArea
      backupWarning={backupWarning}
      publicationFailure={publicationFailure}
      error={view.dropError ?? view.relationsError ?? error}
      notice={view.localNotice || notice}
      noticeFailure={view.localNotice !== "" && view.localNoticeFailure}
      onClearNotice={() => dispatch({ type: "localNotice", text: "" })}
      offer={
        refusal && {
          text: refusal.text,
          onAction: () => void reveal(),
          onClose: () => dispatch({ type: "openRefused", refusal: null }),
        }
      }
      onClearError={() => {
        if (view.dropError) dispatch({ type: "clearDropError" });
        else if (view.relationsError) dispatch({ type: "clearRelationsError" });
        else clearError();
      }}
    />
  );
}
