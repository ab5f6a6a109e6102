// The one manager of the interface's wall videos: which may play (window visible, the active room, in
// view), how many play at once (the least recently started give way), user-started sound, pausing
// everything while the window is hidden and resuming exactly those afterwards, and the session state
// each video reports (position, volume, muted, paused).

import { report } from "../client";

/** What the manager needs of a video element. */
export interface WallVideoElement {
  play(): Promise<void>;
  pause(): void;
  readonly paused: boolean;
  muted: boolean;
  volume: number;
  currentTime: number;
}

export interface VideoPlaybackPolicy {
  maxActiveVideos: number;
  pauseVideosOutOfView: boolean;
  pauseVideosOutsideActiveRoom: boolean;
}

export interface WallVideoState {
  positionSeconds: number;
  volume: number;
  muted: boolean;
  paused: boolean;
}

export type WallVideoToggle = "unavailable" | "playing" | "paused";

interface Entry {
  element: WallVideoElement;
  roomId: string | null;
  inView: boolean;
  /** Rising start number of the last play; 0 before any. */
  started: number;
  volume: number;
}

export const DEFAULT_VIDEO_POLICY: VideoPlaybackPolicy = {
  maxActiveVideos: 3,
  pauseVideosOutOfView: true,
  pauseVideosOutsideActiveRoom: true,
};

const clampVolume = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);

/** The policy as the manager applies it: at most 1 to 8 videos, rounded. */
export function normalisedVideoPolicy(policy: Partial<VideoPlaybackPolicy> | null | undefined): VideoPlaybackPolicy {
  const max = Math.round(policy?.maxActiveVideos ?? DEFAULT_VIDEO_POLICY.maxActiveVideos);
  return {
    maxActiveVideos: Number.isFinite(max) ? Math.min(8, Math.max(1, max)) : DEFAULT_VIDEO_POLICY.maxActiveVideos,
    pauseVideosOutOfView: policy?.pauseVideosOutOfView ?? true,
    pauseVideosOutsideActiveRoom: policy?.pauseVideosOutsideActiveRoom ?? true,
  };
}

export class WallVideoManager {
  private readonly videos = new Map<string, Entry>();
  private readonly pendingRestores = new Map<string, WallVideoState>();
  private readonly listeners = new Set<(id: string, state: WallVideoState) => void>();
  private policy = DEFAULT_VIDEO_POLICY;
  private activeRoomId: string | null = null;
  private windowVisible = true;
  private startCounter = 0;
  /** Videos paused because the window was hidden, with their muted state. */
  private hiddenPaused = new Map<string, boolean>();

  configure(policy: Partial<VideoPlaybackPolicy> | null | undefined, activeRoomId: string | null): void {
    this.policy = normalisedVideoPolicy(policy);
    this.activeRoomId = activeRoomId;
    for (const [id, entry] of this.videos)
      if (!entry.element.paused && !this.mayPlay(entry)) this.pauseEntry(id, entry);
    this.limitPlaying(0);
  }

