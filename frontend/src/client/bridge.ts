// The one way the interface reaches the core. Two hosts carry it: the desktop window injects
// `window.__vantarel`, and the loopback host serves the page over HTTP with a per-run token, taking calls
// as `POST /ipc/<command>` and pushing events and channel messages over one WebSocket. Both give the rest
// of the client the same shape.

export type Unlisten = () => Promise<void>;

/** A per-call channel: passed as a command argument, the core answers on it with a stream of messages. */
export interface Channel {
  onmessage: (message: unknown) => void;
  /** How the channel travels inside the argument object. */
  toJSON(): { __channel: number | string };
  /** Forgets the channel; the core's later sends on it fail harmlessly. */
  close(): void;
}

export type MessageButtons = "Ok" | "OkCancel" | "YesNo" | "YesNoCancel";

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  buttons?: MessageButtons;
}

export interface Bridge {
  /** "gtk" inside the desktop window, "http" in a browser served by the loopback host. */
  readonly platform: "gtk" | "http";
  /** Where registered local files and internet-session files are served, as this host reaches them. */
  readonly sourceBase: string;
  readonly mediaBase: string;
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  channel(onmessage: (message: unknown) => void): Channel;
  /** The shell's message box; resolves with the chosen button ("Ok", "Cancel", "Yes", "No"). Absent
   *  where the host has none, and the caller falls back to the browser's own boxes. */
  message?(text: string, options?: MessageOptions): Promise<string>;
  /** An address on one of the media schemes as this page may load it. */
  schemeAddress(url: string): string;
}

/** What the desktop window injects; see the desktop host's bridge script. */
interface InjectedBridge {
  platform: "gtk";
  sourceBase: string;
  mediaBase: string;
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): Promise<Unlisten>;
  channel(onmessage: (message: unknown) => void): Channel;
  message(text: string, options?: MessageOptions): Promise<string>;
}

function injectedBridge(): InjectedBridge | null {
  if (typeof window === "undefined") return null;
  const candidate = (window as unknown as { __vantarel?: unknown }).__vantarel;
  if (typeof candidate !== "object" || candidate === null) return null;
  const b = candidate as Partial<InjectedBridge>;
  return typeof b.invoke === "function" && typeof b.listen === "function" && typeof b.channel === "function"
    ? (b as InjectedBridge)
    : null;
}

export function desktopBridge(injected: InjectedBridge): Bridge {
  return {
    platform: "gtk",
    sourceBase: injected.sourceBase,
    mediaBase: injected.mediaBase,
    invoke: (command, args) => injected.invoke(command, args),
    listen: (event, handler) => injected.listen(event, handler),
    channel: (onmessage) => injected.channel(onmessage),
    message: (text, options) => injected.message(text, options),
    schemeAddress: (url) => url,
  };
}

// ---- the loopback host ----

/** The browser facilities the loopback transport uses, so tests can stand in for them. */
export interface HttpEnvironment {
  origin: string;
  token: string;
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  openSocket: (url: string) => WebSocket;
  randomId: () => string;
}

const kTokenStorageKey = "vantarel-token";
const kReconnectDelaysMs = [250, 500, 1000, 2000, 5000];

/** The page address carries the token once (`/?token=…`); it is kept for reloads in this tab only and
 *  taken out of the address bar so it is not left in history or shown. */
