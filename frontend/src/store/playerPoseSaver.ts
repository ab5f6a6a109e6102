import type { PlayerPose } from "./records";

export const POSE_SAVE_DELAY_MS = 1500;

type SavePose = (roomId: string, x: number, z: number, yaw: number) => Promise<unknown>;

export interface SaverTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const windowTimers: SaverTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

// Saves the player's pose at most 1500 ms after the first unsaved movement. The timer is never
// restarted by later movements, so walking without pause still saves regularly; saves are chained so
// that they reach the core in the order they were taken.
export class PlayerPoseSaver {
  private pending: { roomId: string; pose: PlayerPose } | null = null;
  private timer: unknown = null;
  private chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly save: SavePose,
    private readonly timers: SaverTimers = windowTimers,
  ) {}

  record(roomId: string, pose: PlayerPose): void {
    this.pending = { roomId, pose: { x: pose.x, z: pose.z, yaw: pose.yaw } };
    if (this.timer === null) {
      this.timer = this.timers.setTimeout(() => {
        this.timer = null;
        void this.flush();
      }, POSE_SAVE_DELAY_MS);
    }
  }

  // Saves what is unsaved now; resolves once every save issued so far has finished.
  flush(): Promise<void> {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
    const latest = this.pending;
    this.pending = null;
    if (latest) {
      const { roomId, pose } = latest;
      this.chain = this.chain.then(() =>
        this.save(roomId, pose.x, pose.z, pose.yaw).then(
          () => undefined,
          () => undefined,
        ),
      );
    }
    return this.chain;
  }
}
