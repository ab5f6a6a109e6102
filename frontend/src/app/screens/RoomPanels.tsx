// The full-page views over a shown room, one at a time: help, the floor-plan editor, the world selector,
// the settings and quick search.

import { lazy, Suspense, type Dispatch, type ReactNode } from "react";
import { useStore } from "zustand";

import type { PresenceSettingsPort } from "../../settings/PresenceCard";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { ViewAction, ViewState } from "../../store/viewState";
import type { KeyAction } from "../keyMap";
import { LoadingScreen } from "../LoadingScreen";
import type { useTeleports } from "../useTeleports";

const HelpPage = lazy(() => import("../../help/HelpPage"));
const FloorPlanEditor = lazy(() => import("../../plan/FloorPlanEditor"));
const SettingsPage = lazy(() => import("../../settings/SettingsPage"));

export interface RoomPanelsProps {
  store: InterfaceStore;
  view: Pick<ViewState, "panel" | "dialog">;
  dispatch: Dispatch<ViewAction>;
  playCue(cue: SoundCue): void;
  /** The floor plan's zoom lives as long as the view, not only while the editor is open. */
  planZoom: number;
  onPlanZoomChange(zoom: number): void;
  openWorld(worldId: string): void;
  teleports: ReturnType<typeof useTeleports>;
  runKey(action: KeyAction): void;
  presence: PresenceSettingsPort;
  /** The world selector and quick search, built by the view. */
  worldSelector: ReactNode;
  quickSearch: ReactNode;
}

export function RoomPanels({
  store,
  view,
  dispatch,
  playCue,
  planZoom,
  onPlanZoomChange,
  openWorld,
  teleports,
  runKey,
  presence,
  worldSelector,
  quickSearch,
}: RoomPanelsProps) {
  const preferencesLoaded = useStore(store, (s) => s.preferences !== null);
  const closePanel = () => dispatch({ type: "closePanel" });
  return (
    <>
      {view.dialog?.kind === "help" && (
        <Suspense fallback={<LoadingScreen />}>
          <HelpPage compact={view.dialog.compact} onClose={() => dispatch({ type: "closeDialog" })} />
        </Suspense>
      )}
      {view.panel === "floorPlan" && (
        <Suspense fallback={<LoadingScreen />}>
          <FloorPlanEditor
            store={store}
            zoom={planZoom}
            onZoomChange={onPlanZoomChange}
            playCue={playCue}
            onClose={closePanel}
            onOpenWorldSelector={() => dispatch({ type: "togglePanel", panel: "worldSelector" })}
            onSelectWorld={openWorld}
            onOpenBox={(box) => {
              closePanel();
              store.getState().selectBox(box.id);
            }}
            // Through the lock check: a locked door on the way asks for its answer over the editor.
            onTeleport={(pose) => teleports.teleport(pose)}
            onUndo={() => runKey({ type: "undo" })}
          />
        </Suspense>
      )}
      {view.panel === "worldSelector" && worldSelector}
      {view.panel === null && view.dialog?.kind === "settings" && preferencesLoaded && (
        <Suspense fallback={<LoadingScreen />}>
          <SettingsPage store={store} onClose={closePanel} presence={presence} />
        </Suspense>
      )}
      {view.panel === "quickSearch" && quickSearch}
    </>
  );
}
