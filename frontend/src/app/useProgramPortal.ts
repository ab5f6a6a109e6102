// The program portal: launching a program poster places the player in front of it, opens its program
// item and docks the program's window below the portal bar; every failure abandons the session and puts
// the player back where they stood. The pictures the program leaves behind are kept per poster. This hook
// keeps the portal's state; what a launch and the bar's actions do loads on the first launch, or once the
// room's first frame is on the screen (portal/portalSession.ts).

import { useCallback, useEffect, useRef, useState } from "react";

import { client } from "../client";
import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand } from "../common/deferredCalls";
import type { PortalContext, ProgramPortal, ProgramPortalOptions } from "./portal/portalSession";
import { useLeaveOnMovement } from "./portal/useLeaveOnMovement";

export type { ProgramPortal, ProgramPortalOptions } from "./portal/portalSession";

const portalCode = codeOnDemand(() => import("./portal/portalSession"));
afterFirstRoomFrame(() => void portalCode.load().catch(() => undefined));
// The portal's own failure message (portalSession.ts), for a launch whose code could not be loaded; the
// next launch loads again.
const PORTAL_FAILED = "Vantarel could not complete the local operation.";

export function useProgramPortal(options: ProgramPortalOptions) {
  const { store, move, resumeLook, resumeRecording } = options;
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
  // What the portal's code works with: this render's options and the portal's lasting state.
  const context = (): PortalContext => ({ ...options, portalRef, setPortal, setPreviews, bar, parked, leave });
  const contextRef = useRef(context);
  contextRef.current = context;

  // A launch waits for its program item; a second launch meanwhile is ignored like one during a portal.
  const launching = useRef(false);
  const launch = async (posterId: string) => {
    if (portalRef.current || launching.current) return;
    launching.current = true;
    try {
      const code = await portalCode.load().catch(() => null);
      if (!code) {
        options.notify(PORTAL_FAILED);
        options.playCue("error");
        return;
      }
      await code.enter(contextRef.current(), posterId);
    } finally {
      launching.current = false;
    }
  };

  // Once placed, the window docks below the bar (a portal is only placed by the loaded code).
  const placedPoster = portal && !portal.ready ? portal.posterId : null;
  useEffect(() => {
    const code = portalCode.loaded;
    if (!placedPoster || !code) return;
    const frame = requestAnimationFrame(() => void code.dock(contextRef.current(), placedPoster));
    return () => cancelAnimationFrame(frame);
  }, [placedPoster]);

  // While docked: redocked every 350 ms and on resizes, never two at a time.
  const readySession = portal?.ready ? portal.sessionId : null;
  useEffect(() => {
    const code = portalCode.loaded;
    if (!readySession || !code) return;
    return code.redockWhileReady(contextRef.current(), readySession);
  }, [readySession]);

  /** The bar's actions (the bar shows only during a portal, whose code is there by then). */
  const act = useCallback(async (action: "return" | "detach" | "close", restorePose = true) => {
    const code = portalCode.loaded;
    if (code) await code.act(contextRef.current(), action, restorePose);
  }, []);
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
