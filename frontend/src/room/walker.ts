// The first-person walker: turning, the lift on Space, walking with collisions in sub-steps that slide
// along walls, doors that open by themselves or stay shut when locked, portal crossings and pose reports.

import { segmentCentre, segmentSide, segmentSpan } from "./geometry";
import type { DoorSide, FloorPoint, PlanSegment } from "./types";
import type { WalkMap } from "./walkability";

export const EYE_HEIGHT = 1.65;
/** The vertical field of view, in degrees, when the preferences do not give one. */
export const DEFAULT_FIELD_OF_VIEW = 70;
export const SUB_STEP = 0.24;
export const MAX_FRAME_STEP = 0.05;
export const LIFT_START_SPEED = 6;
export const GRAVITY = 18;
export const LIFT_HOVER_HEIGHT = 1;
export const MOUSE_LOOK_PER_PIXEL = 0.0021;
export const PITCH_MIN = -1.28;
export const PITCH_MAX = 1.12;
export const INITIAL_PITCH = -0.14;
export const DOOR_SENSE_ACROSS = 2.9;
export const DOOR_SENSE_ALONG_MARGIN = 0.85;
export const DOOR_SWING_ANGLE = 1.18;
export const DOOR_SWING_RATE = 8;
export const POSE_REPORT_INTERVAL = 0.1;
export const POSE_REPORT_THRESHOLD = 0.01;
export const DEFAULT_WALK_SPEED = 8.5;
export const DEFAULT_KEYBOARD_LOOK_SPEED = 1.8;

export interface Lift {
  height: number;
  velocity: number;
}

/** One frame of the lift: Space starts it at 6 m/s and holds the walker at 1 m; otherwise gravity. */
export function stepLift(lift: Lift, spaceHeld: boolean, dt: number): void {
  const s = Math.min(MAX_FRAME_STEP, Math.max(0, dt));
  const onFloor = lift.height <= 0 && lift.velocity === 0;
  if (spaceHeld && !onFloor && lift.velocity <= 0) {
    lift.height = LIFT_HOVER_HEIGHT;
    lift.velocity = 0;
    return;
  }
  if (spaceHeld && onFloor) lift.velocity = LIFT_START_SPEED;
  lift.height += lift.velocity * s - (GRAVITY / 2) * s * s;
  lift.velocity -= GRAVITY * s;
  if (spaceHeld && lift.velocity <= 0 && lift.height > 0) {
    lift.height = LIFT_HOVER_HEIGHT;
    lift.velocity = 0;
  }
  if (lift.height <= 0) {
    lift.height = 0;
    lift.velocity = 0;
  }
}

export function clampPitch(pitch: number): number {
  return Math.min(PITCH_MAX, Math.max(PITCH_MIN, pitch));
}

/** Turns the view by a relative pointer movement. */
export function applyLook(view: { yaw: number; pitch: number }, movementX: number, movementY: number): void {
  view.yaw -= movementX * MOUSE_LOOK_PER_PIXEL;
  view.pitch = clampPitch(view.pitch - movementY * MOUSE_LOOK_PER_PIXEL);
}

/** Locked doors of a step: locked, not unlocked, and the walker stands on the locked side now. */
export function lockedDoorsFor(
  position: FloorPoint,
  doors: readonly PlanSegment[],
  locks: ReadonlyMap<string, DoorSide>,
  unlockedDoorIds: ReadonlySet<string>,
  gridWidth: number,
  gridDepth: number,
  out: Set<string>,
): Set<string> {
  out.clear();
  for (const door of doors) {
    const side = locks.get(door.id);
    if (side === undefined || unlockedDoorIds.has(door.id)) continue;
    if (segmentSide(door, position, gridWidth, gridDepth) === side) out.add(door.id);
  }
  return out;
}

export interface WalkResult {
  /** The length of the wanted step. */
  wanted: number;
  /** How far the walker actually moved. */
  covered: number;
  /** Whether the walker fell short of 92% of the wanted step (the collision cue plays). */
  collided: boolean;
}

/**
 * Moves the walker along (dirX, dirZ) for one frame. Each sub-step tries x alone and then z alone, so the
 * walker slides along whatever it meets.
 */
export function walk(
  position: FloorPoint,
  dirX: number,
  dirZ: number,
  speed: number,
  dt: number,
  map: WalkMap,
  doorsAsWalls: ReadonlySet<string>,
  result: WalkResult,
): WalkResult {
  const length = Math.hypot(dirX, dirZ);
  result.wanted = 0;
  result.covered = 0;
  result.collided = false;
  if (length === 0) return result;
  const wanted = speed * Math.min(Math.max(0, dt), MAX_FRAME_STEP);
  const stepX = (dirX / length) * wanted;
  const stepZ = (dirZ / length) * wanted;
  const parts = Math.max(1, Math.ceil(wanted / SUB_STEP));
  const startX = position.x;
  const startZ = position.z;
  const probe = { x: 0, z: 0 };
  for (let i = 0; i < parts; i += 1) {
    probe.x = position.x + stepX / parts;
    probe.z = position.z;
    if (map.isWalkable(probe, doorsAsWalls)) position.x = probe.x;
    probe.x = position.x;
    probe.z = position.z + stepZ / parts;
    if (map.isWalkable(probe, doorsAsWalls)) position.z = probe.z;
  }
  result.wanted = wanted;
  result.covered = Math.hypot(position.x - startX, position.z - startZ);
  result.collided = wanted > 0.001 && result.covered < 0.92 * wanted;
  return result;
}

