// Writes where this device's player stands into the shared workspace: while walking at most every five
// seconds plus once shortly after the player stops, at once after a teleport or an arrival, and again on
// each heartbeat. Writes are not queued; each carries the latest position, and a failed one is let go.

import type { PlayerPose } from "../store/records";

export type PresenceStatus = "active" | "away";

export interface PresenceInput {
  worldId: string;
  x: number;
  z: number;
  yaw: number;
  status: PresenceStatus;
}

export type PresenceWrite = (input: PresenceInput) => Promise<unknown>;

export const MOVEMENT_WRITE_INTERVAL_MS = 5000;
export const MOVEMENT_STOP_DELAY_MS = 900;

export interface PresenceClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserClock: PresenceClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class PresencePublisher {
  private latest: { worldId: string; pose: PlayerPose } | null = null;
  private lastMovementWrite = Number.NEGATIVE_INFINITY;
  private stopTimer: unknown = null;

  constructor(
    private readonly write: PresenceWrite,
    private readonly clock: PresenceClock = browserClock,
  ) {}

  /** A step of the walking player. */
  recordMovement(worldId: string, pose: PlayerPose): void {
    this.latest = { worldId, pose };
    if (this.clock.now() - this.lastMovementWrite >= MOVEMENT_WRITE_INTERVAL_MS) this.writeMovement();
    this.clearStopTimer();
    this.stopTimer = this.clock.setTimeout(() => {
      this.stopTimer = null;
      this.writeMovement();
    }, MOVEMENT_STOP_DELAY_MS);
  }

  /** A teleport, an arrival or a changed setting: written at once. */
  publishNow(worldId: string, pose: PlayerPose, status: PresenceStatus = "active"): void {
    this.latest = { worldId, pose };
    this.lastMovementWrite = this.clock.now();
    this.send(status);
  }

  /** The latest position again, as a sign of life (nothing before a first position). */
  heartbeat(status: PresenceStatus = "active"): void {
    this.send(status);
  }

  dispose(): void {
    this.clearStopTimer();
  }

  private writeMovement(): void {
    this.lastMovementWrite = this.clock.now();
    this.send("active");
  }

  private send(status: PresenceStatus): void {
    if (!this.latest) return;
    const { worldId, pose } = this.latest;
    try {
      void Promise.resolve(this.write({ worldId, x: pose.x, z: pose.z, yaw: pose.yaw, status })).catch(() => undefined);
    } catch {
      // A failed presence write is let go; the next one carries the position again.
    }
  }

  private clearStopTimer(): void {
    if (this.stopTimer !== null) this.clock.clearTimeout(this.stopTimer);
    this.stopTimer = null;
  }
}
