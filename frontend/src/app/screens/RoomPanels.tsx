// The full-page views over a shown room, one at a time: help, the floor-plan editor, the world selector,
// the settings and quick search.

import { lazy, Suspense } from "react";
import { useStore } from "zustand";

import type { PresenceSettingsPort } from "../../settings/PresenceCard";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { KeyAction } from "../keyMap";
import { LoadingScreen } from "../LoadingScreen";
import { useView } from "../shell/viewStore";
import type { useTeleports } from "../useTeleports";
import type { QuickSearchPanelProps } from "./QuickSearchPanel";
import type { WorldSelectorPanelProps } from "./WorldSelectorPanel";

const HelpPage = lazy(() => import("../../help/HelpPage"));
const FloorPlanEditor = lazy(() => import("../../plan/FloorPlanEditor"));
const SettingsPage = lazy(() => import("../../settings/SettingsPage"));
// These come with the selector and quick search themselves.
const WorldSelectorPanel = lazy(() => import("./WorldSelectorPanel"));
const QuickSearchPanel = lazy(() => import("./QuickSearchPanel"));

export interface RoomPanelsProps
  extends Omit<WorldSelectorPanelProps, "onClose">, Omit<QuickSearchPanelProps, "onClose"> {
  store: InterfaceStore;
  /** Closes the open panel; kept stable, for the panels that hold on to it. */
  closePanel(): void;
  playCue(cue: SoundCue): void;
  openWorld(worldId: string): void;
  teleports: ReturnType<typeof useTeleports>;
  runKey(action: KeyAction): void;
  presence: PresenceSettingsPort;
}

/** Loaded with the room, apart from the start-up code: every panel in it loads on demand anyway. */
export default function RoomPanels({ teleports, runKey, presence, closePanel, ...panels }: RoomPanelsProps) {
  const { store, views, playCue, openWorld } = panels;
  const panel = useView(views, (s) => s.view.panel);
  const dialog = useView(views, (s) => s.view.dialog);
  const planZooms = useView(views, (s) => s.planZooms);
  const { dispatch } = views.getState();
  const preferencesLoaded = useStore(store, (s) => s.preferences !== null);
  const worldId = useStore(store, (s) => s.room?.id ?? "");
  const keptZoom = planZooms[worldId];
  // The editor and the settings page get a fresh closure each render, as they always had: the settings
  // page registers its Escape listener anew with each one.
  const closeThisPanel = () => dispatch({ type: "closePanel" });
  return (
    <>
      {dialog?.kind === "help" && (
        <Suspense fallback={<LoadingScreen />}>
          <HelpPage compact={dialog.compact} onClose={() => dispatch({ type: "closeDialog" })} />
        </Suspense>
      )}
      {panel === "floorPlan" && (
        <Suspense fallback={<LoadingScreen />}>
          <FloorPlanEditor
            store={store}
            zoom={keptZoom ?? 1}
            zoomKept={keptZoom !== undefined}
            onZoomChange={(zoom) => views.getState().setPlanZoom(worldId, zoom)}
            playCue={playCue}
            onClose={closeThisPanel}
            onOpenWorldSelector={() => dispatch({ type: "togglePanel", panel: "worldSelector" })}
            onSelectWorld={openWorld}
            onOpenBox={(box) => {
              closeThisPanel();
              store.getState().selectBox(box.id);
            }}
            // As Enter on it in the room: the map closes, the box is selected and opened (or says why not).
            onOpenSource={(box) => {
              closeThisPanel();
              store.getState().selectBox(box.id);
              runKey({ type: "box", action: "open" });
            }}
            // Through the lock check: a locked door on the way asks for its answer over the editor.
            onTeleport={(pose) => teleports.teleport(pose)}
            onUndo={() => runKey({ type: "undo" })}
          />
        </Suspense>
      )}
      {panel === "worldSelector" && (
        <Suspense fallback={<LoadingScreen />}>
          <WorldSelectorPanel {...panels} onClose={closePanel} />
        </Suspense>
      )}
      {panel === null && dialog?.kind === "settings" && preferencesLoaded && (
        <Suspense fallback={<LoadingScreen />}>
          <SettingsPage store={store} onClose={closeThisPanel} presence={presence} />
        </Suspense>
      )}
      {panel === "quickSearch" && (
        <Suspense fallback={null}>
          <QuickSearchPanel {...panels} onClose={closePanel} />
        </Suspense>
      )}
    </>
  );
}
