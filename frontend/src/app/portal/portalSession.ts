// What the program portal does once a poster is launched: places the player in front of it, opens its
// program item, docks the program's window below the portal bar and redocks it, and the bar's actions.
// The room's first frame runs none of it, so it loads with the first launch or once that frame is on the
// screen (useProgramPortal.ts keeps the portal's state).

import type { MutableRefObject, RefObject } from "react";

import { client, isCommandError, translateMessage } from "../../client";
import { exitLookMode } from "../../room/lookMode";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import type { SoundCue } from "../../store/services";
import { programItemInput } from "../../workspace/openingInputs";
import type { WorkspaceSessionController } from "../../workspace/WorkspaceSessionController";
import { dockingBounds } from "../dockingBounds";
import { programPlaceholderDataUrl } from "../programPlaceholder";
import { placeBeforePoster } from "./placeBeforePoster";

export const REDOCK_INTERVAL_MS = 350;
const PORTAL_FAILED = "Vantarel could not complete the local operation.";
const CAPTURE_MISSING =
  "The window system did not provide a usable program image. Vantarel is showing a paused placeholder instead.";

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
  /** Draws the paused placeholder; null when no picture can be made (the painted one unless given). */
  placeholder?(title: string): string | null;
}

/** The view's parts and the portal's state, as the hook holds them. */
export interface PortalContext extends ProgramPortalOptions {
  portalRef: MutableRefObject<ProgramPortal | null>;
  setPortal(portal: ProgramPortal | null): void;
  setPreviews(change: (known: ReadonlyMap<string, string>) => ReadonlyMap<string, string>): void;
  bar: RefObject<HTMLElement | null>;
  parked: MutableRefObject<{ posterId: string; title: string; sessionId: string } | null>;
  /** Ends the portal: the pose before it back when `restorePose`, the pointer look back when `takeLook`. */
  leave(restorePose: boolean, takeLook: boolean): void;
}

export const portalFailureText = (failure: unknown) =>
  translateMessage(isCommandError(failure) && failure.message ? failure.message : PORTAL_FAILED);

/** Every failure abandons the session and puts the player back where they stood. */
function fail(ctx: PortalContext, failure: unknown, sessionId: string | null) {
  if (sessionId) void client.abandonAppPortal({ sessionId }).catch(() => undefined);
  ctx.notify(portalFailureText(failure));
  ctx.playCue("error");
  ctx.leave(true, true);
}

const bounds = (ctx: PortalContext) => {
  const bottom = ctx.bar.current?.getBoundingClientRect().bottom ?? 0;
  return dockingBounds(window.innerWidth, window.innerHeight, bottom);
};

export async function enter(ctx: PortalContext, posterId: string): Promise<void> {
  const { store, controller, playCue, notify, parked } = ctx;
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
  const previousPose = ctx.currentPose() ?? { x: s.room!.playerX, z: s.room!.playerZ, yaw: s.room!.playerYaw };
  ctx.pauseRecording();
  ctx.move(place);
  const next: ProgramPortal = {
    posterId,
    title: poster.title || "Untitled poster",
    previousPose,
    sessionId,
    ready: false,
    busy: false,
  };
  ctx.portalRef.current = next;
  ctx.setPortal(next);
}

/** Once placed, the window docks below the bar (a parked session resumes). */
export async function dock(ctx: PortalContext, posterId: string): Promise<void> {
  const { portalRef } = ctx;
  const current = portalRef.current;
  if (!current || current.posterId !== posterId) return;
  const area = bounds(ctx);
  if (!area) {
    if (current.sessionId) void client.abandonAppPortal({ sessionId: current.sessionId }).catch(() => undefined);
    ctx.notify("The Native App Portal does not have a usable docking area.");
    ctx.playCue("error");
    return ctx.leave(true, true);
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
    ctx.setPortal(ready);
  } catch (failure) {
    if (portalRef.current === current) fail(ctx, failure, current.sessionId);
  }
}

/** While docked: redocked every 350 ms and on resizes, never two at a time. Returns the stop. */
export function redockWhileReady(ctx: PortalContext, sessionId: string): () => void {
  let running = false;
  const redock = () => {
    const current = ctx.portalRef.current;
    const area = bounds(ctx);
    if (running || !current?.ready || current.busy || !area) return;
    running = true;
    client
      .redockAppPortal({ sessionId, bounds: area })
      .catch((failure) => ctx.portalRef.current?.sessionId === sessionId && fail(ctx, failure, sessionId))
      .finally(() => (running = false));
  };
  redock();
  const timer = window.setInterval(redock, REDOCK_INTERVAL_MS);
  window.addEventListener("resize", redock);
  return () => {
    window.clearInterval(timer);
    window.removeEventListener("resize", redock);
  };
}

/** The bar's actions, one at a time: back to the world (the session parks for a later resume), detach
 *  (the window stays a normal one) or close the program; `restorePose` is false when the user walked
 *  away. */
export async function act(
  ctx: PortalContext,
  action: "return" | "detach" | "close",
  restorePose: boolean,
): Promise<void> {
  const { portalRef } = ctx;
  const current = portalRef.current;
  if (!current || current.busy) return;
  if (!current.sessionId) return ctx.leave(restorePose, true);
  const busy = { ...current, busy: true };
  portalRef.current = busy;
  ctx.setPortal(busy);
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
      const poster = ctx.store.getState().floorPlan?.wallPosters?.find((p) => p.id === current.posterId);
      picture = (ctx.placeholder ?? programPlaceholderDataUrl)(poster?.title ?? "");
      if (picture) ctx.notify(CAPTURE_MISSING);
    }
    if (picture) {
      const posterId = current.posterId;
      ctx.setPreviews((known) => new Map(known).set(posterId, picture!));
    }
    if (action === "return") ctx.parked.current = { posterId: current.posterId, title: current.title, sessionId };
    ctx.leave(restorePose, action !== "detach");
  } catch (failure) {
    fail(ctx, failure, sessionId);
  }
}
