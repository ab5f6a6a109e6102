// The walker's input rules, apart from the scene: whether what covers the room keeps the walker still,
// which way the held keys walk and turn, and what a double-click on two picked targets opens.

import type { PickTarget } from "./scene/picking";
import { pickedThing } from "./scene/picking";

/** Two presses within this time are a double-click. */
export const DOUBLE_CLICK_MS = 320;
/** Two presses on the ground this near each other are a double-click on one point. */
export const GROUND_DOUBLE_CLICK_DISTANCE = 0.75;

export interface WalkerCover {
  overlayOpen: boolean;
  /** A cover that leaves movement to the player (a docked program). */
  allowMovementWhenOverlayOpen: boolean;
  videoActive: boolean;
  busy: boolean;
}

/** Whether what covers the room keeps the walker from it: a cover that leaves movement to the player (a
 *  docked program) or a playing video does not. */
export function coverBlocks(p: WalkerCover): boolean {
  return p.overlayOpen && !p.allowMovementWhenOverlayOpen && !p.videoActive;
}

/** Whether the walker may walk and turn: not while busy or blocked by a cover, and only in look mode, while
 *  a video plays, or under a cover that leaves movement to the player. */
export function canMove(p: WalkerCover, look: boolean): boolean {
  return !p.busy && !coverBlocks(p) && (look || p.videoActive || (p.overlayOpen && p.allowMovementWhenOverlayOpen));
}

export interface HeldWalk {
  forward: number;
  right: number;
  turn: number;
}

/** The walk and turn the held keys ask for: forward and right in −1..1 (W/S or the arrows, D/A), and the
 *  turn (Page Up left, Page Down right). Written into `out`, which the frame loop keeps from frame to frame. */
export function heldWalk(held: ReadonlySet<string>, out: HeldWalk = { forward: 0, right: 0, turn: 0 }): HeldWalk {
  out.forward = (held.has("KeyW") || held.has("ArrowUp") ? 1 : 0) - (held.has("KeyS") || held.has("ArrowDown") ? 1 : 0);
  out.right =
    (held.has("KeyD") || held.has("ArrowRight") ? 1 : 0) - (held.has("KeyA") || held.has("ArrowLeft") ? 1 : 0);
  out.turn = Math.sign((held.has("PageUp") ? 1 : 0) - (held.has("PageDown") ? 1 : 0));
  return out;
}

export type DoubleClickAction =
  | { kind: "ground"; x: number; z: number }
  | { kind: "door"; segmentId: string }
  | { kind: "folderEntry"; entryId: string }
  | { kind: "fileEntry"; entryId: string }
  | { kind: "box"; boxId: string }
  | { kind: "poster"; posterId: string };

/** What a double-click does, from what the first press and the double-click aim at: walk to a ground
 *  point when both lie within 0.75 m, else open the door, entry, box or poster both are on. */
export function doubleClickAction(first: PickTarget, second: PickTarget | null): DoubleClickAction | null {
  if (second?.kind === "ground" && first.kind === "ground") {
    const { x, z } = second.point;
    return Math.hypot(x - first.point.x, z - first.point.z) <= GROUND_DOUBLE_CLICK_DISTANCE
      ? { kind: "ground", x, z }
      : null;
  }
  if (!second || pickedThing(second) !== pickedThing(first)) return null;
  switch (second.kind) {
    case "door":
      return { kind: "door", segmentId: second.segmentId };
    case "entry":
      return second.entryKind === "directory"
        ? { kind: "folderEntry", entryId: second.entryId }
        : { kind: "fileEntry", entryId: second.entryId };
    case "box":
      return { kind: "box", boxId: second.id };
    case "poster":
      return { kind: "poster", posterId: second.posterId };
    default:
      return null;
  }
}
