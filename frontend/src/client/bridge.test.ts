// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { desktopBridge, httpBridge, takePageToken, type HttpEnvironment } from "./bridge";

/** A stand-in socket the test opens and feeds by hand. */
class FakeSocket {
  readyState = 0;
  onopen: (() => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {}
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  frame(value: unknown) {
    this.onmessage?.({ data: JSON.stringify(value) } as MessageEvent);
  }
}

function loopback(answers: Response[] = []) {
  const requests: { url: string; init: RequestInit }[] = [];
  const sockets: FakeSocket[] = [];
  const env: HttpEnvironment = {
    origin: "http://127.0.0.1:4321",
    token: "t0k",
    fetch: async (url, init) => {
      requests.push({ url, init });
      return answers.shift() ?? Response.json({ ok: null });
    },
    openSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket as unknown as WebSocket;
    },
    randomId: () => `ch-${sockets.length}-${requests.length}`,
  };
  return { bridge: httpBridge(env), requests, sockets };
}

describe("loopback transport", () => {
  it("posts the arguments with the token and unwraps the answer envelope", async () => {
    const { bridge, requests } = loopback([Response.json({ ok: { id: "w" } })]);
    await expect(bridge.invoke("get_world", { roomId: "r" })).resolves.toEqual({ id: "w" });
    expect(requests[0]!.url).toBe("http://127.0.0.1:4321/ipc/get_world");
    expect(requests[0]!.init.method).toBe("POST");
    expect(requests[0]!.init.headers).toMatchObject({ "X-Vantarel-Token": "t0k", "Content-Type": "application/json" });
    expect(requests[0]!.init.body).toBe('{"roomId":"r"}');
  });

  it("sends an empty object for a command without arguments", async () => {
    const { bridge, requests } = loopback();
    await bridge.invoke("get_undo_status");
    expect(requests[0]!.init.body).toBe("{}");
  });

  it.each([
    [
      "an error record",
      Response.json({ err: { code: "conflict", message: "No.", retryable: false } }),
      { code: "conflict", message: "No.", retryable: false },
    ],
    ["a text error", Response.json({ err: "unknown command" }), "unknown command"],
  ])("rejects with %s as sent", async (_name, response, expected) => {
    const { bridge } = loopback([response]);
    await expect(bridge.invoke("x", {})).rejects.toEqual(expected);
  });

  it("rejects a refused request with a plain failure, not an error record", async () => {
    const { bridge } = loopback([new Response("", { status: 403 })]);
    await expect(bridge.invoke("x", {})).rejects.toBeInstanceOf(Error);
  });

  it("opens the event socket before a call that carries a channel, and routes its messages", async () => {
    const { bridge, requests, sockets } = loopback([Response.json({ ok: { sessionId: "s" } })]);
    const messages: unknown[] = [];
    const channel = bridge.channel((m) => messages.push(m));
    const pending = bridge.invoke("terminal_open", { posterId: "p", channel });
    await Promise.resolve();
    expect(requests).toHaveLength(0);
    expect(sockets[0]!.url).toBe("ws://127.0.0.1:4321/events?token=t0k");
    sockets[0]!.open();
    await pending;
    const id = (channel.toJSON() as { __channel: string }).__channel;
    expect(JSON.parse(String(requests[0]!.init.body))).toEqual({ posterId: "p", channel: { __channel: id } });
    sockets[0]!.frame({ channel: id, message: { kind: "output", data: [104] } });
    sockets[0]!.frame({ channel: "someone-else", message: { kind: "exited" } });
    expect(messages).toEqual([{ kind: "output", data: [104] }]);
  });

  it("delivers events to listeners until they unlisten, over one socket", async () => {
    const { bridge, sockets } = loopback();
    const seen: unknown[] = [];
    const listening = bridge.listen("vantarel:workspace-sync", (p) => seen.push(p));
    const second = bridge.listen("vantarel:managed-sync", () => undefined);
    sockets[0]!.open();
    const unlisten = await listening;
    await second;
    expect(sockets).toHaveLength(1);
    sockets[0]!.frame({ event: "vantarel:workspace-sync", payload: { n: 1 } });
    sockets[0]!.onmessage?.({ data: "not json" } as MessageEvent);
    await unlisten();
    sockets[0]!.frame({ event: "vantarel:workspace-sync", payload: { n: 2 } });
    expect(seen).toEqual([{ n: 1 }]);
  });

  it("fails a subscription whose socket cannot open", async () => {
    const { bridge, sockets } = loopback();
    const listening = bridge.listen("vantarel:managed-sync", () => undefined);
    sockets[0]!.onclose?.();
    await expect(listening).rejects.toBeInstanceOf(Error);
  });

  it("opens the socket again after it closes while someone still listens", async () => {
    vi.useFakeTimers();
    try {
      const { bridge, sockets } = loopback();
      const seen: unknown[] = [];
      const listening = bridge.listen("vantarel:managed-sync", (p) => seen.push(p));
      sockets[0]!.open();
      await listening;
      sockets[0]!.readyState = 3;
      sockets[0]!.onclose?.();
      await vi.advanceTimersByTimeAsync(250);
      expect(sockets).toHaveLength(2);
      sockets[1]!.open();
      sockets[1]!.frame({ event: "vantarel:managed-sync", payload: 7 });
      expect(seen).toEqual([7]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("adds the token to media addresses of this host only", () => {
    const { bridge } = loopback();
    expect(bridge.sourceBase).toBe("http://vantarel-source.localhost:4321/");
    expect(bridge.schemeAddress("http://vantarel-source.localhost:4321/abc?x=1")).toBe(
      "http://vantarel-source.localhost:4321/abc?x=1&token=t0k",
    );
    expect(bridge.schemeAddress("https://example.org/a.png")).toBe("https://example.org/a.png");
  });
});

describe("desktop transport", () => {
  it("passes calls, subscriptions and message boxes to the injected bridge", async () => {
    const seen: unknown[] = [];
    const injected = {
      platform: "gtk" as const,
      sourceBase: "vantarel-source://localhost/",
      mediaBase: "vantarel-media://localhost/",
      invoke: async (command: string, args?: object) => ({ command, args }),
      listen: async () => async () => undefined,
      channel: (onmessage: (m: unknown) => void) => ({
        onmessage,
        toJSON: () => ({ __channel: 1 }),
        close: () => seen.push("closed"),
      }),
      message: async (text: string) => (text === "Sure?" ? "Ok" : "Cancel"),
    };
    const bridge = desktopBridge(injected);
    await expect(bridge.invoke("get_world", { roomId: "r" })).resolves.toEqual({
      command: "get_world",
      args: { roomId: "r" },
    });
    await expect(bridge.message!("Sure?")).resolves.toBe("Ok");
    expect(bridge.schemeAddress("vantarel-source://localhost/x")).toBe("vantarel-source://localhost/x");
  });
});

describe("page token", () => {
  it("is taken from the address once, removed from it, and kept for a reload", () => {
    window.history.replaceState(null, "", "/?token=abc#room");
    expect(takePageToken()).toBe("abc");
    expect(window.location.search).toBe("");
    expect(window.location.hash).toBe("#room");
    expect(takePageToken()).toBe("abc");
  });
});
