// How the application view takes the player into a world and keeps the player's pose: poses are saved
// while walking, flushed before a world is left, and on arrival the player is placed at the entry pose
// (through a portal) or the stored pose, moved to the nearest walkable spot.

import { arrivalPose, type WalkableTest } from "../room/arrival";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPoseSaver } from "../store/playerPoseSaver";
import type { PlayerPose, WorldDto, FloorPlanDto, BoxDto } from "../store/records";
import type { SoundCue } from "../store/services";

export type ArrivalMode = "entry" | "resume";

export interface WorldEntryDeps {
  store: InterfaceStore;
  poseSaver: PlayerPoseSaver;
  publishSession(worldId: string): Promise<unknown>;
  report(origin: string, context: string, error: unknown): void;
  playCue(cue: SoundCue): void;
  // The room's walkability test for a shown world.
  walkableIn(room: WorldDto, floorPlan: FloorPlanDto, boxes: BoxDto[]): WalkableTest;
}

export class WorldEntry {
  private recording = true;
  private arrivalMode: ArrivalMode = "resume";
  private placedWorldId: string | null = null;

  constructor(private readonly deps: WorldEntryDeps) {}

  // A pose reported by the room: saved unless recording is stopped (during a world switch).
  recordPose(pose: PlayerPose): void {
    const room = this.deps.store.getState().room;
    if (this.recording && room) this.deps.poseSaver.record(room.id, pose);
  }

  // Opens a world as the picker, the selector or a portal asks: the pose of the world being left is saved
  // first, then the core switches worlds. The left world's session is published beside the switch: it is
  // read from the stored session of that world, which the switch does not touch, and waiting for its
  // durable write held every switch back by it.
  async open(roomId: string, password: string | null = null, viaPortal = false): Promise<boolean> {
    const { store, poseSaver } = this.deps;
    this.recording = false;
    try {
      await poseSaver.flush();
      const shown = store.getState().room;
      if (shown && shown.id !== roomId) {
        void this.deps.publishSession(shown.id).catch((failure: unknown) => {
          this.deps.report("frontend.workspace_session", "publish_before_world_switch", failure);
        });
      }
      this.arrivalMode = viaPortal ? "entry" : "resume";
      const switched = await store.getState().switchWorld(roomId, password);
      if (switched) this.deps.playCue("teleport");
      else this.arrivalMode = "resume";
      return switched;
    } finally {
      this.recording = true;
    }
  }

  // The other ways into a world (import and the like): the pose is flushed and the player arrives at
  // the new world's entry pose.
  async enterBy(action: () => Promise<boolean>): Promise<boolean> {
    this.recording = false;
    try {
      await this.deps.poseSaver.flush();
      this.arrivalMode = "entry";
      const entered = await action();
      if (entered) this.deps.playCue("teleport");
      else this.arrivalMode = "resume";
      return entered;
    } finally {
      this.recording = true;
    }
  }

  // Before a public internet world is shown: recording stops and the last movement is saved.
  async pauseForInternet(): Promise<void> {
    this.recording = false;
    await this.deps.poseSaver.flush();
  }

  // Back from the internet world: poses of the local world are recorded again.
  resumeAfterInternet(): void {
    this.recording = true;
  }

  // While the player stands before a docked program the pose is not saved: the world resumes where
  // the player stood before.
  pauseRecording(): void {
    this.recording = false;
  }

  resumeRecording(): void {
    this.recording = true;
  }

  // Where to put the player when the shown world changed since the last placement; null otherwise.
  placement(): PlayerPose | null {
    const { room, floorPlan, boxes, loading } = this.deps.store.getState();
    if (loading || !room || !floorPlan || room.id === this.placedWorldId) return null;
    this.placedWorldId = room.id;
    const wished =
      this.arrivalMode === "entry"
        ? { x: room.entryX, z: room.entryZ, yaw: room.entryYaw }
        : { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
    this.arrivalMode = "resume";
    return arrivalPose(wished, room.gridWidth, room.gridDepth, this.deps.walkableIn(room, floorPlan, boxes));
  }

  // Before the window closes: the last movement is saved.
  flushPose(): Promise<void> {
    return this.deps.poseSaver.flush();
  }

  // Before the window closes: the shown world's session is published for other devices; a failure is
  // only worth a diagnostic.
  async flushWorkspace(): Promise<void> {
    const shown = this.deps.store.getState().room;
    if (!shown) return;
    await this.deps.publishSession(shown.id).catch((failure: unknown) => {
      this.deps.report("frontend.workspace_session", "publish_before_close", failure);
    });
  }

  // Started when the page unloads: the last movement is saved without waiting for it.
  flushOnUnload(): void {
    void this.deps.poseSaver.flush();
  }
}
