import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { CLOSE_REQUEST_EVENT, installCloseFlush, type CloseFlushDeps } from "./closeFlush";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function host(overrides: Partial<CloseFlushDeps> = {}) {
  const order: string[] = [];
  const handlers: (() => void)[] = [];
  const unlisten = vi.fn(() => Promise.resolve());
  const deps: CloseFlushDeps = {
    listen: vi.fn((event: string, handler: () => void) => {
      expect(event).toBe(CLOSE_REQUEST_EVENT);
      handlers.push(handler);
      return Promise.resolve(unlisten);
    }),
    flushPose: vi.fn(() => {
      order.push("pose");
      return Promise.resolve();
    }),
    flushItems: vi.fn(() => {
      order.push("items");
      return Promise.resolve();
    }),
    flushWorkspace: vi.fn(() => {
      order.push("workspace");
      return Promise.resolve();
    }),
    closeWindow: vi.fn(() => {
      order.push("close");
      return Promise.resolve(null);
    }),
    report: vi.fn(),
    ...overrides,
  };
  const request = () => handlers.forEach((h) => h());
  return { deps, order, request, unlisten };
}

const settle = async (ms = 0) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe("close flush", () => {
  it("saves the pose and the session before asking the core to close, and only once", async () => {
    const { deps, order, request, unlisten } = host();
    installCloseFlush(deps);
    await settle();
    request();
    await settle();
    expect(order).toEqual(["pose", "items", "workspace", "close"]);
    expect(unlisten).toHaveBeenCalledOnce();
    request();
    await settle(3000);
    expect(deps.closeWindow).toHaveBeenCalledOnce();
  });

  it.each([
    ["a pose save that hangs", { flushPose: () => new Promise<never>(() => undefined) }, false],
    ["a publication that hangs", { flushWorkspace: () => new Promise<never>(() => undefined) }, false],
    ["a failing pose save", { flushPose: () => Promise.reject(new Error("disk")) }, true],
  ] as const)("with %s the window still closes, at the latest after a second", async (_name, override, atOnce) => {
    const { deps, request } = host(override);
    installCloseFlush(deps);
    await settle();
    request();
    await settle(999);
    expect(deps.closeWindow).toHaveBeenCalledTimes(atOnce ? 1 : 0);
    await settle(2);
    expect(deps.closeWindow).toHaveBeenCalledOnce();
  });

  it("publishes the session once the items' saves are done, or after a second when they hang", async () => {
    const hanging = host({ flushItems: () => new Promise<never>(() => undefined) });
    installCloseFlush(hanging.deps);
    await settle();
    hanging.request();
    await settle(999);
    expect(hanging.deps.flushWorkspace).not.toHaveBeenCalled();
    await settle(2);
    expect(hanging.deps.flushWorkspace).toHaveBeenCalledOnce();
    expect(hanging.deps.closeWindow).toHaveBeenCalledOnce();
  });

  it("lets a core without the close command pass quietly and reports other failures", async () => {
    const unavailable = host({
      closeWindow: () => Promise.reject({ code: "unsupported", message: "not here", retryable: false }),
    });
    installCloseFlush(unavailable.deps);
    await settle();
    unavailable.request();
    await settle();
    expect(unavailable.deps.report).not.toHaveBeenCalled();

    const broken = host({ closeWindow: () => Promise.reject({ code: "io", message: "x", retryable: false }) });
    installCloseFlush(broken.deps);
    await settle();
    broken.request();
    await settle();
    expect(broken.deps.report).toHaveBeenCalledWith("frontend.window", "close_application_window", expect.anything());
  });

  it("reports a failed registration under install_close_flush", async () => {
    const { deps } = host({ listen: () => Promise.reject(new Error("no events")) });
    installCloseFlush(deps);
    await settle();
    expect(deps.report).toHaveBeenCalledWith("frontend.window", "install_close_flush", expect.any(Error));
  });

  it("ends the registration when the view goes", async () => {
    const { deps, unlisten } = host();
    const stop = installCloseFlush(deps);
    stop();
    await settle();
    expect(unlisten).toHaveBeenCalledOnce();
  });
});
