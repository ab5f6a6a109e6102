import { client } from "../../client";
import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { onDemand } from "../../common/onDemand";
import type { roomSurfaceItems } from "../../workspace/surfaceItems";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { WorkspaceReadersProps } from "../../workspace/WorkspaceReaders";

export interface ScreenPagesProps {
  readers: Omit<WorkspaceReadersProps, "state">;
  openItems: ReturnType<typeof useOpenItems>;
  items: ReturnType<typeof roomSurfaceItems>;
  onResumeLook(): void;
}

// The screens' pages load with the first screen, or once the room's first frame is on the screen.
const surfaceReaders = onDemand(() => import("../../workspace/SurfaceReaders").then((module) => module.default));
const SurfaceReaders = surfaceReaders.Component;
afterFirstRoomFrame(surfaceReaders.preload);

/** The pages of the screens standing in the room; a wall document opened flat keeps where it was read. */
export function ScreenPages({ readers, openItems, items, onResumeLook }: ScreenPagesProps) {
  const { controller, state } = openItems;
  if (items.length === 0) return null;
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
