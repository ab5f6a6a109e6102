// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  CARRY_WAIT_MS,
  carryLookAcrossCanvasSwap,
  dropCarriedLook,
  enterLookMode,
  exitLookMode,
  releaseLookOf,
  takeCarriedLook,
  isLookHeld,
  isLookModeActive,
  lookMovement,
  resetLookModeForTests,
  setNativeLookPort,
  type NativeLookPort,
} from "./lookMode";

interface Pending {
  resolve: () => void;
  reject: (error: unknown) => void;
}

function fakePort() {
  const calls: string[] = [];
  const pending: Pending[] = [];
  const reports: string[] = [];
  const defer = (name: string) => {
    calls.push(name);
    return new Promise<unknown>((resolve, reject) => pending.push({ resolve: () => resolve(undefined), reject }));
  };
  const port: NativeLookPort = {
    inDesktopShell: () => true,
    setNativeLookMode: (active) => defer(`set:${active}`),
    recenterNativeLook: () => defer("recenter"),
    report: (step) => reports.push(step),
  };
  return { port, calls, pending, reports };
}

function canvas(): HTMLCanvasElement {
  const element = document.createElement("canvas");
  Object.defineProperty(element, "clientWidth", { value: 1000 });
  Object.defineProperty(element, "clientHeight", { value: 500 });
  document.body.appendChild(element);
  return element;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const move = (offsetX = 500, offsetY = 250) => ({ movementX: 7, movementY: -3, offsetX, offsetY });

afterEach(() => {
  resetLookModeForTests();
  document.body.innerHTML = "";
});

describe("look mode in the desktop shell", () => {
  it("drops movement until the entry is acknowledged, and the first movement after it", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    expect(enterLookMode(element)).toBe(true);
    expect(element.style.cursor).toBe("none");
    expect(fake.calls).toEqual(["set:true"]);
    const out = { x: 0, y: 0 };
    expect(lookMovement(element, move(), out)).toBeNull();
    fake.pending[0]?.resolve();
    await settle();
    expect(lookMovement(element, move(), out)).toBeNull();
    expect(lookMovement(element, move(), out)).toEqual({ x: 7, y: -3 });
  });

  it("holds the pointer only once the shell confirmed the capture, and no more after leaving", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    enterLookMode(element);
    expect(isLookModeActive(element)).toBe(true);
    expect(isLookHeld(element)).toBe(false); // the cursor still shows while the capture is asked for
    fake.pending[0]?.resolve();
    await settle();
    expect(isLookHeld(element)).toBe(true);
    exitLookMode();
    expect(isLookHeld(element)).toBe(false);
    enterLookMode(element);
    expect(isLookHeld(element)).toBe(false);
  });

  it("leaves look mode when the entry fails, and reports it", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    enterLookMode(element);
    fake.pending[0]?.reject("no grab");
    await settle();
    expect(isLookModeActive(element)).toBe(false);
    expect(element.style.cursor).toBe("");
    expect(fake.reports).toEqual(["set_native_look_mode"]);
  });

  it("does not end a newer look mode when an older entry fails late", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    enterLookMode(element);
    expect(exitLookMode()).toBe(true);
    enterLookMode(element);
    fake.pending[0]?.reject("late");
    await settle();
    expect(isLookModeActive(element)).toBe(true);
    fake.pending[2]?.resolve();
    await settle();
    lookMovement(element, move(), { x: 0, y: 0 });
    expect(lookMovement(element, move(), { x: 0, y: 0 })).not.toBeNull();
  });

  it("recentres inside the edge band and keeps the movement that caused it", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    enterLookMode(element);
    fake.pending[0]?.resolve();
    await settle();
    lookMovement(element, move(), { x: 0, y: 0 });
    expect(lookMovement(element, move(950, 250), { x: 0, y: 0 })).toEqual({ x: 7, y: -3 });
    expect(fake.calls).toEqual(["set:true", "recenter"]);
    expect(lookMovement(element, move(), { x: 0, y: 0 })).toBeNull();
    fake.pending[1]?.reject("lost");
    await settle();
    expect(fake.reports).toEqual(["recenter_native_look"]);
    expect(lookMovement(element, move(), { x: 0, y: 0 })).not.toBeNull();
  });

  it("releases the native capture on leaving and reports a failed release", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const element = canvas();
    enterLookMode(element);
    expect(exitLookMode()).toBe(true);
    expect(fake.calls).toEqual(["set:true", "set:false"]);
    fake.pending[1]?.reject("stuck");
    await settle();
    expect(fake.reports).toEqual(["release_native_look_mode"]);
    expect(exitLookMode()).toBe(false);
  });

  it("refuses an element outside the document", () => {
    setNativeLookPort(fakePort().port);
    expect(enterLookMode(document.createElement("canvas"))).toBe(false);
  });
});

