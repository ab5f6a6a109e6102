// The way from the local room into a public internet world and back: the local room is left (pose saved,
// look released, everything of the room closed, terminals ended) behind a transition screen, then the
// viewer takes the whole window; when it exits, the player returns to the pose they had.

import { useCallback, useRef, useState } from "react";

import { exitLookMode } from "../room/lookMode";
import type { ExitTarget } from "../internet/types";

/** Where the user asked for the internet world (kept on the transition screen for diagnostics). */
export type InternetEntryOrigin = "quickSearch" | "door" | "poster" | "portal";

export interface InternetTransitionOptions {
  /** Stops pose recording and saves the last pose. */
  pauseRecording(): Promise<void>;
  resumeRecording(): void;
  /** Closes what the local room has open (overlays, dialogs, panels, selections, terminals). */
  leaveLocalRoom(): void;
  /** Back in the local room: the player at the last pose, the selector when asked, the look back. */
  returnToRoom(target: ExitTarget): void;
}

export interface InternetTransition {
  /** While set, the internet world viewer replaces the whole interface. */
  address: string | null;
  /** Set while the local room is being left. */
  transitioning: boolean;
  origin: InternetEntryOrigin | null;
  /** Enters a public internet world; ignored while a transition runs or a world is shown. */
  enterInternetWorld(address: string, origin?: InternetEntryOrigin): Promise<void>;
  /** The viewer's exit callback. */
  exitInternetWorld(target?: ExitTarget): void;
}

export function useInternetTransition(options: InternetTransitionOptions): InternetTransition {
  const [address, setAddress] = useState<string | null>(null);
  const [transitioning, setTransitioning] = useState(false);
  const [origin, setOrigin] = useState<InternetEntryOrigin | null>(null);
  const active = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  const enterInternetWorld = useCallback(async (target: string, from?: InternetEntryOrigin) => {
    const trimmed = target.trim();
    if (active.current || !trimmed) return;
    active.current = true;
    setOrigin(from ?? null);
    setTransitioning(true);
    exitLookMode();
    latest.current.leaveLocalRoom();
    try {
      await latest.current.pauseRecording();
    } catch {
      // The pose could not be saved; the visit goes ahead and the pose is kept in memory.
    }
    setTransitioning(false);
    setAddress(trimmed);
  }, []);

  const exitInternetWorld = useCallback((target: ExitTarget = "room") => {
    if (!active.current) return;
    active.current = false;
    setAddress(null);
    setOrigin(null);
    latest.current.resumeRecording();
    latest.current.returnToRoom(target);
  }, []);

  return { address, transitioning, origin, enterInternetWorld, exitInternetWorld };
}