export function takePageToken(): string | null {
  if (typeof window === "undefined") return null;
  const url = new URL(window.location.href);
  const fromAddress = url.searchParams.get("token");
  let stored: string | null = null;
  try {
    stored = window.sessionStorage.getItem(kTokenStorageKey);
    if (fromAddress) window.sessionStorage.setItem(kTokenStorageKey, fromAddress);
  } catch {
    // Storage can be switched off; the token then lives for this page only.
  }
  if (fromAddress) {
    url.searchParams.delete("token");
    window.history.replaceState(window.history.state, "", url.pathname + url.search + url.hash);
    return fromAddress;
  }
  return stored;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function withToken(url: string, token: string): string {
  const parsed = new URL(url);
  parsed.searchParams.set("token", token);
  return parsed.toString();
}

export function httpBridge(env: HttpEnvironment): Bridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const channels = new Map<string, Channel>();
  let socket: WebSocket | null = null;
  let opening: Promise<void> | null = null;
  let failures = 0;
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  const port = new URL(env.origin).port;
  const schemeBase = (scheme: string) => `http://${scheme}.localhost${port ? `:${port}` : ""}/`;

  const deliver = (text: string) => {
    let frame: unknown;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (!isObject(frame)) return;
    if (typeof frame.event === "string") {
      const set = listeners.get(frame.event);
      if (set) for (const handler of Array.from(set)) handler(frame.payload);
      return;
    }
    if (typeof frame.channel === "string" || typeof frame.channel === "number") {
      const channel = channels.get(String(frame.channel));
      channel?.onmessage(frame.message);
    }
  };

  const wanted = () => listeners.size > 0 || channels.size > 0;

  const scheduleReconnect = () => {
    if (reconnectTimer !== null || !wanted()) return;
    const delay = kReconnectDelaysMs[Math.min(failures, kReconnectDelaysMs.length - 1)] ?? 5000;
    failures += 1;
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null;
      if (wanted()) ensureSocket().catch(() => scheduleReconnect());
    }, delay);
  };

  // The core refuses an event or channel message while no socket is open, so every subscription and
  // every call that carries a channel waits for the socket first.
  const ensureSocket = (): Promise<void> => {
    if (socket && socket.readyState === 1) return Promise.resolve();
    if (opening) return opening;
    const address = withToken(env.origin.replace(/^http/, "ws") + "/events", env.token);
    opening = new Promise<void>((resolve, reject) => {
      const ws = env.openSocket(address);
      let opened = false;
      ws.onopen = () => {
        opened = true;
        failures = 0;
        socket = ws;
        opening = null;
        resolve();
      };
      ws.onmessage = (event: MessageEvent) => {
        if (typeof event.data === "string") deliver(event.data);
      };
      ws.onclose = () => {
        if (socket === ws) socket = null;
        if (!opened) {
          opening = null;
          reject(new Error("The event connection to Vantarel could not be opened."));
        }
        scheduleReconnect();
      };
    });
    return opening;
  };

  const channelIds = new WeakSet<object>();
  const hasChannel = (args: object | undefined) =>
    args !== undefined && Object.values(args).some((value) => isObject(value) && channelIds.has(value));

  return {
    platform: "http",
    sourceBase: schemeBase("vantarel-source"),
    mediaBase: schemeBase("vantarel-media"),
    async invoke(command, args) {
      if (hasChannel(args)) await ensureSocket();
      const response = await env.fetch(`${env.origin}/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Vantarel-Token": env.token },
        body: JSON.stringify(args ?? {}),
      });
      if (!response.ok) throw new Error(`The loopback host refused the call with status ${response.status}.`);
      const envelope: unknown = await response.json();
      if (isObject(envelope) && "ok" in envelope) return envelope.ok;
      if (isObject(envelope) && "err" in envelope) throw envelope.err;
      throw new Error("The loopback host answered without a result.");
    },
    async listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = (payload: unknown) => handler(payload);
      set.add(entry);
      try {
        await ensureSocket();
      } catch (error) {
        set.delete(entry);
        if (set.size === 0) listeners.delete(event);
        throw error;
      }
      return async () => {
        const current = listeners.get(event);
        current?.delete(entry);
        if (current && current.size === 0) listeners.delete(event);
      };
    },
    channel(onmessage) {
      const id = env.randomId();
      const channel: Channel = { onmessage, toJSON: () => ({ __channel: id }), close: () => channels.delete(id) };
      channels.set(id, channel);
      channelIds.add(channel);
      return channel;
    },
    schemeAddress: (url) =>
      url.startsWith(schemeBase("vantarel-source")) || url.startsWith(schemeBase("vantarel-media"))
        ? withToken(url, env.token)
        : url,
  };
}

function browserHttpBridge(): Bridge | null {
  if (typeof window === "undefined" || typeof fetch !== "function") return null;
  const token = takePageToken();
  if (!token) return null;
  return httpBridge({
    origin: window.location.origin,
    token,
    fetch: (input, init) => fetch(input, init),
    openSocket: (url) => new WebSocket(url),
    randomId: () =>
      typeof crypto !== "undefined" && typeof crypto.randomUUID === "function"
        ? crypto.randomUUID()
        : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`,
  });
}

let current: Bridge | null | undefined;

/** The bridge of the host this page runs in; null in a plain browser without either host. */
export function bridge(): Bridge | null {
  if (current === undefined) {
    const injected = injectedBridge();
    current = injected ? desktopBridge(injected) : browserHttpBridge();
  }
  return current;
}

/** Puts a bridge in place (tests and harnesses); null stands for a plain browser, undefined detects again. */
export function setBridge(next: Bridge | null | undefined): void {
  current = next;
}