describe("look mode in a plain browser", () => {
  const browserPort = (): NativeLookPort => ({
    inDesktopShell: () => false,
    setNativeLookMode: vi.fn(),
    recenterNativeLook: vi.fn(),
    report: vi.fn(),
  });

  it("delivers movement at once without native commands", () => {
    const port = browserPort();
    setNativeLookPort(port);
    const element = canvas();
    enterLookMode(element);
    expect(lookMovement(element, move(990, 10), { x: 0, y: 0 })).toEqual({ x: 7, y: -3 });
    expect(port.setNativeLookMode).not.toHaveBeenCalled();
    expect(port.recenterNativeLook).not.toHaveBeenCalled();
  });

  it("lets go of a pointer lock granted after look mode was left", async () => {
    setNativeLookPort(browserPort());
    const element = canvas();
    let grant: () => void = () => undefined;
    let locked: Element | null = null;
    Object.defineProperty(document, "pointerLockElement", { configurable: true, get: () => locked });
    const exitPointerLock = vi.fn(() => void (locked = null));
    document.exitPointerLock = exitPointerLock;
    element.requestPointerLock = () =>
      new Promise<void>((resolve) => {
        grant = () => {
          locked = element;
          resolve();
        };
      });
    try {
      enterLookMode(element);
      exitLookMode(); // a panel opens before the browser grants the lock
      grant();
      await settle();
      expect(exitPointerLock).toHaveBeenCalledTimes(1);
      expect(isLookModeActive()).toBe(false);

      enterLookMode(element); // still wanted when granted: kept
      grant();
      await settle();
      expect(exitPointerLock).toHaveBeenCalledTimes(1);
      expect(isLookModeActive(element)).toBe(true);
    } finally {
      delete (document as { pointerLockElement?: unknown }).pointerLockElement;
    }
  });

  it("ends when the browser refuses the lock, so that the pointer is free and a click asks again", async () => {
    setNativeLookPort(browserPort());
    const element = canvas();
    let refuse: () => void = () => undefined;
    element.requestPointerLock = () =>
      new Promise<void>((_resolve, reject) => (refuse = () => reject(new Error("no"))));
    enterLookMode(element); // the look taken back after a panel closed by a key, with no click behind it
    expect(isLookModeActive(element)).toBe(true);
    refuse();
    await settle();
    expect(isLookModeActive()).toBe(false);
    expect(element.style.cursor).toBe("");
    expect(lookMovement(element, move(), { x: 0, y: 0 })).toBeNull();

    enterLookMode(element); // the next click on the room
    expect(isLookModeActive(element)).toBe(true);
    exitLookMode();
  });

  it("ends with a granted lock the browser lets go by itself, and not before the lock was granted", () => {
    setNativeLookPort(browserPort());
    const element = canvas();
    let locked: Element | null = null;
    Object.defineProperty(document, "pointerLockElement", { configurable: true, get: () => locked });
    const lockChanges = (to: Element | null) => {
      locked = to;
      document.dispatchEvent(new Event("pointerlockchange"));
    };
    element.requestPointerLock = () => Promise.resolve();
    try {
      enterLookMode(element);
      lockChanges(null); // an older lock's end, heard after the look was asked for again
      expect(isLookModeActive(element)).toBe(true);
      lockChanges(element);
      lockChanges(null); // Escape, which the page does not hear
      expect(isLookModeActive()).toBe(false);
      expect(element.style.cursor).toBe("");
      expect(lookMovement(element, move(), { x: 0, y: 0 })).toBeNull();

      enterLookMode(element); // a click takes the look again
      expect(element.style.cursor).toBe("none");
      expect(isLookModeActive(element)).toBe(true);
    } finally {
      delete (document as { pointerLockElement?: unknown }).pointerLockElement;
    }
  });
});

