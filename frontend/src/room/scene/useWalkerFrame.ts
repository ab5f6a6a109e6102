// Each drawn frame of the walker: turning, the camera (which never rolls), the lift, walking with its
// collisions and portal crossings, the doors that open, close and swing, the box under the crosshair and
// the pose reports; the frame loop keeps running only while something moves.

import { useFrame } from "@react-three/fiber";
import type { RefObject } from "react";
import type * as THREE from "three";
import { playCue } from "../../client";
import { isLookModeActive } from "../lookMode";
import type { RenderActivityScheduler } from "../renderScheduler";
import {
  EYE_HEIGHT,
  crossedDoorLine,
  inDoorZone,
  isPortalDoor,
  lockedDoorsFor,
  senseDoors,
  stepLift,
  swingLeaf,
  walk,
  walkDirection,
  type PoseReporter,
} from "../walker";
import { canMove as walkerCanMove, heldWalk } from "../walkerInput";
import { pickAt } from "./picking";
import type { WalkerState } from "./useWalkerSetup";
import type { WalkerControllerProps } from "./walkerProps";

const GAZE_INTERVAL = 0.15;

/** The walker's place in each frame's work: before every other part of the room. */
const WALKER_FIRST = -1;

export function useWalkerFrame(
  latest: RefObject<WalkerControllerProps>,
  walker: WalkerState,
  reporter: PoseReporter,
  three: { canvas: HTMLCanvasElement; camera: THREE.Camera; scene: THREE.Scene; scheduler: RenderActivityScheduler },
) {
  const { canvas, camera, scene, scheduler } = three;
  // Ahead of the room's other frame work (a negative order still leaves the drawing to the canvas): what
  // reads the camera in a frame (the screens' pages, culling, labels, lamps) then reads the pose that frame
  // is drawn with. Behind it, the screens' pages lagged a frame, and a frame that ended a large turn left a
  // page where the turn began until something drew again.
  useFrame((_state, delta) => {
    const p = latest.current;
    const { held, keys, view, lift, direction, lockedDoors, walkResult } = walker;
    const pose = p.pose;
    const dt = Math.min(Math.max(delta, 0), 0.05);
    const canMove = walkerCanMove(p, isLookModeActive(canvas));
    const { forward, right, turn } = heldWalk(held, keys);

    // 1. Turning by keys.
    if (canMove && turn !== 0) view.yaw += turn * p.keyboardLookSpeed * dt;
    // 2. The camera never rolls.
    camera.rotation.set(view.pitch, view.yaw, 0, "YXZ");
    // 3. The lift changes the view only.
    stepLift(lift, held.has("Space"), dt);

    // 5. Walking.
    const moving = canMove && (forward !== 0 || right !== 0);
    let portalEntered = false;
    if (moving) {
      walkDirection(view.yaw, forward, right, direction);
      lockedDoorsFor(pose, p.doors, p.locks, p.unlockedDoorIds, p.gridWidth, p.gridDepth, lockedDoors);
      walker.before.x = pose.x;
      walker.before.z = pose.z;
      walk(pose, direction.x, direction.z, p.walkSpeed, dt, p.walkMap, lockedDoors, walkResult);
      if (walkResult.collided) playCue("collision");
      for (const door of p.doors) {
        if (!isPortalDoor(door) || door.id === walker.lastPortalDoor) continue;
        if (!crossedDoorLine(door, walker.before, pose, p.gridWidth, p.gridDepth)) continue;
        walker.lastPortalDoor = door.id;
        held.clear();
        if (door.internetTargetUrl) p.onInternetPortalEnter?.(door.internetTargetUrl);
        else if (door.portalTargetRoomId) p.onPortalEnter?.(door.portalTargetRoomId);
        portalEntered = true;
        break;
      }
    }
    camera.position.set(pose.x, EYE_HEIGHT + lift.height, pose.z);
    pose.yaw = view.yaw;

    // 4. Keep drawing while anything moves.
    const lifting = lift.height > 0 || lift.velocity !== 0 || held.has("Space");
    scheduler.keepAlive("controller", (canMove && (forward !== 0 || right !== 0 || turn !== 0)) || lifting);
    if (portalEntered) return;

    // The remembered portal door is forgotten once the walker leaves its zone or the door is gone.
    if (walker.lastPortalDoor) {
      const door = p.doors.find((d) => d.id === walker.lastPortalDoor);
      if (!door || !inDoorZone(door, pose, p.gridWidth, p.gridDepth)) walker.lastPortalDoor = null;
    }

    // Doors open and close by themselves; locked ones stop the walker.
    for (const event of senseDoors(
      p.doors,
      p.doorStates,
      pose,
      p.locks,
      p.unlockedDoorIds,
      p.gridWidth,
      p.gridDepth,
      walker.doorEvents,
    )) {
      if (event.kind === "blocked") p.onDoorBlocked?.(event.doorId);
      else {
        playCue(event.kind === "open" ? "doorOpen" : "doorClose");
        scheduler.pulse(`door:${event.doorId}`);
      }
    }
    for (const door of p.doors) {
      const state = p.doorStates.get(door.id);
      if (!state) continue;
      const swinging = state.angle !== state.swing * 1.18 ? swingLeaf(state, dt) : false;
      let reason = walker.leafReasons.get(door.id);
      if (reason === undefined) {
        reason = `door-leaf:${door.id}`;
        walker.leafReasons.set(door.id, reason);
      }
      if (swinging || scheduler.hasKeepAlive(reason)) scheduler.keepAlive(reason, swinging);
    }

    // 6. The box under the crosshair.
    walker.gazeTimer += dt;
    if (walker.gazeTimer >= GAZE_INTERVAL && (p.onCrosshairTargetChange || p.onCrosshairBoxChange)) {
      walker.gazeTimer = 0;
      const target = pickAt(scene, camera, 0, 0);
      const box = target?.kind === "box" ? target.id : null;
      if (box !== walker.gazeBox) {
        walker.gazeBox = box;
        p.onCrosshairTargetChange?.(box ? (p.boxNames.get(box) ?? null) : null);
        p.onCrosshairBoxChange?.(box);
      }
    }

    // 7. Pose reports.
    reporter.tick(delta, pose.x, pose.z, view.yaw);
  }, WALKER_FIRST);
}
