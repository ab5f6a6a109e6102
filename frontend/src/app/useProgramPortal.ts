// The program portal: launching a program poster places the player in front of it, opens its program
// item and docks the program's window below the portal bar; every failure abandons the session and puts
// the player back where they stood. The pictures the program leaves behind are kept per poster.

import { useCallback, useEffect, useRef, useState } from "react";

import { client, isCommandError, translateMessage } from "../client";
import { exitLookMode } from "../room/lookMode";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { programItemInput } from "../workspace/openingInputs";
import type { WorkspaceSessionController } from "../workspace/WorkspaceSessionController";
import { dockingBounds } from "./dockingBounds";
import { placeBeforePoster } from "./portal/placeBeforePoster";
import { useLeaveOnMovement } from "./portal/useLeaveOnMovement";
import { programPlaceholderDataUrl } from "./programPlaceholder";

export const REDOCK_INTERVAL_MS = 350;
const PORTAL_FAILED = "Vantarel could not complete the local operation.";

export interface ProgramPortal {
  posterId: string;
  title: string;
  previousPose: PlayerPose;
  sessionId: string | null;
  ready: boolean;
  busy: boolean;
}

export interface ProgramPortalOptions {
  store: InterfaceStore;
  controller: WorkspaceSessionController;
  playCue(cue: SoundCue): void;
  notify(text: string): void;
  /** Moves the player. */
  move(pose: PlayerPose): void;
  currentPose(): PlayerPose | null;
  /** Takes the pointer look back after the portal. */
  resumeLook(): void;
  /** The player's poses are not saved while the player stands before a docked program. */
  pauseRecording(): void;
  resumeRecording(): void;
  /** Draws the paused placeholder; null when no picture can be made. */
  placeholder?(title: string): string | null;
}

const CAPTURE_MISSING =
  "The window system did not provide a usable program image. Vantarel is showing a paused placeholder instead.";

const messageOf = (failure: unknown) =>
  translateMessage(isCommandError(failure) && failure.message ? failure.message : PORTAL_FAILED);

