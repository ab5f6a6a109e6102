// This device's presence in the shared workspace while a workspace is active and a world is shown: the
// presence settings, the other devices (polled), the heartbeat while sharing, and the settings' save.
// Answers that arrive after the workspace or the world changed are dropped.

import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand } from "../common/deferredCalls";
import type { PlayerPose } from "../store/records";
import type { PresenceClock, PresenceInput, PresencePublisher, PresenceStatus } from "./PresencePublisher";

// What this device writes for the others (its position, the heartbeat) starts once the room's first frame
// is on the screen, with the publisher's code, which loads then: the others see this device a moment
// later, and this device's own first frame (the other devices drawn in it included) waits for nothing of
// it. Until then a movement or a teleport is not written; once it starts, the latest position goes out at
// once, the arrival's among them.
const publisherCode = codeOnDemand(() => import("./PresencePublisher"));

export const PRESENCE_POLL_MS = 5000;
export const PRESENCE_HEARTBEAT_MS = 30000;

export interface DevicePresenceSettings {
  deviceIdShort: string;
  deviceName: string;
  sharePresence: boolean;
  avatarColor: string;
}

export interface PresenceDevice {
  deviceRef: string;
  deviceName: string;
  activeWorldId?: string | null;
  x: number;
  z: number;
  yaw: number;
  status: string;
  avatarColor: string;
  lastSeenAt?: number;
}

export interface DevicePresencePort {
  getDevicePresenceSettings(): Promise<unknown>;
  listDevicePresence(): Promise<unknown>;
  updateDevicePresence(args: { input: PresenceInput }): Promise<unknown>;
  updateDevicePresenceSettings(args: { deviceName: string; sharePresence: boolean }): Promise<unknown>;
}

export interface DevicePresenceHooks {
  /** The player's pose now, if known. */
  latestPose(): PlayerPose | null;
  /** Whether the page is visible (a hidden page's heartbeat says `away`). */
  visible(): boolean;
  /** A diagnostic for the log; never shown. */
  report(origin: string, context: string, failure: unknown): void;
  /** The save's outcome for the user: the text and whether it is a failure. */
  notify(text: string, failed: boolean): void;
  /** The failure's message in the interface's language. */
  failureText(failure: unknown): string;
}

export interface DevicePresenceState {
  settings: DevicePresenceSettings | null;
  devices: readonly PresenceDevice[];
}

interface Timers extends PresenceClock {
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const browserTimers: Timers = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

const EMPTY: DevicePresenceState = { settings: null, devices: [] };

export class DevicePresenceController {
  private publisher: PresencePublisher | null = null;
  private current: DevicePresenceState = EMPTY;
  private readonly listeners = new Set<() => void>();
  private workspaceId: string | null = null;
  private worldId: string | null = null;
  /** Advanced by every change of workspace or world; older answers are dropped. */
  private generation = 0;
  private poll: unknown = null;
  private heartbeatTimer: unknown = null;

  constructor(
    private readonly port: DevicePresencePort,
    private readonly hooks: DevicePresenceHooks,
    private readonly timers: Timers = browserTimers,
  ) {}

