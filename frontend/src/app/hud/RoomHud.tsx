// The heads-up layer over a shown room: the context card, the managed-entry card, the opened box's spoken
// focus, the first steps' hint, the Open items button and readers, the program portal's bar, the room dialogs and the open-items
// list.

import { lazy, Suspense, useMemo } from "react";
import { useStore } from "zustand";

import { shownName } from "../../client/shownNames";
import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { onDemand } from "../../common/onDemand";
import type { RoomDialog } from "../../dialogs/RoomDialogSlot";
import type { InterfaceStore } from "../../store/interfaceState";
import { OpenItemsButton } from "../../workspace/OpenItemsButton";
import type { useOpenItems } from "../../workspace/useOpenItems";
import { overlayReaderItem } from "../../workspace/readerItems";
import type { WorkspaceReadersProps } from "../../workspace/WorkspaceReaders";
import type { ManagedEntryActions } from "../ManagedEntryOverlay";
import type { ShownManagedFolder } from "../managed/useShownManagedFolder";
import type { OverlayActions } from "../menuItems";
import { interactionOverlayShown } from "../roomCover";
import { useView, type ViewStore } from "../shell/viewStore";
import type { useProgramPortal } from "../useProgramPortal";
import type { useTeleports } from "../useTeleports";
import { FirstStepsHint } from "./FirstStepsHint";

// The reader over the room loads with the first item read there, or once the room's first frame is on the
// screen.
const workspaceReaders = onDemand(() => import("../../workspace/WorkspaceReaders").then((module) => module.default));
const WorkspaceReaders = workspaceReaders.Component;
afterFirstRoomFrame(workspaceReaders.preload);
// The program portal's bar (with its icons) loads once the room's first frame is on the screen, long before
// a program can be launched from a poster; a launch that came first shows it as soon as it is there.
const programWindowBar = onDemand(() => import("../ProgramWindowBar").then((module) => module.ProgramWindowBar));
const ProgramWindowBar = programWindowBar.Component;
afterFirstRoomFrame(programWindowBar.preload);
const RoomDialogSlot = lazy(() => import("../../dialogs/RoomDialogSlot"));
const OpenItemsSwitcher = lazy(() => import("../../workspace/OpenItemsSwitcher"));
// The cards over the room load when the first one opens: the room's first frame shows none.
const InteractionOverlay = lazy(() => import("../InteractionOverlay"));
const ManagedEntryOverlay = lazy(() => import("../ManagedEntryOverlay"));

// The dialogs over the room that the lazily loaded dialog slot shows.
const ROOM_DIALOGS = new Set(["doorSettings", "wallSettings", "ceiling", "managedCreation", "doorUnlock"]);
const isRoomDialog = (dialog: { kind: string }): dialog is RoomDialog => ROOM_DIALOGS.has(dialog.kind);

export interface RoomHudProps {
  store: InterfaceStore;
  views: ViewStore;
  shownFolder: ShownManagedFolder | null;
  managedActions: ManagedEntryActions;
  overlayActions: OverlayActions;
  /** A poster (or a wall document read flat) over the room: the context card steps aside. */
  posterOverlay: boolean;
  openItems: ReturnType<typeof useOpenItems>;
  readers: Omit<WorkspaceReadersProps, "state">;
  programPortal: ReturnType<typeof useProgramPortal>;
  teleports: ReturnType<typeof useTeleports>;
}

export function RoomHud({
  store,
  views,
  shownFolder,
  managedActions,
  overlayActions,
  posterOverlay,
  openItems,
  readers,
  programPortal,
  teleports,
}: RoomHudProps) {
  const view = useView(views, (s) => s.view);
  const managed = useView(views, (s) => s.managed);
  const { dispatch, managedDispatch } = views.getState();
  const boxes = useStore(store, (s) => s.boxes);
  const cabinets = useStore(store, (s) => s.floorPlan?.cabinets);
  const containers = useMemo(() => cabinets ?? [], [cabinets]);
  const busy = useStore(store, (s) => s.busyId !== null);
  const cardsStepAside = view.panel === "quickSearch" || view.panel === "floorPlan";
  const { opened, state, controller } = openItems;
  const openSettings = () => dispatch({ type: "togglePanel", panel: "settings" });
  return (
    <>
      <Suspense fallback={null}>
        {(view.overlay !== null || view.cleanupIds.length > 0) &&
          interactionOverlayShown({
            quickSearch: view.panel === "quickSearch",
            floorPlanEditor: view.panel === "floorPlan",
            managedEntry: managed.target !== null,
            posterOverlay,
          }) && (
            <InteractionOverlay
              overlay={view.overlay}
              boxes={boxes}
              containers={containers}
              cleanupIds={view.cleanupIds}
              openedBoxId={shownFolder?.boxId ?? null}
              busy={busy}
              actions={overlayActions}
            />
          )}
      </Suspense>
      {managed.target && shownFolder && !cardsStepAside && (
        <Suspense fallback={null}>
          <ManagedEntryOverlay
            target={managed.target}
            selection={managed.selection}
            folders={shownFolder.folders}
            busy={busy}
            actions={managedActions}
            onView={(next) => managedDispatch({ type: "showView", view: next })}
          />
        </Suspense>
      )}
      {opened.unpacked && (
        <p className="vt-visually-hidden" aria-live="polite" data-folder-focus={opened.focus.kind}>
          {opened.focusName === null ? null : shownName(opened.focusName)}
        </p>
      )}
      <FirstStepsHint />
      <OpenItemsButton count={state.items.size} onOpen={() => controller.openSwitcher(1)} />
      {overlayReaderItem(state) && <WorkspaceReaders {...readers} state={state} />}
      {programPortal.portal && (
        <ProgramWindowBar
          bar={programPortal.portal}
          barRef={programPortal.bar}
          onBackToWorld={() => void programPortal.backToWorld()}
          onDetach={() => void programPortal.detach()}
          onCloseProgram={() => void programPortal.closeProgram()}
        />
      )}
      {teleports.pendingUnlock && (
        <Suspense fallback={null}>
          <RoomDialogSlot
            store={store}
            dialog={{ kind: "doorUnlock", segmentId: teleports.pendingUnlock.doorId }}
            onClose={teleports.closeUnlock}
            onOpenSettings={openSettings}
            onUnlocked={teleports.unlockDoor}
          />
        </Suspense>
      )}
      {view.dialog && isRoomDialog(view.dialog) && (
        <Suspense fallback={null}>
          <RoomDialogSlot
            store={store}
            dialog={view.dialog}
            onClose={() => dispatch({ type: "closeDialog" })}
            onOpenSettings={openSettings}
            onUnlocked={teleports.unlockDoor}
          />
        </Suspense>
      )}
      {state.switcherOpen && (
        <Suspense fallback={null}>
          <OpenItemsSwitcher state={state} controller={controller} onClose={readers.onClose} />
        </Suspense>
      )}
    </>
  );
}
