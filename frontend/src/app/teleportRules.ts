// The rules a teleport checks, the locked door between the player and the target and the place beyond a
// door walked through, and what a teleport and a walk through a door do with them. Loaded apart
// (useTeleports.ts): the room's first frame teleports nobody.

import { blockingLockedDoor } from "../room/lockedDoorSearch";
import { doorWalkTarget, playerSideOfDoor } from "../room/doorWalk";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import { shownRoomSegments, walkableIn } from "../store/roomBinding";
import { notePlayerPose, playerPoseOf } from "./shell/viewStore";
import type { PendingUnlock, TeleportOptions } from "./useTeleports";

export { blockingLockedDoor, doorWalkTarget, playerSideOfDoor };

/** The teleports' parts as of the view's latest render. */
export interface TeleportMoves extends TeleportOptions {
  /** The doors unlocked now. */
  unlocked: ReadonlySet<string>;
  setPendingUnlock(pending: PendingUnlock | null): void;
}

function segmentsOf(store: InterfaceStore) {
  const { room, floorPlan } = store.getState();
  if (!room || !floorPlan) return null;
  return shownRoomSegments(room, floorPlan);
}

/** Moves the player to `target` unless a locked door stands between, which holds the move back as the
 *  pending unlock; then the follow-up runs. */
export function teleport(moves: TeleportMoves, target: PlayerPose, followUp: (() => void) | null = null): void {
  const { store, views } = moves;
  const { room, floorPlan } = store.getState();
  const segments = segmentsOf(store);
  if (!room || !floorPlan || !segments) return;
  const from = playerPoseOf(views) ?? { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
  const door = blockingLockedDoor(from, target, {
    gridWidth: room.gridWidth,
    gridDepth: room.gridDepth,
    segments,
    doorLocks: floorPlan.doorLocks ?? [],
    unlockedDoorIds: moves.unlocked,
  });
  moves.closeFloorPlan?.();
  if (door) {
    moves.setPendingUnlock({ doorId: door, target, followUp });
    return;
  }
  moves.setPendingUnlock(null);
  moves.playCue("teleport");
  moves.move(target);
  notePlayerPose(views, target);
  moves.resumeLook?.();
  followUp?.();
}

/** A double click on a door: the first free place beyond it, then its portal target. */
export function walkThroughDoor(moves: TeleportMoves, segmentId: string): void {
  const { store, views, playCue, notify, openWorld, enterInternet } = moves;
  const s = store.getState();
  const segments = segmentsOf(store);
  const door = segments?.find((segment) => segment.id === segmentId);
  if (!s.room || !s.floorPlan || !door) return;
  const from = playerPoseOf(views) ?? { x: s.room.playerX, z: s.room.playerZ, yaw: s.room.playerYaw };
  const place = doorWalkTarget(
    door,
    from,
    s.room.gridWidth,
    s.room.gridDepth,
    walkableIn(s.room, s.floorPlan, s.boxes),
  );
  if (!place) {
    playCue("collision");
    notify("There is no free place directly beyond this door.");
    return;
  }
  const target = { x: place.x, z: place.z, yaw: from.yaw };
  const portal = (door as { portalTargetRoomId?: string | null }).portalTargetRoomId;
  const internet = (door as { internetTargetUrl?: string | null }).internetTargetUrl;
  // An internet address takes precedence over a local portal target.
  const followUp = internet && enterInternet ? () => enterInternet(internet) : portal ? () => openWorld(portal) : null;
  const lock = (s.floorPlan.doorLocks ?? []).find((candidate) => candidate.segmentId === segmentId);
  if (
    lock &&
    !moves.unlocked.has(segmentId) &&
    lock.lockedSide === playerSideOfDoor(door, from, s.room.gridWidth, s.room.gridDepth)
  ) {
    moves.setPendingUnlock({ doorId: segmentId, target, followUp });
    return;
  }
  teleport(moves, target, followUp);
}
