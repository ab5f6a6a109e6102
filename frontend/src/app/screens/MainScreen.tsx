// The screen under everything else: the loading screen until the light index arrives, the world picker
// while no world is shown, then the room.

import { lazy, Suspense } from "react";
import { useStore } from "zustand";

import { useTexts } from "../../common/texts";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import { LoadingScreen } from "../LoadingScreen";
import type { RoomInteraction } from "../RoomStage";
import type { RoomCover } from "../roomCover";
import { loadRoomStage } from "../shell/roomStageLoader";
import { StartupWorldPicker } from "../StartupWorldPicker";
import type { TeleportRequest } from "../stage/usePlayerPlacement";
import type { WorldEntry } from "../worldEntry";

const RoomStage = lazy(loadRoomStage);

export interface MainScreenProps {
  store: InterfaceStore;
  entry: WorldEntry;
  openWorld(worldId: string): void;
  teleport: TeleportRequest | null;
  cover: RoomCover;
  interaction: RoomInteraction;
  onPlayerPoseChange(pose: PlayerPose): void;
}

export function MainScreen({ store, entry, openWorld, ...room }: MainScreenProps) {
  const { message } = useTexts();
  const loading = useStore(store, (s) => s.loading);
  const worldShown = useStore(store, (s) => s.room !== null);
  const floorPlanShown = useStore(store, (s) => s.floorPlan !== null);
  if (loading) return <LoadingScreen />;
  if (!worldShown) return <WorldPickerScreen store={store} entry={entry} openWorld={openWorld} />;
  if (!floorPlanShown)
    return (
      <main className="vt-screen vt-dark">
        <p>{message("The local room could not be loaded.")}</p>
      </main>
    );
  return <RoomScreen store={store} {...room} />;
}

function WorldPickerScreen({ store, entry, openWorld }: Pick<MainScreenProps, "store" | "entry" | "openWorld">) {
  const worlds = useStore(store, (s) => s.availableWorlds);
  const lastOpenedWorldId = useStore(store, (s) => s.lastOpenedWorldId);
  const busy = useStore(store, (s) => s.busyId === "world");
  const error = useStore(store, (s) => s.error);
  const clearError = useStore(store, (s) => s.clearError);
  return (
    <StartupWorldPicker
      worlds={worlds}
      lastOpenedWorldId={lastOpenedWorldId}
      busy={busy}
      error={error}
      onClearError={clearError}
      onOpen={openWorld}
      onImport={() => void entry.enterBy(() => store.getState().importWorldPackage())}
    />
  );
}

function RoomScreen({
  store,
  teleport,
  cover,
  interaction,
  onPlayerPoseChange,
}: Omit<MainScreenProps, "entry" | "openWorld">) {
  // Shown only with a world and its plan.
  const room = useStore(store, (s) => s.room!);
  const boxes = useStore(store, (s) => s.boxes);
  const floorPlan = useStore(store, (s) => s.floorPlan!);
  const preferences = useStore(store, (s) => s.preferences);
  const busyId = useStore(store, (s) => s.busyId);
  return (
    <Suspense fallback={<LoadingScreen />}>
      <RoomStage
        room={room}
        boxes={boxes}
        floorPlan={floorPlan}
        preferences={preferences}
        teleportRequest={teleport}
        {...cover}
        interaction={interaction}
        busyId={busyId}
        onPlayerPoseChange={onPlayerPoseChange}
        onFitGraphics={(graphics, told) => void store.getState().fitGraphicsPreferences(graphics, told)}
      />
    </Suspense>
  );
}
