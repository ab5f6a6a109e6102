// Look mode: the hidden cursor that turns the view. Inside the desktop shell the core captures the cursor
// (native mouse look); a generation counter ties each native answer to the request that caused it, so a
// late answer to an older entry or recentre neither acknowledges nor cancels a newer one.

import { bridge, client, report } from "../client";

export const NATIVE_INPUT_AREA = "frontend.native_input";
/** The share of the canvas from each edge in which the native cursor is put back in the middle. */
export const EDGE_BAND = 0.2;

export interface NativeLookPort {
  inDesktopShell(): boolean;
  setNativeLookMode(active: boolean): Promise<unknown>;
  recenterNativeLook(): Promise<unknown>;
  report(step: string, error: unknown): void;
}

const clientPort: NativeLookPort = {
  inDesktopShell: () => bridge()?.platform === "gtk",
  setNativeLookMode: (active) => client.setNativeLookMode({ active }),
  recenterNativeLook: () => client.recenterNativeLook(),
  report: (step, error) => report(NATIVE_INPUT_AREA, step, error),
};

let port: NativeLookPort = clientPort;
let lookElement: HTMLElement | null = null;
let pending = false;
let acknowledged = false;
let generation = 0;
/** Whether the browser granted the pointer lock the look asked for (a plain browser only). */
let lockGranted = false;
let lockChangesHeard = false;
/** Whether the desktop shell confirmed the capture of the current look. */
let captureConfirmed = false;

/** Replaces the native commands (tests); undefined restores the command client's. */
export function setNativeLookPort(next: NativeLookPort | undefined): void {
  port = next ?? clientPort;
}

export function resetLookModeForTests(): void {
  lookElement = null;
  pending = false;
  acknowledged = false;
  generation = 0;
  lockGranted = false;
  captureConfirmed = false;
  port = clientPort;
}

function pointerLockElement(): Element | null {
  return typeof document !== "undefined" ? (document.pointerLockElement ?? null) : null;
}

/** Whether look mode is active for the element, or for any element when none is given. */
export function isLookModeActive(element?: Element | null): boolean {
  if (element) return lookElement === element || pointerLockElement() === element;
  return lookElement !== null || pointerLockElement() !== null;
}

/** Whether the look has the pointer: the browser's lock granted, or the desktop shell's capture confirmed.
 *  Until then the cursor may still show where the user points, and a right click acts there. */
export function isLookHeld(element: Element): boolean {
  if (port.inDesktopShell()) return lookElement === element && captureConfirmed;
  return pointerLockElement() === element;
}

export function isLookPending(): boolean {
  return pending;
}

function restoreCursor(element: HTMLElement): void {
  element.style.cursor = "";
}

// The browser lets a granted lock go by itself: on Escape, which the page never hears, and when the window
// loses focus. The look ends with it, or the hidden cursor would go on turning the view.
function onPointerLockChange(): void {
  const locked = pointerLockElement();
  if (lookElement && locked === lookElement) {
    lockGranted = true;
    return;
  }
  const element = lookElement;
  if (lockGranted && element && !port.inDesktopShell()) {
    lookElement = null;
    generation += 1;
    restoreCursor(element);
  }
  lockGranted = false;
}

function lockRefused(element: HTMLElement): void {
  if (lookElement !== element || pointerLockElement() === element || port.inDesktopShell()) return;
  lookElement = null;
  generation += 1;
  lockGranted = false;
  restoreCursor(element);
}

/** Enters look mode on an element of this document; returns whether it did. */
export function enterLookMode(element: HTMLElement): boolean {
  if (!element.isConnected || lookElement === element) return false;
  lookElement = element;
  element.style.cursor = "none";
  element.focus({ preventScroll: true });
  if (!port.inDesktopShell()) {
    // A plain browser has no native capture: its pointer lock keeps the cursor from leaving the page.
    if (!lockChangesHeard) {
      document.addEventListener("pointerlockchange", onPointerLockChange);
      lockChangesHeard = true;
    }
    lockGranted = false;
    try {
      const request = element.requestPointerLock?.() as Promise<void> | undefined;
      // The lock is granted later; when look mode was left meanwhile (a panel opened), it is let go at
      // once, or every click on the panel would go to the locked room.
      // A lock the browser refuses (asked for without a click or key, or too soon after Escape let the
      // last one go) ends the look: the pointer stays free and shown, and the next click on the room, a
      // press in the pointer's place, asks again.
      request?.then?.(
        () => {
          if (lookElement !== element && pointerLockElement() === element) document.exitPointerLock?.();
        },
        () => lockRefused(element),
      );
    } catch {
      // Pointer lock is optional here; relative movement still arrives without it.
    }
    return true;
  }
  generation += 1;
  const mine = generation;
  pending = true;
  acknowledged = false;
  captureConfirmed = false;
  port.setNativeLookMode(true).then(
    () => {
      if (mine === generation) {
        acknowledged = true;
        captureConfirmed = true;
      }
    },
    (error: unknown) => {
      if (mine === generation && lookElement === element) {
        lookElement = null;
        pending = false;
        acknowledged = false;
        restoreCursor(element);
      }
      port.report("set_native_look_mode", error);
    },
  );
  return true;
}

/** Leaves look mode; returns whether it was active. */
export function exitLookMode(): boolean {
  const element = lookElement;
  const locked = pointerLockElement();
  if (!element && !locked) return false;
  lookElement = null;
  generation += 1;
  pending = false;
  acknowledged = false;
  lockGranted = false;
  captureConfirmed = false;
  if (element) {
    restoreCursor(element);
    if (port.inDesktopShell()) {
      port.setNativeLookMode(false).catch((error: unknown) => port.report("release_native_look_mode", error));
    }
  }
  if (locked) document.exitPointerLock?.();
  return true;
}

export interface LookMovement {
  movementX: number;
  movementY: number;
  /** The pointer's position relative to the element, for the recentre band. */
  offsetX: number;
  offsetY: number;
}

/**
 * The relative movement that turns the view, or null when it must be dropped: outside look mode, or while
 * an entry or recentre is pending (the cursor's jump back after the acknowledgement is dropped too).
 */
export function lookMovement(
  element: HTMLElement,
  event: LookMovement,
  out: { x: number; y: number },
): { x: number; y: number } | null {
  if (lookElement === element) {
    if (pending) {
      if (acknowledged) {
        pending = false;
        acknowledged = false;
      }
      return null;
    }
    if (port.inDesktopShell()) {
      const width = element.clientWidth;
      const height = element.clientHeight;
      const inBand =
        event.offsetX < width * EDGE_BAND ||
        event.offsetX > width * (1 - EDGE_BAND) ||
        event.offsetY < height * EDGE_BAND ||
        event.offsetY > height * (1 - EDGE_BAND);
      if (inBand) {
        generation += 1;
        const mine = generation;
        pending = true;
        acknowledged = false;
        port.recenterNativeLook().then(
          () => {
            if (mine === generation) acknowledged = true;
          },
          (error: unknown) => {
            if (mine === generation) {
              pending = false;
              acknowledged = false;
            }
            port.report("recenter_native_look", error);
          },
        );
      }
    }
  } else if (pointerLockElement() !== element) {
    return null;
  }
  out.x = event.movementX;
  out.y = event.movementY;
  return out;
}
