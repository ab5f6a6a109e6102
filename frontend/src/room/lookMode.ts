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

/** How long a look carried across a canvas swap waits for the new canvas before it ends. */
export const CARRY_WAIT_MS = 4000;
/** A look carried from a canvas being replaced: set as the old canvas leaves, taken by the new canvas's
 *  walker as it starts. */
interface Carry {
  from: HTMLElement;
  timer: ReturnType<typeof setTimeout>;
}
let carry: Carry | null = null;
/** Canvases the look was carried from whose walkers have not ended yet: their end leaves the look alone. */
let carriedFrom = new WeakSet<HTMLElement>();

function endCarry(): void {
  if (carry) clearTimeout(carry.timer);
  carry = null;
}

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
  endCarry();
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
  // While a canvas is replaced the lock rests on the page's body until the new canvas takes it.
  if (locked !== null && locked === document.body) return;
  const element = lookElement;
  if ((lockGranted || carry) && element && !port.inDesktopShell()) {
    lookElement = null;
    generation += 1;
    restoreCursor(element);
    endCarry();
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
  // A look entered anew on the new canvas of a swap takes the carried one's place.
  endCarry();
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
  endCarry();
  carriedFrom = new WeakSet();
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

/**
 * Keeps the look while the room's canvas is replaced (a graphics change the live context cannot take), to
 * be taken over by the new canvas with takeCarriedLook. Called while the old canvas is still in the page:
 * a plain browser's pointer lock moves to the page's body, as a lock may move within its document without
 * a new click, so that removing the old canvas does not let it go; the desktop shell's native capture just
 * goes on. Nothing is carried when no look is held on a canvas in the page.
 */
export function carryLookAcrossCanvasSwap(): void {
  const element = lookElement;
  if (carry || !element?.isConnected) return;
  if (!port.inDesktopShell()) {
    if (pointerLockElement() !== element) return;
    try {
      // A refused move leaves the lock on the old canvas, which lets it go as it leaves the page.
      const request = document.body.requestPointerLock?.() as Promise<void> | undefined;
      request?.then?.(undefined, () => undefined);
    } catch {
      return;
    }
  }
  carriedFrom.add(element);
  carry = {
    from: element,
    // No new canvas came: the look ends as on leaving the room.
    timer: setTimeout(exitLookMode, CARRY_WAIT_MS),
  };
}

/** Gives a look carried across a canvas swap to the new canvas; returns whether there was one to take. */
export function takeCarriedLook(element: HTMLElement): boolean {
  if (!carry || !element.isConnected) return false;
  const from = carry.from;
  endCarry();
  restoreCursor(from);
  lookElement = element;
  element.style.cursor = "none";
  element.focus({ preventScroll: true });
  if (!port.inDesktopShell()) {
    try {
      // The lock moves from the page's body to the new canvas; a browser that refuses it ends the look,
      // and the next click on the room asks again.
      const request = element.requestPointerLock?.() as Promise<void> | undefined;
      request?.then?.(undefined, () => carriedLockRefused(element));
    } catch {
      carriedLockRefused(element);
    }
  }
  return true;
}

function carriedLockRefused(element: HTMLElement): void {
  if (lookElement === element && pointerLockElement() !== element) exitLookMode();
}

/** Ends a look carried across a canvas swap that has not reached the new canvas (the room is covered). */
export function dropCarriedLook(): void {
  if (carry) exitLookMode();
}

/**
 * Ends the look as a canvas's walker stops (the room left), unless the look is carried from that canvas to
 * the one replacing it.
 */
export function releaseLookOf(element: HTMLElement): void {
  if (carriedFrom.delete(element)) return;
  exitLookMode();
}