/** The direction of the keys on the floor: forward follows the view, right is forward × up. */
export function walkDirection(yaw: number, forward: number, right: number, out: FloorPoint): FloorPoint {
  const fx = -Math.sin(yaw);
  const fz = -Math.cos(yaw);
  out.x = fx * forward + Math.cos(yaw) * right;
  out.z = fz * forward - Math.sin(yaw) * right;
  return out;
}

export function isPortalDoor(segment: PlanSegment): boolean {
  return segment.kind === "door" && Boolean(segment.internetTargetUrl || segment.portalTargetRoomId);
}

/** Whether a step from a to b crossed the door's line within half its span of its centre. */
export function crossedDoorLine(
  door: PlanSegment,
  a: FloorPoint,
  b: FloorPoint,
  gridWidth: number,
  gridDepth: number,
): boolean {
  if (segmentSide(door, a, gridWidth, gridDepth) === segmentSide(door, b, gridWidth, gridDepth)) return false;
  const centre = segmentCentre(door, gridWidth, gridDepth);
  const mid = door.orientation === "horizontal" ? (a.x + b.x) / 2 : (a.z + b.z) / 2;
  const along = door.orientation === "horizontal" ? centre.x : centre.z;
  return Math.abs(mid - along) <= segmentSpan(door) / 2;
}

/** Whether the walker is inside a door's sensing zone. */
export function inDoorZone(door: PlanSegment, p: FloorPoint, gridWidth: number, gridDepth: number): boolean {
  const centre = segmentCentre(door, gridWidth, gridDepth);
  const across = door.orientation === "horizontal" ? p.z - centre.z : p.x - centre.x;
  const along = door.orientation === "horizontal" ? p.x - centre.x : p.z - centre.z;
  return Math.abs(across) < DOOR_SENSE_ACROSS && Math.abs(along) < segmentSpan(door) / 2 + DOOR_SENSE_ALONG_MARGIN;
}

export interface DoorState {
  swing: -1 | 0 | 1;
  /** The leaf's current angle, approaching swing × 1.18 rad. */
  angle: number;
  blockedRaised: boolean;
}

export type DoorEvent = { kind: "open" | "close" | "blocked"; doorId: string };

/**
 * One frame of door sensing: a blocked door raises `blocked` once per approach and stays shut; any other
 * door opens away from the walker when it comes near and closes when it leaves. Events go into `events`.
 */
export function senseDoors(
  doors: readonly PlanSegment[],
  states: Map<string, DoorState>,
  walker: FloorPoint,
  locks: ReadonlyMap<string, DoorSide>,
  unlockedDoorIds: ReadonlySet<string>,
  gridWidth: number,
  gridDepth: number,
  events: DoorEvent[],
): DoorEvent[] {
  events.length = 0;
  for (const door of doors) {
    let state = states.get(door.id);
    if (!state) {
      state = { swing: 0, angle: 0, blockedRaised: false };
      states.set(door.id, state);
    }
    const near = inDoorZone(door, walker, gridWidth, gridDepth);
    const side = segmentSide(door, walker, gridWidth, gridDepth);
    const lockedSide = locks.get(door.id);
    const blocked = near && lockedSide !== undefined && !unlockedDoorIds.has(door.id) && side === lockedSide;
    if (blocked) {
      if (!state.blockedRaised) {
        state.blockedRaised = true;
        events.push({ kind: "blocked", doorId: door.id });
      }
    } else {
      state.blockedRaised = false;
    }
    if (near && !blocked) {
      if (state.swing === 0) {
        state.swing = side === "positive" ? -1 : 1;
        events.push({ kind: "open", doorId: door.id });
      }
    } else if (state.swing !== 0) {
      state.swing = 0;
      events.push({ kind: "close", doorId: door.id });
    }
  }
  return events;
}

/** Moves a leaf towards its target angle; returns whether it is still swinging. */
export function swingLeaf(state: DoorState, dt: number): boolean {
  const target = state.swing * DOOR_SWING_ANGLE;
  const difference = target - state.angle;
  if (Math.abs(difference) <= 0.001) {
    state.angle = target;
    return false;
  }
  state.angle += difference * (1 - Math.exp(-DOOR_SWING_RATE * dt));
  if (Math.abs(target - state.angle) <= 0.001) {
    state.angle = target;
    return false;
  }
  return true;
}

/** Pose reports: at most every 0.1 s, and only when x, z or yaw moved by more than 0.01. */
export class PoseReporter {
  private sinceCheck = 0;
  private last: { x: number; z: number; yaw: number } | null = null;

  constructor(private readonly report: (pose: { x: number; z: number; yaw: number }) => void) {}

  /** Takes a pose as already reported (after a teleport). */
  accept(x: number, z: number, yaw: number): void {
    this.last = { x, z, yaw };
    this.sinceCheck = 0;
  }

  tick(dt: number, x: number, z: number, yaw: number): void {
    this.sinceCheck += dt;
    if (this.sinceCheck < POSE_REPORT_INTERVAL) return;
    this.sinceCheck = 0;
    const last = this.last;
    if (
      last &&
      Math.abs(last.x - x) <= POSE_REPORT_THRESHOLD &&
      Math.abs(last.z - z) <= POSE_REPORT_THRESHOLD &&
      Math.abs(last.yaw - yaw) <= POSE_REPORT_THRESHOLD
    )
      return;
    this.last = { x, z, yaw };
    this.report({ x, z, yaw });
  }
}
