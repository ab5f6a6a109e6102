import { useEffect } from "react";
import { useStore } from "zustand";

import type { useDevicePresence } from "../../presence/useDevicePresence";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import type { WorldEntry } from "../worldEntry";

export interface ArrivalOptions {
  store: InterfaceStore;
  entry: WorldEntry;
  requestTeleport(pose: PlayerPose): void;
  notePose(pose: PlayerPose): void;
  presence: ReturnType<typeof useDevicePresence>["controller"];
}

/** Arrival: the player is placed once per shown world, where the world entry says. */
export function useArrival({ store, entry, requestTeleport, notePose, presence }: ArrivalOptions): void {
  const room = useStore(store, (s) => s.room);
  const floorPlan = useStore(store, (s) => s.floorPlan);
  const loading = useStore(store, (s) => s.loading);
  useEffect(() => {
    const pose = entry.placement();
    if (!pose) return;
    requestTeleport(pose);
    notePose(pose);
    presence.publishNow(pose);
  }, [entry, room, floorPlan, loading, presence, notePose, requestTeleport]);
}
