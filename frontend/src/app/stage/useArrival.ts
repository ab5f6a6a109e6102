import { useLayoutEffect } from "react";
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

/** Arrival: the player is placed once per shown world, where the world entry says. The placement is asked for
 *  as the world is put on the page, before the room can draw it: a frame from the left world's pose would
 *  cost a new world's full first frame (its shadow maps and every program it links) and be drawn again. */
export function useArrival({ store, entry, requestTeleport, notePose, presence }: ArrivalOptions): void {
  const room = useStore(store, (s) => s.room);
  const floorPlan = useStore(store, (s) => s.floorPlan);
  const loading = useStore(store, (s) => s.loading);
  useLayoutEffect(() => {
    const pose = entry.placement();
    if (!pose) return;
    requestTeleport(pose);
    notePose(pose);
    presence.publishNow(pose);
  }, [entry, room, floorPlan, loading, presence, notePose, requestTeleport]);
}
