import { client, isCommandError } from "../../client";
import type { WorkspaceItemDto } from "../../client/workspaceRecords";
import type { ViewedPoster } from "../../readers/PosterViewer";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { WorkspaceReadersProps } from "../../workspace/WorkspaceReaders";

const OPEN_FAILED = "Vantarel could not open this item.";

export interface ReaderInputSources {
  store: InterfaceStore;
  openItems: ReturnType<typeof useOpenItems>;
  posters: readonly ViewedPoster[];
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

/** What the readers on screens and over the room both take; a failure to hand an item to the desktop is
 *  told in the notice area. */
export function readerInputs({
  store,
  openItems,
  posters,
  notify,
  playCue,
}: ReaderInputSources): Omit<WorkspaceReadersProps, "state"> {
  const failed = (failure: unknown) => {
    playCue("error");
    notify(isCommandError(failure) && failure.message ? failure.message : OPEN_FAILED);
  };
  return {
    controller: openItems.controller,
    documents: openItems.documents,
    drafts: openItems.drafts,
    media: openItems.media,
    posters,
    loadDocument: openItems.loadDocument,
    loadMedia: openItems.loadMedia,
    onRecoveryHandled: openItems.dropDraft,
    onClose: (item: WorkspaceItemDto) => void openItems.closeItem(item),
    onOpenPdfDefaultProgram: (item: WorkspaceItemDto) =>
      void client.openWorkspaceItemWithDefaultProgram({ itemId: item.id }).catch((failure) => {
        void store.getState().refreshSourceStatuses();
        failed(failure);
      }),
    onLaunchPoster: (posterId: string) => void client.launchWallPoster({ id: posterId }).catch(failed),
  };
}