  subscribe(listener: (id: string, state: WallVideoState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  register(id: string, element: WallVideoElement, roomId: string | null, volume = 0): void {
    const earlier = this.videos.get(id);
    if (earlier && earlier.element !== element) earlier.element.pause();
    this.videos.set(id, { element, roomId, inView: earlier?.inView ?? true, started: 0, volume: clampVolume(volume) });
    const pending = this.pendingRestores.get(id);
    if (pending) this.applyRestore(id, pending);
  }

  unregister(id: string, element?: WallVideoElement): void {
    const entry = this.videos.get(id);
    if (!entry || (element && entry.element !== element)) return;
    entry.element.pause();
    this.videos.delete(id);
    this.hiddenPaused.delete(id);
  }

  /** The view test's answer; a video that leaves the view is paused and not resumed when it comes back. */
  setInView(id: string, inView: boolean): void {
    const entry = this.videos.get(id);
    if (!entry) return;
    entry.inView = inView;
    if (!inView && this.policy.pauseVideosOutOfView && !entry.element.paused) this.pauseEntry(id, entry);
  }

  mayPlayVideo(id: string): boolean {
    const entry = this.videos.get(id);
    return entry ? this.mayPlay(entry) : false;
  }

  async play(id: string, userActivated: boolean): Promise<boolean> {
    const entry = this.videos.get(id);
    if (!entry || !this.mayPlay(entry)) return false;
    this.limitPlaying(1, id);
    this.startCounter += 1;
    entry.started = this.startCounter;
    entry.element.volume = entry.volume;
    entry.element.muted = !userActivated || entry.volume === 0;
    try {
      await entry.element.play();
      this.emit(id, entry);
      return true;
    } catch (failure) {
      report("frontend.media", "play_wall_video", failure, [`wall_video_id=${id}\nuser_activated=${userActivated}`]);
      entry.element.pause();
      this.emit(id, entry);
      return false;
    }
  }

  /** Starts a video that asks to play by itself (muted), unless a saved state waits to be restored. */
  autoplay(id: string): Promise<boolean> {
    if (this.pendingRestores.has(id)) return Promise.resolve(false);
    return this.play(id, false);
  }

  async toggle(id: string): Promise<WallVideoToggle> {
    const entry = this.videos.get(id);
    this.pendingRestores.delete(id);
    if (!entry) return "unavailable";
    if (entry.element.paused) return (await this.play(id, true)) ? "playing" : "unavailable";
    this.pauseEntry(id, entry);
    return "paused";
  }

  /** Pauses a playing video (its item closes, or the render budget keeps it paused). */
  pause(id: string): void {
    const entry = this.videos.get(id);
    if (entry && !entry.element.paused) this.pauseEntry(id, entry);
  }

  setVolume(id: string, volume: number): void {
    const entry = this.videos.get(id);
    if (!entry) return;
    entry.volume = clampVolume(volume);
    entry.element.volume = entry.volume;
    if (entry.volume === 0) entry.element.muted = true;
    this.emit(id, entry);
  }

  /** A saved state: the video pauses at it, and stays so until the user toggles it. */
  restore(id: string, state: WallVideoState): void {
    this.pendingRestores.set(id, state);
    if (this.videos.has(id)) this.applyRestore(id, state);
  }

  setWindowVisible(visible: boolean): void {
    if (visible === this.windowVisible) return;
    this.windowVisible = visible;
    if (!visible) {
      for (const [id, entry] of this.videos) {
        if (entry.element.paused) continue;
        this.hiddenPaused.set(id, entry.element.muted);
        this.pauseEntry(id, entry);
      }
      return;
    }
    const resumed = this.hiddenPaused;
    this.hiddenPaused = new Map();
    for (const [id, muted] of resumed) {
      const entry = this.videos.get(id);
      if (!entry || !this.mayPlay(entry)) continue;
      void this.play(id, !muted);
    }
  }

  /** Reports the current state of a video (its element's own events call this). */
  notify(id: string): void {
    const entry = this.videos.get(id);
    if (entry) this.emit(id, entry);
  }

  private mayPlay(entry: Entry): boolean {
    return (
      this.windowVisible &&
      (!this.policy.pauseVideosOutsideActiveRoom || this.activeRoomId === null || entry.roomId === this.activeRoomId) &&
      (!this.policy.pauseVideosOutOfView || entry.inView)
    );
  }

  /** Pauses the least recently started playing videos until `room` more may start. */
  private limitPlaying(room: number, except?: string): void {
    const playing = [...this.videos].filter(([id, e]) => id !== except && !e.element.paused);
    playing.sort((a, b) => a[1].started - b[1].started);
    while (playing.length > this.policy.maxActiveVideos - room) {
      const [id, entry] = playing.shift()!;
      this.pauseEntry(id, entry);
    }
  }

  private pauseEntry(id: string, entry: Entry): void {
    entry.element.pause();
    this.emit(id, entry);
  }

  private applyRestore(id: string, state: WallVideoState): void {
    const entry = this.videos.get(id)!;
    entry.element.pause();
    entry.volume = clampVolume(state.volume);
    entry.element.volume = entry.volume;
    entry.element.muted = state.muted || entry.volume === 0;
    if (Number.isFinite(state.positionSeconds)) entry.element.currentTime = Math.max(0, state.positionSeconds);
    this.emit(id, entry);
  }

  private emit(id: string, entry: Entry): void {
    const state: WallVideoState = {
      positionSeconds: Math.max(0, entry.element.currentTime || 0),
      volume: entry.element.volume,
      muted: entry.element.muted,
      paused: entry.element.paused,
    };
    for (const listener of this.listeners) listener(id, state);
  }
}

/** The interface's one wall video manager. */
export const wallVideoManager = new WallVideoManager();
