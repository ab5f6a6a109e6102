// Where the view puts the player: each teleport request the room carries out once, and the latest pose
// as presence knows it (the arrival place until the room reports a step).

import { useCallback, useRef, useState } from "react";

import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";

export interface TeleportRequest {
  id: number;
  pose: PlayerPose;
  pitch?: number;
}

export function usePlayerPlacement(store: InterfaceStore) {
  const [teleport, setTeleport] = useState<TeleportRequest | null>(null);
  /** A new teleport request; with a pitch the player also looks up or down that far. */
  const requestTeleport = useCallback((pose: PlayerPose, pitch?: number) => {
    setTeleport((current) =>
      pitch === undefined ? { id: (current?.id ?? 0) + 1, pose } : { id: (current?.id ?? 0) + 1, pose, pitch },
    );
  }, []);

  const presencePose = useRef<{ worldId: string | null; pose: PlayerPose } | null>(null);
  const notePose = useCallback(
    (pose: PlayerPose) => {
      presencePose.current = { worldId: store.getState().room?.id ?? null, pose };
    },
    [store],
  );
  /** The pose presence publishes: the latest noted in the shown world, else none. */
  const latestPose = useCallback(
    () =>
      presencePose.current && presencePose.current.worldId === store.getState().room?.id
        ? presencePose.current.pose
        : null,
    [store],
  );

  return { teleport, requestTeleport, notePose, latestPose };
}