export function useProgramPortal({
  store,
  controller,
  playCue,
  notify,
  move,
  currentPose,
  resumeLook,
  pauseRecording,
  resumeRecording,
  placeholder = programPlaceholderDataUrl,
}: ProgramPortalOptions) {
  const [portal, setPortal] = useState<ProgramPortal | null>(null);
  // The last picture of each poster's program window (or its paused placeholder).
  const [previews, setPreviews] = useState<ReadonlyMap<string, string>>(new Map());
  const portalRef = useRef(portal);
  portalRef.current = portal;
  const bar = useRef<HTMLElement | null>(null);
  const parked = useRef<{ posterId: string; title: string; sessionId: string } | null>(null);

  const leave = useCallback(
    (restorePose: boolean, takeLook: boolean) => {
      const current = portalRef.current;
      portalRef.current = null;
      setPortal(null);
      if (current) resumeRecording();
      if (current && restorePose) move(current.previousPose);
      if (takeLook) resumeLook();
    },
    [move, resumeLook, resumeRecording],
  );

  const fail = useCallback(
    (failure: unknown, sessionId: string | null) => {
      if (sessionId) void client.abandonAppPortal({ sessionId }).catch(() => undefined);
      notify(messageOf(failure));
      playCue("error");
      leave(true, true);
    },
    [notify, playCue, leave],
  );

  const enter = async (posterId: string) => {
    const s = store.getState();
    const shown = s.room?.id;
    const poster = (s.floorPlan?.wallPosters ?? []).find((candidate) => candidate.id === posterId) as
      { id: string; title: string; programLinked?: boolean } | undefined;
    if (!shown || !poster) return;
    if (!poster.programLinked) {
      playCue("error");
      notify("This program poster is not linked on this device. Right-click it and choose Locate on this device.");
      return;
    }
    const place = placeBeforePoster(store, posterId);
    if (!place) {
      playCue("collision");
      notify("Vantarel could not find a safe place in front of this poster.");
      return;
    }
    exitLookMode();
    const item = await controller.openItem(
      programItemInput({ worldId: shown, objectId: poster.id, title: poster.title }),
    );
    if (item && item.viewerState.kind === "native_app" && item.viewerState.needsResume)
      controller.updateViewerState(item.id, { kind: "native_app", needsResume: false }, true);
    // Another poster's parked program is let go; this poster's is taken over.
    let sessionId: string | null = null;
    if (parked.current && parked.current.posterId !== posterId)
      void client.abandonAppPortal({ sessionId: parked.current.sessionId }).catch(() => undefined);
    else if (parked.current) sessionId = parked.current.sessionId;
    parked.current = null;
    const previousPose = currentPose() ?? { x: s.room!.playerX, z: s.room!.playerZ, yaw: s.room!.playerYaw };
    pauseRecording();
    move(place);
    const next: ProgramPortal = {
      posterId,
      title: poster.title || "Untitled poster",
      previousPose,
      sessionId,
      ready: false,
      busy: false,
    };
    portalRef.current = next;
    setPortal(next);
  };
  // A launch waits for its program item; a second launch meanwhile is ignored like one during a portal.
  const launching = useRef(false);
  const launch = async (posterId: string) => {
    if (portalRef.current || launching.current) return;
    launching.current = true;
    try {
      await enter(posterId);
    } finally {
      launching.current = false;
    }
  };

  const bounds = () => {
    const bottom = bar.current?.getBoundingClientRect().bottom ?? 0;
    return dockingBounds(window.innerWidth, window.innerHeight, bottom);
  };

  // Once placed, the window docks below the bar (a parked session resumes).
  const placedPoster = portal && !portal.ready ? portal.posterId : null;
  useEffect(() => {
    if (!placedPoster) return;
    const frame = requestAnimationFrame(async () => {
      const current = portalRef.current;
      if (!current || current.posterId !== placedPoster) return;
      const area = bounds();
      if (!area) {
        if (current.sessionId) void client.abandonAppPortal({ sessionId: current.sessionId }).catch(() => undefined);
        notify("The Native App Portal does not have a usable docking area.");
        playCue("error");
        return leave(true, true);
      }
      try {
        const result = (
          current.sessionId
            ? await client.resumeAppPortal({ sessionId: current.sessionId, bounds: area })
            : await client.openAppPortal({ posterId: current.posterId, bounds: area })
        ) as { sessionId?: string } | string;
        const sessionId = typeof result === "string" ? result : (result?.sessionId ?? current.sessionId);
        if (portalRef.current !== current) {
          // Left meanwhile: the session goes at once.
          if (sessionId) void client.abandonAppPortal({ sessionId }).catch(() => undefined);
          return;
        }
        const ready = { ...current, sessionId: sessionId ?? null, ready: true };
        portalRef.current = ready;
        setPortal(ready);
      } catch (failure) {
        if (portalRef.current === current) fail(failure, current.sessionId);
      }
    });
    return () => cancelAnimationFrame(frame);
    // Runs once per placement.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [placedPoster]);

  // While docked: redocked every 350 ms and on resizes, never two at a time.
  const readySession = portal?.ready ? portal.sessionId : null;
  useEffect(() => {
    if (!readySession) return;
    let running = false;
    const redock = () => {
      const current = portalRef.current;
      const area = bounds();
      if (running || !current?.ready || current.busy || !area) return;
      running = true;
      client
        .redockAppPortal({ sessionId: readySession, bounds: area })
        .catch((failure) => portalRef.current?.sessionId === readySession && fail(failure, readySession))
        .finally(() => (running = false));
    };
    redock();
    const timer = window.setInterval(redock, REDOCK_INTERVAL_MS);
    window.addEventListener("resize", redock);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("resize", redock);
    };
    // The session decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [readySession]);

  /** The bar's actions, one at a time: back to the world (the session parks for a later resume), detach
   *  (the window stays a normal one) or close the program; `restorePose` is false when the user walked
   *  away. */
  const act = useCallback(
    async (action: "return" | "detach" | "close", restorePose = true) => {
      const current = portalRef.current;
      if (!current || current.busy) return;
      if (!current.sessionId) return leave(restorePose, true);
      const busy = { ...current, busy: true };
      portalRef.current = busy;
      setPortal(busy);
      const sessionId = current.sessionId;
      try {
        const result =
          action === "return"
            ? await client.returnFromAppPortal({ sessionId })
            : action === "detach"
              ? await client.detachAppPortal({ sessionId })
              : await client.closeAppPortalProgram({ sessionId });
        const shown = (result as { previewDataUrl?: string | null } | null)?.previewDataUrl;
        let picture = typeof shown === "string" && shown.startsWith("data:image/png;base64,") ? shown : null;
        // A program that went back to the world without a picture shows as paused.
        if (!picture && action === "return") {
          const poster = store.getState().floorPlan?.wallPosters?.find((p) => p.id === current.posterId);
          picture = placeholder(poster?.title ?? "");
          if (picture) notify(CAPTURE_MISSING);
        }
        if (picture) {
          const posterId = current.posterId;
          setPreviews((known) => new Map(known).set(posterId, picture!));
        }
        if (action === "return") parked.current = { posterId: current.posterId, title: current.title, sessionId };
        leave(restorePose, action !== "detach");
      } catch (failure) {
        fail(failure, sessionId);
      }
    },
    [store, leave, fail, notify, placeholder],
  );
  const backToWorld = useCallback(() => act("return"), [act]);

  // While docked, walking (or turning with the look) hands the program back to the world where the
  // player now stands.
  const walkedAway = useCallback(() => void act("return", false), [act]);
  useLeaveOnMovement(portal?.ready === true, walkedAway);

  // A world change lets every program go (and only a world change: the latest resume is read when it does).
  const resumeRecordingRef = useRef(resumeRecording);
  resumeRecordingRef.current = resumeRecording;
  const worldId = store.getState().room?.id ?? null;
  useEffect(() => {
    return () => {
      const current = portalRef.current;
      if (current?.sessionId) void client.abandonAppPortal({ sessionId: current.sessionId }).catch(() => undefined);
      if (current) resumeRecordingRef.current();
      if (parked.current) void client.abandonAppPortal({ sessionId: parked.current.sessionId }).catch(() => undefined);
      parked.current = null;
      portalRef.current = null;
      setPortal(null);
    };
  }, [worldId]);

  return {
    portal,
    bar,
    previews,
    launch,
    backToWorld,
    detach: () => act("detach"),
    closeProgram: () => act("close"),
  };
}