  get state(): DevicePresenceState {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The active workspace's short id and the shown world; presence runs only with both. */
  show(workspaceShortId: string | null, worldId: string | null): void {
    const workspace = workspaceShortId || null;
    if (workspace === this.workspaceId && worldId === this.worldId) return;
    this.workspaceId = workspace;
    this.worldId = worldId;
    const generation = ++this.generation;
    this.stopTimers();
    this.set(EMPTY);
    if (!workspace || !worldId) return;
    void this.loadSettings(generation);
    void this.listDevices(generation);
    this.poll = this.timers.setInterval(() => void this.listDevices(generation), PRESENCE_POLL_MS);
  }

  /** The page became visible or hidden: a heartbeat tells the others at once. */
  visibilityChanged(): void {
    if (this.sharing()) this.publisher?.heartbeat(this.status());
  }

  recordMovement(pose: PlayerPose): void {
    if (this.sharing()) this.publisher?.recordMovement(this.worldId!, pose);
  }

  /** A teleport or an arrival. */
  publishNow(pose: PlayerPose): void {
    if (this.sharing()) this.publisher?.publishNow(this.worldId!, pose);
  }

  /** The settings page's save: true when stored. */
  async saveDevicePresenceSettings(deviceName: string, sharePresence: boolean): Promise<boolean> {
    const generation = this.generation;
    let saved: DevicePresenceSettings;
    try {
      saved = (await this.port.updateDevicePresenceSettings({
        deviceName: deviceName.trim(),
        sharePresence,
      })) as DevicePresenceSettings;
    } catch (failure) {
      this.hooks.notify(this.hooks.failureText(failure), true);
      return false;
    }
    if (generation === this.generation && this.workspaceId) this.applySettings(saved);
    this.hooks.notify("Device presence settings saved.", false);
    return true;
  }

  dispose(): void {
    this.generation += 1;
    this.stopTimers();
    this.listeners.clear();
  }

  private sharing(): boolean {
    return this.worldId !== null && this.current.settings?.sharePresence === true;
  }

  private status(): PresenceStatus {
    return this.hooks.visible() ? "active" : "away";
  }

  private async loadSettings(generation: number): Promise<void> {
    try {
      const settings = (await this.port.getDevicePresenceSettings()) as DevicePresenceSettings;
      if (generation === this.generation) this.applySettings(settings);
    } catch (failure) {
      if (generation === this.generation) this.hooks.report("frontend.presence", "load_settings", failure);
    }
  }

  private async listDevices(generation: number): Promise<void> {
    try {
      const list = (await this.port.listDevicePresence()) as { devices?: PresenceDevice[] } | null;
      if (generation === this.generation) this.set({ ...this.current, devices: list?.devices ?? [] });
    } catch (failure) {
      if (generation === this.generation) this.hooks.report("frontend.presence", "list_devices", failure);
    }
  }

  /** New settings; when sharing (now or still), the position goes out at once and the heartbeat runs. */
  private applySettings(settings: DevicePresenceSettings): void {
    this.set({ ...this.current, settings });
    this.stopHeartbeat();
    if (!this.sharing()) return;
    const generation = this.generation;
    afterFirstRoomFrame(() =>
      publisherCode.load().then(
        ({ PresencePublisher }) => {
          if (generation !== this.generation || this.current.settings !== settings || !this.sharing()) return;
          const publisher = (this.publisher ??= new PresencePublisher(
            (input) => this.port.updateDevicePresence({ input }),
            this.timers,
          ));
          const pose = this.hooks.latestPose();
          if (pose) publisher.publishNow(this.worldId!, pose, this.status());
          this.heartbeatTimer = this.timers.setInterval(
            () => publisher.heartbeat(this.status()),
            PRESENCE_HEARTBEAT_MS,
          );
        },
        (failure: unknown) => this.hooks.report("frontend.presence", "load_publisher", failure),
      ),
    );
  }

  private set(next: DevicePresenceState): void {
    this.current = next;
    for (const listener of this.listeners) listener();
  }

  private stopHeartbeat(): void {
    if (this.heartbeatTimer !== null) this.timers.clearInterval(this.heartbeatTimer);
    this.heartbeatTimer = null;
  }

  private stopTimers(): void {
    this.stopHeartbeat();
    if (this.poll !== null) this.timers.clearInterval(this.poll);
    this.poll = null;
    this.publisher?.dispose();
  }
}

/** The other devices the room draws: those in the shown world that are active or away. */
export function devicesInWorld(devices: readonly PresenceDevice[], worldId: string | null): PresenceDevice[] {
  if (!worldId) return [];
  return devices.filter(
    (device) => device.activeWorldId === worldId && (device.status === "active" || device.status === "away"),
  );
}
