// Teleports that respect locked doors (T, a ground double click, walking through a door): a locked door
// between the player and the target holds the teleport back as the pending unlock and opens the door's
// unlock slot; otherwise the player moves and the follow-up runs.

import { useCallback, useEffect, useRef, useState } from "react";

import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand } from "../common/deferredCalls";
import { STORE_FALLBACK_MESSAGE } from "../store/errors";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import type { ViewStore } from "./shell/viewStore";
import type { TeleportMoves } from "./teleportRules";

// The door rules (with what a teleport and a walk through a door do) load with the first teleport, or once
// the room's first frame is on the screen; a teleport asked for before then waits for them, and one whose
// rules could not be loaded says so.
export const teleportRules = codeOnDemand(() => import("./teleportRules"));
afterFirstRoomFrame(() => void teleportRules.load().catch(() => undefined));

export interface PendingUnlock {
  doorId: string;
  target: PlayerPose | null;
  followUp: (() => void) | null;
}

export interface TeleportOptions {
  store: InterfaceStore;
  /** The view's store: where the player stands now, and where a teleport leaves the player. */
  views: ViewStore;
  playCue(cue: SoundCue): void;
  notify(text: string): void;
  /** Moves the player (a new teleport request). */
  move(pose: PlayerPose): void;
  /** Opens another local world (a door's portal target). */
  openWorld(worldId: string): void;
  /** Enters a public internet world (a door's internet address). */
  enterInternet?(address: string): void;
  /** Closes the floor-plan editor without taking the look back: a teleport, or the unlock question that
   *  holds one back, happens in the room, and only a completed teleport resumes the look. */
  closeFloorPlan?(): void;
  /** Takes the pointer look back after a teleport. */
  resumeLook?(): void;
}

export function useTeleports(options: TeleportOptions) {
  const { playCue, notify } = options;
  const [pendingUnlock, setPendingUnlock] = useState<PendingUnlock | null>(null);
  // Doors unlocked in this run of the interface, each for its lock's duration (a new unlock restarts it).
  const unlockedRef = useRef<ReadonlySet<string>>(new Set());
  const [unlockedDoorIds, setUnlockedDoorIds] = useState<ReadonlySet<string>>(unlockedRef.current);
  const unlockTimers = useRef(new Map<string, number>());
  const setUnlocked = (next: ReadonlySet<string>) => {
    unlockedRef.current = next;
    setUnlockedDoorIds(next);
  };
  useEffect(() => {
    const timers = unlockTimers.current;
    return () => timers.forEach((timer) => window.clearTimeout(timer));
  }, []);

  // Runs `use` with the door rules, at once when they are there, else once they have loaded.
  const withRules = useCallback(
    (use: (rules: NonNullable<typeof teleportRules.loaded>) => void) => {
      const rules = teleportRules.loaded;
      if (rules) return use(rules);
      teleportRules.load().then(use, () => {
        playCue("error");
        notify(STORE_FALLBACK_MESSAGE);
      });
    },
    [playCue, notify],
  );

  // What a teleport and a walk through a door do live with the door rules; these are this render's parts.
  const moves = (): TeleportMoves => ({ ...options, unlocked: unlockedRef.current, setPendingUnlock });
  const movesRef = useRef(moves);
  movesRef.current = moves;

  const teleport = useCallback(
    (target: PlayerPose, followUp: (() => void) | null = null) =>
      withRules((rules) => rules.teleport(movesRef.current(), target, followUp)),
    [withRules],
  );

  /** A double click on a door: the first free place beyond it, then its portal target. */
  const walkThroughDoor = useCallback(
    (segmentId: string) => withRules((rules) => rules.walkThroughDoor(movesRef.current(), segmentId)),
    [withRules],
  );

  /** The right answer: the door stays open for `seconds`, then the held-back move goes on (or nothing). */
  const unlockDoor = useCallback(
    (doorId: string, seconds: number) => {
      const timers = unlockTimers.current;
      window.clearTimeout(timers.get(doorId));
      timers.set(
        doorId,
        window.setTimeout(
          () => {
            timers.delete(doorId);
            const next = new Set(unlockedRef.current);
            next.delete(doorId);
            setUnlocked(next);
          },
          Math.max(1, seconds) * 1000,
        ),
      );
      setUnlocked(new Set([...unlockedRef.current, doorId]));
      const pending = pendingUnlock?.doorId === doorId ? pendingUnlock : null;
      setPendingUnlock(null);
      if (pending?.target) teleport(pending.target, pending.followUp);
    },
    [pendingUnlock, teleport],
  );

  /** Walking into a locked door asks for its answer, unless an unlock is already asked for. */
  const doorBlocked = useCallback((doorId: string) => {
    if (unlockedRef.current.has(doorId)) return;
    setPendingUnlock((current) => current ?? { doorId, target: null, followUp: null });
  }, []);

  return {
    teleport,
    walkThroughDoor,
    pendingUnlock,
    unlockedDoorIds,
    unlockDoor,
    doorBlocked,
    closeUnlock: () => setPendingUnlock(null),
  };
}
