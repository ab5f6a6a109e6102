// The walker's state and the camera it steers: the view, the lift and the held keys, the pose reporter and
// the zoom, the pose and field of view the camera takes, teleports and requests to enter look mode.

import { useEffect, useLayoutEffect, useMemo, type RefObject } from "react";
import type * as THREE from "three";
import { playCue } from "../../client";
import { enterLookMode } from "../lookMode";
import type { RenderActivityScheduler } from "../renderScheduler";
import { EYE_HEIGHT, INITIAL_PITCH, PoseReporter, clampPitch, type DoorEvent, type WalkResult } from "../walker";
import { coverBlocks, type HeldWalk } from "../walkerInput";
import { FieldOfViewZoom } from "../zoom";
import type { WalkerControllerProps } from "./walkerProps";

/** What the walker keeps between frames and events. */
export interface WalkerState {
  view: { yaw: number; pitch: number };
  lift: { height: number; velocity: number };
  held: Set<string>;
  /** What the held keys ask for this frame. */
  keys: HeldWalk;
  lastPortalDoor: string | null;
  doorEvents: DoorEvent[];
  walkResult: WalkResult;
  direction: { x: number; z: number };
  before: { x: number; z: number };
  lockedDoors: Set<string>;
  gazeTimer: number;
  gazeBox: string | null;
  look: { x: number; y: number };
  leafReasons: Map<string, string>;
}

export function useWalkerSetup(
  props: WalkerControllerProps,
  latest: RefObject<WalkerControllerProps>,
  camera: THREE.PerspectiveCamera,
  canvas: HTMLCanvasElement,
  scheduler: RenderActivityScheduler,
) {
  const walker = useMemo<WalkerState>(
    () => ({
      view: { yaw: 0, pitch: INITIAL_PITCH },
      lift: { height: 0, velocity: 0 },
      held: new Set<string>(),
      keys: { forward: 0, right: 0, turn: 0 },
      lastPortalDoor: null,
      doorEvents: [],
      walkResult: { wanted: 0, covered: 0, collided: false },
      direction: { x: 0, z: 0 },
      before: { x: 0, z: 0 },
      lockedDoors: new Set<string>(),
      gazeTimer: 0,
      gazeBox: null,
      look: { x: 0, y: 0 },
      leafReasons: new Map<string, string>(),
    }),
    [],
  );

  const reporter = useMemo(() => new PoseReporter((pose) => latest.current.onPlayerPoseChange?.(pose)), [latest]);
  const zoom = useMemo(
    () =>
      new FieldOfViewZoom(
        latest.current.fieldOfView,
        (value) => {
          camera.fov = value;
          camera.updateProjectionMatrix();
          playCue("zoom");
          scheduler.pulse("input");
        },
        (value) => latest.current.onFieldOfViewChange?.(value),
      ),
    // Made once per camera; the preferences reach it through reset below.
    [camera, scheduler, latest],
  );
  useEffect(() => () => zoom.dispose(), [zoom]);

  // The camera takes the walker's pose: (0, 10) facing −z when the scene mounts, the last pose when the
  // canvas is rebuilt for new renderer options.
  useEffect(() => {
    const { x, z, yaw } = props.pose;
    camera.position.set(x, EYE_HEIGHT, z);
    camera.rotation.order = "YXZ";
    walker.view.yaw = yaw;
    reporter.accept(x, z, yaw);
  }, [camera, props.pose, reporter, walker]);

  useEffect(() => {
    camera.fov = props.fieldOfView;
    camera.near = 0.06;
    camera.updateProjectionMatrix();
    zoom.reset(props.fieldOfView);
    scheduler.requestRender();
  }, [camera, props.fieldOfView, zoom, scheduler]);

  // A new world forgets the last crossed portal door.
  useEffect(() => {
    walker.lastPortalDoor = null;
  }, [props.roomId, walker]);

  // Taken as the request is committed, before the frame it asks for is drawn.
  useLayoutEffect(() => {
    const request = props.teleportRequest;
    if (!request || request.id === props.memory.lastTeleport) return;
    props.memory.lastTeleport = request.id;
    props.pose.x = request.pose.x;
    props.pose.z = request.pose.z;
    props.pose.yaw = request.pose.yaw;
    walker.view.yaw = request.pose.yaw;
    if (request.pitch !== undefined) walker.view.pitch = clampPitch(request.pitch);
    walker.lift.height = 0;
    walker.lift.velocity = 0;
    walker.held.delete("Space");
    camera.position.set(request.pose.x, EYE_HEIGHT, request.pose.z);
    reporter.accept(request.pose.x, request.pose.z, request.pose.yaw);
    // One frame at the new place: nothing moves after a jump, and a slow renderer would draw it again.
    scheduler.requestRender();
  }, [props.teleportRequest, props.pose, props.memory, walker, camera, reporter, scheduler]);

  useEffect(() => {
    const count = props.resumeLookRequest;
    if (count <= 0 || count === props.memory.lastResume) return;
    const frame = requestAnimationFrame(() => {
      props.memory.lastResume = count;
      // Something may have covered the room since the request (a key at once after closing a panel, or
      // a slow frame): the look stays let go, or the cursor would be locked to the room under the cover.
      if (coverBlocks(latest.current) || !document.hasFocus()) return;
      enterLookMode(canvas);
    });
    // The window losing the focus before that frame (the system's file dialog that "Add file" opens as
    // its menu closes, shown before a slow renderer's next frame) voids the request: the look would hide
    // and hold the pointer the dialog needs, and no blur would come after it to give the pointer back.
    const voided = () => {
      cancelAnimationFrame(frame);
      props.memory.lastResume = count;
    };
    window.addEventListener("blur", voided);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("blur", voided);
    };
  }, [props.resumeLookRequest, props.memory, canvas, latest]);

  return { walker, reporter, zoom };
}