describe("look mode carried across a canvas swap", () => {
  /** The page's pointer lock as a browser keeps it: moved between elements at once, lost with its element. */
  function fakeLock(refuse: (target: Element) => boolean = () => false) {
    let locked: Element | null = null;
    const requests: Element[] = [];
    Object.defineProperty(document, "pointerLockElement", { configurable: true, get: () => locked });
    document.exitPointerLock = vi.fn(() => void (locked = null));
    const change = (to: Element | null) => {
      locked = to;
      document.dispatchEvent(new Event("pointerlockchange"));
    };
    HTMLElement.prototype.requestPointerLock = function (this: HTMLElement) {
      requests.push(this);
      if (refuse(this)) return Promise.reject(new Error("refused"));
      queueMicrotask(() => change(this));
      return Promise.resolve();
    } as never;
    const remove = (element: Element) => {
      element.remove();
      if (locked === element) change(null);
    };
    return { requests, remove, change, locked: () => locked };
  }

  afterEach(() => {
    delete (document as { pointerLockElement?: unknown }).pointerLockElement;
    delete (HTMLElement.prototype as { requestPointerLock?: unknown }).requestPointerLock;
    vi.useRealTimers();
  });

  it("keeps the desktop shell's capture going on the new canvas, without releasing or asking again", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const old = canvas();
    enterLookMode(old);
    fake.pending[0]!.resolve();
    await settle();
    expect(lookMovement(old, move(), { x: 0, y: 0 })).toBeNull(); // the capture's first jump
    carryLookAcrossCanvasSwap();
    old.remove();
    releaseLookOf(old); // the old canvas's walker ends before the new one starts
    const next = canvas();
    next.tabIndex = 0; // as the room's canvas, which takes the keys
    expect(takeCarriedLook(next)).toBe(true);
    expect(fake.calls).toEqual(["set:true"]);
    expect(isLookHeld(next)).toBe(true);
    expect(next.style.cursor).toBe("none");
    expect(document.activeElement).toBe(next);
    expect(lookMovement(next, move(), { x: 0, y: 0 })).toEqual({ x: 7, y: -3 });
    // Leaving the room afterwards ends it as ever.
    exitLookMode();
    expect(fake.calls).toEqual(["set:true", "set:false"]);
  });

  it("moves a browser's pointer lock to the page while the old canvas goes, then to the new canvas", async () => {
    setNativeLookPort({
      inDesktopShell: () => false,
      setNativeLookMode: vi.fn(),
      recenterNativeLook: vi.fn(),
      report: vi.fn(),
    });
    const lock = fakeLock();
    const old = canvas();
    enterLookMode(old);
    await settle();
    expect(isLookHeld(old)).toBe(true);
    carryLookAcrossCanvasSwap();
    await settle();
    lock.remove(old);
    const next = canvas();
    expect(takeCarriedLook(next)).toBe(true);
    releaseLookOf(old); // the old canvas's walker ends after the new one started
    await settle();
    expect(lock.requests).toEqual([old, document.body, next]);
    expect(isLookHeld(next)).toBe(true);
    expect(isLookModeActive(next)).toBe(true);
    expect(document.exitPointerLock).not.toHaveBeenCalled();
    // Escape still ends the carried look.
    lock.change(null);
    expect(isLookModeActive()).toBe(false);
    expect(next.style.cursor).toBe("");
  });

  it("leaves the cursor free when the browser refuses the lock on the new canvas, and a click asks again", async () => {
    setNativeLookPort({
      inDesktopShell: () => false,
      setNativeLookMode: vi.fn(),
      recenterNativeLook: vi.fn(),
      report: vi.fn(),
    });
    let next: HTMLCanvasElement | null = null;
    const lock = fakeLock((target) => target === next);
    const old = canvas();
    enterLookMode(old);
    await settle();
    carryLookAcrossCanvasSwap();
    await settle();
    lock.remove(old);
    next = canvas();
    takeCarriedLook(next);
    await settle();
    expect(isLookModeActive()).toBe(false);
    expect(lock.locked()).toBeNull();
    expect(next.style.cursor).toBe("");
    releaseLookOf(old);
    expect(enterLookMode(next)).toBe(true);
  });

  it("carries the look on through swaps in quick succession, whenever the old walkers end", async () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const first = canvas();
    enterLookMode(first);
    carryLookAcrossCanvasSwap(); // the shadows left out
    first.remove();
    releaseLookOf(first);
    const second = canvas();
    expect(takeCarriedLook(second)).toBe(true);
    carryLookAcrossCanvasSwap(); // then the anti-aliasing
    second.remove();
    const third = canvas();
    expect(takeCarriedLook(third)).toBe(true);
    releaseLookOf(second);
    expect(isLookModeActive(third)).toBe(true);
    expect(fake.calls).toEqual(["set:true"]);
  });

  it("carries nothing when the room was left first, or when no look is held", () => {
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const old = canvas();
    carryLookAcrossCanvasSwap(); // no look
    expect(takeCarriedLook(canvas())).toBe(false);
    enterLookMode(old);
    exitLookMode(); // the room left, then its canvas goes
    carryLookAcrossCanvasSwap();
    releaseLookOf(old);
    expect(takeCarriedLook(canvas())).toBe(false);
    expect(fake.calls).toEqual(["set:true", "set:false"]);
  });

  it.each([
    ["a cover over the room when the new canvas starts", () => dropCarriedLook()],
    ["the room left before the new canvas starts", () => exitLookMode()],
    ["no new canvas in time", () => vi.advanceTimersByTime(CARRY_WAIT_MS)],
  ])("ends the carried look on %s", (_name, step) => {
    vi.useFakeTimers();
    const fake = fakePort();
    setNativeLookPort(fake.port);
    const old = canvas();
    enterLookMode(old);
    carryLookAcrossCanvasSwap();
    old.remove();
    releaseLookOf(old);
    step();
    expect(isLookModeActive()).toBe(false);
    expect(fake.calls).toEqual(["set:true", "set:false"]);
    expect(takeCarriedLook(canvas())).toBe(false);
  });
});
