// Teleports that respect locked doors (T, a ground double click, walking through a door): a locked door
// between the player and the target holds the teleport back as the pending unlock and opens the door's
// unlock slot; otherwise the player moves and the follow-up runs.

import { useCallback, useRef, useState } from "react";

import { blockingLockedDoor } from "../room/lockedDoorSearch";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { doorWalkTarget, playerSideOfDoor } from "./doorWalk";
import { shownRoomSegments, walkableIn } from "./roomBinding";

export interface PendingUnlock {
  doorId: string;
  target: PlayerPose | null;
  followUp: (() => void) | null;
}

export interface TeleportOptions {
  store: InterfaceStore;
  playCue(cue: SoundCue): void;
  notify(text: string): void;
  /** Moves the player (a new teleport request). */
  move(pose: PlayerPose): void;
  /** Opens another local world (a door's portal target). */
  openWorld(worldId: string): void;
  /** Enters a public internet world (a door's internet address). */
  enterInternet?(address: string): void;
}

function segmentsOf(store: InterfaceStore) {
  const { room, floorPlan } = store.getState();
  if (!room || !floorPlan) return null;
  return shownRoomSegments(room, floorPlan);
}

export function useTeleports({ store, playCue, notify, move, openWorld, enterInternet }: TeleportOptions) {
  const pose = useRef<PlayerPose | null>(null);
  const [pendingUnlock, setPendingUnlock] = useState<PendingUnlock | null>(null);

  const teleport = useCallback(
    (target: PlayerPose, followUp: (() => void) | null = null) => {
      const { room, floorPlan } = store.getState();
      const segments = segmentsOf(store);
      if (!room || !floorPlan || !segments) return;
      const from = pose.current ?? { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
      const door = blockingLockedDoor(from, target, {
        gridWidth: room.gridWidth,
        gridDepth: room.gridDepth,
        segments,
        doorLocks: floorPlan.doorLocks ?? [],
        unlockedDoorIds: new Set(),
      });
      if (door) {
        setPendingUnlock({ doorId: door, target, followUp });
        return;
      }
      setPendingUnlock(null);
      playCue("teleport");
      move(target);
      pose.current = target;
      followUp?.();
    },
    [store, playCue, move],
  );

  /** A double click on a door: the first free place beyond it, then its portal target. */
  const walkThroughDoor = useCallback(
    (segmentId: string) => {
      const s = store.getState();
      const segments = segmentsOf(store);
      const door = segments?.find((segment) => segment.id === segmentId);
      if (!s.room || !s.floorPlan || !door) return;
      const from = pose.current ?? { x: s.room.playerX, z: s.room.playerZ, yaw: s.room.playerYaw };
      const place = doorWalkTarget(
        door,
        from,
        s.room.gridWidth,
        s.room.gridDepth,
        walkableIn(s.room, s.floorPlan, s.boxes),
      );
      if (!place) {
        playCue("error");
        notify("There is no free place directly beyond this door.");
        return;
      }
      const target = { x: place.x, z: place.z, yaw: from.yaw };
      const portal = (door as { portalTargetRoomId?: string | null }).portalTargetRoomId;
      const internet = (door as { internetTargetUrl?: string | null }).internetTargetUrl;
      // An internet address takes precedence over a local portal target.
      const followUp =
        internet && enterInternet ? () => enterInternet(internet) : portal ? () => openWorld(portal) : null;
      const lock = (s.floorPlan.doorLocks ?? []).find((candidate) => candidate.segmentId === segmentId);
      if (lock && lock.lockedSide === playerSideOfDoor(door, from, s.room.gridWidth, s.room.gridDepth)) {
        setPendingUnlock({ doorId: segmentId, target, followUp });
        return;
      }
      teleport(target, followUp);
    },
    [store, playCue, notify, teleport, openWorld, enterInternet],
  );

  return { pose, teleport, walkThroughDoor, pendingUnlock, closeUnlock: () => setPendingUnlock(null) };
}
