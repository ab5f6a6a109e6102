import { client } from "../../client";
import { SurfaceReaders } from "../../workspace/SurfaceReaders";
import type { roomSurfaceItems } from "../../workspace/surfaceItems";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { WorkspaceReadersProps } from "../../workspace/WorkspaceReaders";

export interface ScreenPagesProps {
  readers: Omit<WorkspaceReadersProps, "state">;
  openItems: ReturnType<typeof useOpenItems>;
  items: ReturnType<typeof roomSurfaceItems>;
  onResumeLook(): void;
}

/** The pages of the screens standing in the room; a wall document opened flat keeps where it was read. */
export function ScreenPages({ readers, openItems, items, onResumeLook }: ScreenPagesProps) {
  const { controller, state } = openItems;
  return (
    <SurfaceReaders
      {...readers}
      items={items}
      focusedItemId={state.focusedItemId}
      terminalInputItemId={state.terminalInputItemId}
      onOpenWallDocument2D={(item, ratio) => {
        void client
          .saveWallPosterDocumentScroll({ posterId: item.objectId, scrollRatio: ratio })
          .catch(() => undefined);
        const now = item.viewerState;
        if (now.kind === "text" || now.kind === "pdf")
          controller.updateViewerState(item.id, { ...now, scrollRatio: ratio });
        controller.presentItem(item.id, "overlay");
      }}
      onResumeLook={onResumeLook}
    />
  );
}
