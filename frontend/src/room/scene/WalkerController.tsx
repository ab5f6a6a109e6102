// The walker inside the scene: keyboard and pointer input, look mode, the frame update of camera, lift,
// walking and doors, portal crossings, zoom, pose reports and teleports.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { INTERFACE_EVENTS, playCue } from "../../client";
import { isEditableTarget, sideSeenFrom } from "../geometry";
import { isMovementKey, newItemKey, nextSelection, turnDirection } from "../keys";
import { enterLookMode, exitLookMode, isLookModeActive, lookMovement } from "../lookMode";
import { useRenderScheduler } from "../sceneSettings";
import type { DoorSide, PlanSegment, PlayerPose } from "../types";
import type { WalkMap } from "../walkability";
import {
  EYE_HEIGHT,
  INITIAL_PITCH,
  PoseReporter,
  applyLook,
  crossedDoorLine,
  inDoorZone,
  isPortalDoor,
  lockedDoorsFor,
  senseDoors,
  stepLift,
  swingLeaf,
  clampPitch,
  walk,
  walkDirection,
  type DoorEvent,
  type DoorState,
  type WalkResult,
} from "../walker";
import { FieldOfViewZoom } from "../zoom";
import { defaultPlacement, type PlacementWorld } from "../placement";
import { pickAt, pickedThing, pointerNdc, rayAt, wheelTargetAt, type PickTarget } from "./picking";

export const DOUBLE_CLICK_MS = 320;
export const GROUND_DOUBLE_CLICK_DISTANCE = 0.75;
const GAZE_INTERVAL = 0.15;

export interface TeleportRequest {
  id: string | number;
  pose: PlayerPose;
  /** The view's pitch after the move; kept when absent. */
  pitch?: number;
}

export interface WalkerCallbacks {
  onPlayerPoseChange?: (pose: PlayerPose) => void;
  onFieldOfViewChange?: (fieldOfView: number) => void;
  onDoorBlocked?: (segmentId: string) => void;
  onDoorDoubleClick?: (segmentId: string) => void;
  onPortalEnter?: (roomId: string) => void;
  onInternetPortalEnter?: (url: string) => void;
  onGroundDoubleClick?: (pose: PlayerPose) => void;
  onCrosshairTargetChange?: (name: string | null) => void;
  /** The id of the box under the crosshair, for the room's own emphasis. */
  onCrosshairBoxChange?: (boxId: string | null) => void;
  onSelect?: (boxId: string | null) => void;
  onSelectCabinet?: (cabinetId: string | null) => void;
  onToggleCleanupSelection?: (boxId: string) => void;
  /** Shift+click on an entry of a managed folder view. */
  onToggleManagedEntrySelection?: (entryId: string) => void;
  /** A double-click on a box, a folder or file entry of the opened box, or a wall poster. */
  onOpen?: (boxId: string) => void;
  onOpenFolderEntry?: (entryId: string) => void;
  onOpenFileEntry?: (entryId: string) => void;
  onLaunchPoster?: (posterId: string) => void;
  /** A right click or the context key on a box, a container, the floor (with the new item's place) or an
   *  entry of the folder view. */
  onContext?: (target: ContextTarget) => void;
  /** A right click or the context key on a wall, window or door segment, with the side it was seen from. */
  onSegmentClick?: (segmentId: string, side: DoorSide) => void;
  /** The same on a wall poster. */
  onPosterContext?: (posterId: string) => void;
  /** The same on the ceiling. */
  onCeilingClick?: () => void;
  /** B or K: an organiser box or a cabinet at the crosshair's cell. */
  onAddStorageContainer?: (placement: NewItemPlacement, kind: "box" | "cabinet") => void;
  /** F or N: a new managed folder or file at the crosshair's cell (the core picks the numbered name). */
  onAddManagedItem?: (placement: NewItemPlacement, kind: "directory" | "file") => void;
}

export type NewItemPlacement = { gridX: number; gridY: number; gridZ: number };

export type ContextTarget =
  | { target: "box"; boxId: string }
  | { target: "cabinet"; cabinetId: string }
  | { target: "floor"; placement: { gridX: number; gridY: number; gridZ: number } }
  | { target: "managedEntry"; entryId: string; entryKind: "directory" | "file" };

export interface WalkerControllerProps extends WalkerCallbacks {
  roomId: string;
  gridWidth: number;
  gridDepth: number;
  doors: readonly PlanSegment[];
  /** Every wall, window and door segment, for the side a segment is seen from. */
  segments: readonly PlanSegment[];
  locks: ReadonlyMap<string, DoorSide>;
  unlockedDoorIds: ReadonlySet<string>;
  walkMap: WalkMap;
  boxNames: ReadonlyMap<string, string>;
  doorStates: Map<string, DoorState>;
  /** The walker's floor pose, shared with the walker shadow. */
  pose: PlayerPose;
  /** What outlives a rebuilt canvas: the requests already carried out. */
  memory: WalkerMemory;
  walkSpeed: number;
  keyboardLookSpeed: number;
  fieldOfView: number;
  overlayOpen: boolean;
  allowMovementWhenOverlayOpen: boolean;
  allowFieldOfViewZoomWhenOverlayOpen: boolean;
  videoActive: boolean;
  busy: boolean;
  teleportRequest: TeleportRequest | null;
  resumeLookRequest: number;
  readOnly: boolean;
  selectedId: string | null;
  /** The return portal box of an internet world, which Tab skips. */
  returnPortalId: string | null;
  /** The drawn boxes in list order with their bounding spheres, for Tab selection. */
  boxSpheres: readonly { id: string; x: number; y: number; z: number; radius: number }[];
  /** While a box or container is carried, a click drops it instead of selecting. */
  carrying: boolean;
  /** What new items are placed among. */
  placementWorld: PlacementWorld;
  /** Objects are selected for clean-up (B and K then organise them through the clean-up bar). */
  cleanupSelection: boolean;
  /** A box's folder view is open (F and N then make entries in it). */
  folderViewOpen: boolean;
}

const tabFrustum = new THREE.Frustum();
const tabMatrix = new THREE.Matrix4();
const tabSphere = new THREE.Sphere();

/** The boxes at least partly in view, in list order. */
function boxesInView(
  camera: THREE.Camera,
  spheres: WalkerControllerProps["boxSpheres"],
  skip: string | null,
): string[] {
  camera.updateMatrixWorld();
  tabMatrix.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  tabFrustum.setFromProjectionMatrix(tabMatrix);
  const ids: string[] = [];
  for (const s of spheres) {
    if (s.id === skip) continue;
    tabSphere.center.set(s.x, s.y, s.z);
    tabSphere.radius = s.radius;
    if (tabFrustum.intersectsSphere(tabSphere)) ids.push(s.id);
  }
  return ids;
}

// Whether what covers the room keeps the walker from it: a cover that leaves movement to the player (a
// docked program) or a playing video does not.
function coverBlocks(p: WalkerControllerProps): boolean {
  return p.overlayOpen && !p.allowMovementWhenOverlayOpen && !p.videoActive;
}

export interface WalkerMemory {
  lastTeleport: string | number | null;
  lastResume: number;
}

export function WalkerController(props: WalkerControllerProps) {
  const scheduler = useRenderScheduler();
  const camera = useThree((state) => state.camera) as THREE.PerspectiveCamera;
  const canvas = useThree((state) => state.gl.domElement);
  const scene = useThree((state) => state.scene);

  // The latest properties, read by listeners and the frame loop without re-subscribing.
  const latest = useRef(props);
  latest.current = props;

  const walker = useMemo(
    () => ({
      view: { yaw: 0, pitch: INITIAL_PITCH },
      lift: { height: 0, velocity: 0 },
      held: new Set<string>(),
      lastPortalDoor: null as string | null,
      doorEvents: [] as DoorEvent[],
      walkResult: { wanted: 0, covered: 0, collided: false } as WalkResult,
      direction: { x: 0, z: 0 },
      before: { x: 0, z: 0 },
      lockedDoors: new Set<string>(),
      gazeTimer: 0,
      gazeBox: null as string | null,
      look: { x: 0, y: 0 },
      leafReasons: new Map<string, string>(),
    }),
    [],
  );

  const reporter = useMemo(() => new PoseReporter((pose) => latest.current.onPlayerPoseChange?.(pose)), []);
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
    [camera, scheduler],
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

  useEffect(() => {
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
    scheduler.pulse("teleport");
  }, [props.teleportRequest, props.pose, props.memory, walker, camera, reporter, scheduler]);

  useEffect(() => {
    const count = props.resumeLookRequest;
    if (count <= 0 || count === props.memory.lastResume) return;
    const frame = requestAnimationFrame(() => {
      props.memory.lastResume = count;
      // Something may have covered the room since the request (a key at once after closing a panel, or
      // a slow frame): the look stays let go, or the cursor would be locked to the room under the cover.
      if (coverBlocks(latest.current)) return;
      enterLookMode(canvas);
    });
    return () => cancelAnimationFrame(frame);
  }, [props.resumeLookRequest, props.memory, canvas]);

  useEffect(() => {
    const state = () => {
      const p = latest.current;
      const look = isLookModeActive(canvas);
      const overlayBlocks = coverBlocks(p);
      const canMove =
        !p.busy && !overlayBlocks && (look || p.videoActive || (p.overlayOpen && p.allowMovementWhenOverlayOpen));
      return { p, look, overlayBlocks, canMove };
    };
    const crosshairTarget = () => pickAt(scene, camera, 0, 0);
    const openContext = (x: number, y: number) => {
      const p = latest.current;
      if (p.busy || p.readOnly) return;
      const target = pickAt(scene, camera, x, y);
      if (target?.kind === "entry") {
        p.onContext?.({ target: "managedEntry", entryId: target.entryId, entryKind: target.entryKind });
      } else if (target?.kind === "box") {
        p.onSelectCabinet?.(null);
        p.onContext?.({ target: "box", boxId: target.id });
      } else if (target?.kind === "container") {
        p.onSelect?.(null);
        p.onSelectCabinet?.(target.id);
        p.onContext?.({ target: "cabinet", cabinetId: target.id });
      } else if (target?.kind === "ground") {
        p.onSelect?.(null);
        p.onSelectCabinet?.(null);
        p.onContext?.({ target: "floor", placement: defaultPlacement(rayAt(camera, x, y), p.placementWorld) });
      } else if (target?.kind === "poster") {
        p.onPosterContext?.(target.posterId);
      } else if (target?.kind === "wall" || target?.kind === "door") {
        const segment = p.segments.find((s) => s.id === target.segmentId);
        if (segment) p.onSegmentClick?.(segment.id, sideSeenFrom(segment, camera.position, p.gridWidth, p.gridDepth));
      } else if (target?.kind === "ceiling") {
        p.onCeilingClick?.();
      }
    };

    const onKeyDown = (event: KeyboardEvent) => {
      if (isEditableTarget(event.target)) {
        walker.held.clear();
        return;
      }
      scheduler.pulse("input");
      const { p, look, canMove } = state();
      const code = event.code;
      if (isMovementKey(code) || turnDirection(code) !== 0) {
        if (canMove) {
          walker.held.add(code);
          event.preventDefault();
        } else if (!look && !p.videoActive && !p.overlayOpen && !p.busy) {
          if (enterLookMode(canvas)) walker.held.add(code);
          event.preventDefault();
        }
        return;
      }
      switch (code) {
        case "Space":
          if (look && !p.overlayOpen && !p.busy && !event.repeat) {
            walker.held.add("Space");
            event.preventDefault();
          }
          return;
        case "Equal":
        case "Minus":
          if (event.shiftKey || event.ctrlKey || event.metaKey) return;
          if (p.overlayOpen && !p.allowFieldOfViewZoomWhenOverlayOpen && !p.videoActive) return;
          zoom.key(code);
          event.preventDefault();
          return;
        case "Escape":
          if (look) exitLookMode();
          return;
        case "Tab": {
          if (p.overlayOpen || p.busy || p.readOnly || event.repeat || event.ctrlKey || event.metaKey || event.altKey)
            return;
          event.preventDefault();
          const next = nextSelection(boxesInView(camera, p.boxSpheres, p.returnPortalId), p.selectedId, event.shiftKey);
          if (next) p.onSelect?.(next);
          return;
        }
        case "ContextMenu":
        case "F10": {
          if (code === "F10" && !event.shiftKey) return;
          if (p.overlayOpen || event.repeat) return;
          event.preventDefault();
          if (look) exitLookMode();
          openContext(0, 0);
          return;
        }
        case "KeyB":
        case "KeyK":
        case "KeyF":
        case "KeyN": {
          const key = newItemKey(event, {
            overlayOpen: p.overlayOpen,
            busy: p.busy,
            readOnly: p.readOnly,
            cleanupSelection: p.cleanupSelection,
            folderViewOpen: p.folderViewOpen,
            videoActive: p.videoActive,
          });
          if (!key) return;
          event.preventDefault();
          const placement = defaultPlacement(rayAt(camera, 0, 0), p.placementWorld);
          if (key.kind === "container") p.onAddStorageContainer?.(placement, key.container);
          else p.onAddManagedItem?.(placement, key.item);
          return;
        }
        case "Enter": {
          if (!look) return;
          const target = crosshairTarget();
          if (target?.kind === "door") p.onDoorDoubleClick?.(target.segmentId);
          return;
        }
        default:
          return;
      }
    };
    const onKeyUp = (event: KeyboardEvent) => {
      walker.held.delete(event.code);
    };
    const onBlur = () => {
      walker.held.clear();
      exitLookMode();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (isEditableTarget(event.target)) walker.held.clear();
    };

    const onPointerDown = (event: PointerEvent) => {
      scheduler.pulse("input");
      const { p, look, overlayBlocks } = state();
      if (overlayBlocks || p.busy) {
        if (event.button === 0 && p.overlayOpen && p.allowMovementWhenOverlayOpen && !p.busy) enterLookMode(canvas);
        return;
      }
      const { x, y } = pointerNdc(canvas, event);
      if (event.button === 2) {
        // The menu needs the cursor: look mode ends, and the menu is for what lies under the crosshair
        // (in look mode) or the pointer.
        if (look) exitLookMode();
        openContext(look ? 0 : x, look ? 0 : y);
        return;
      }
      if (event.button !== 0 || p.carrying) {
        if (event.button === 0 && !look) enterLookMode(canvas);
        return;
      }
      if (look) {
        // A press in look mode selects what the crosshair is on.
        const aimed = crosshairTarget();
        if (aimed?.kind === "box") {
          if (event.shiftKey) p.onToggleCleanupSelection?.(aimed.id);
          else {
            p.onSelectCabinet?.(null);
            p.onSelect?.(aimed.id);
          }
        } else if (aimed?.kind === "container") {
          p.onSelect?.(null);
          p.onSelectCabinet?.(aimed.id);
        } else if (aimed?.kind === "entry") {
          // An entry keeps the box selected; the press may open it (twice) or start its drag.
          if (event.shiftKey) p.onToggleManagedEntrySelection?.(aimed.entryId);
        } else {
          p.onSelect?.(null);
        }
        return;
      }
      enterLookMode(canvas);
    };
    const onPointerMove = (event: PointerEvent) => {
      scheduler.pulse("input");
      const movement = lookMovement(
        canvas,
        { movementX: event.movementX, movementY: event.movementY, offsetX: event.offsetX, offsetY: event.offsetY },
        walker.look,
      );
      if (!movement) return;
      const { overlayBlocks } = state();
      if (overlayBlocks) return;
      applyLook(walker.view, movement.x, movement.y);
    };
    const onWheel = (event: WheelEvent) => {
      scheduler.pulse("input");
      const { p } = state();
      if (p.overlayOpen && !p.allowFieldOfViewZoomWhenOverlayOpen && !p.videoActive) return;
      event.preventDefault();
      // Aimed at a reader's screen, the wheel steers that reader instead of zooming.
      const target = p.carrying ? null : wheelTargetAt(scene, camera);
      if (target) {
        window.dispatchEvent(
          new CustomEvent(INTERFACE_EVENTS.spatialDocumentWheel, {
            detail: { targetId: target, deltaY: event.deltaY, ctrlKey: event.ctrlKey },
          }),
        );
        return;
      }
      zoom.wheel(event.deltaY);
    };
    const onContextMenu = (event: Event) => event.preventDefault();
    // A double-click acts on what both presses aim at: the crosshair when the first press came in look
    // mode, else the pointer where it was pressed (that press starts look mode, so the second one comes in
    // it). Within 320 ms; the same door, entry, box or poster, or ground points within 0.75 m.
    const doubleClick = { time: -Infinity, second: -Infinity, x: 0, y: 0, first: null as PickTarget | null };
    const onPressForDoubleClick = (event: PointerEvent) => {
      if (event.button !== 0) return;
      if (event.timeStamp - doubleClick.time <= DOUBLE_CLICK_MS) {
        doubleClick.second = event.timeStamp;
        return;
      }
      const aim = isLookModeActive(canvas) ? { x: 0, y: 0 } : pointerNdc(canvas, event);
      doubleClick.time = event.timeStamp;
      doubleClick.second = -Infinity;
      doubleClick.x = aim.x;
      doubleClick.y = aim.y;
      doubleClick.first = pickAt(scene, camera, doubleClick.x, doubleClick.y);
    };
    const onDoubleClick = () => {
      const first = doubleClick.first;
      doubleClick.first = null;
      if (!first || doubleClick.second - doubleClick.time > DOUBLE_CLICK_MS) return;
      const { p, overlayBlocks } = state();
      if (overlayBlocks || p.busy || p.carrying) return;
      const target = pickAt(scene, camera, doubleClick.x, doubleClick.y);
      if (target?.kind === "ground" && first.kind === "ground") {
        const { x, z } = target.point;
        if (Math.hypot(x - first.point.x, z - first.point.z) <= GROUND_DOUBLE_CLICK_DISTANCE)
          p.onGroundDoubleClick?.({ x, z, yaw: walker.view.yaw });
      } else if (!target || pickedThing(target) !== pickedThing(first)) return;
      else if (target.kind === "door") p.onDoorDoubleClick?.(target.segmentId);
      else if (target.kind === "entry" && target.entryKind === "directory") p.onOpenFolderEntry?.(target.entryId);
      else if (target.kind === "entry") p.onOpenFileEntry?.(target.entryId);
      else if (target.kind === "box") p.onOpen?.(target.id);
      else if (target.kind === "poster") p.onLaunchPoster?.(target.posterId);
    };

    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    document.addEventListener("focusin", onFocusIn);
    // Before the press handler below, which may start look mode.
    canvas.addEventListener("pointerdown", onPressForDoubleClick, true);
    canvas.addEventListener("pointerdown", onPointerDown);
    canvas.addEventListener("dblclick", onDoubleClick);
    canvas.addEventListener("pointermove", onPointerMove);
    canvas.addEventListener("wheel", onWheel, { passive: false });
    canvas.addEventListener("contextmenu", onContextMenu);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
      document.removeEventListener("focusin", onFocusIn);
      canvas.removeEventListener("pointerdown", onPressForDoubleClick, true);
      canvas.removeEventListener("pointerdown", onPointerDown);
      canvas.removeEventListener("dblclick", onDoubleClick);
      canvas.removeEventListener("pointermove", onPointerMove);
      canvas.removeEventListener("wheel", onWheel);
      canvas.removeEventListener("contextmenu", onContextMenu);
    };
  }, [canvas, camera, scene, scheduler, walker, zoom]);

  // Leaving the room leaves look mode and clears the crosshair name.
  useEffect(
    () => () => {
      exitLookMode();
      latest.current.onCrosshairTargetChange?.(null);
    },
    [],
  );

  useFrame((_state, delta) => {
    const p = latest.current;
    const { held, view, lift, direction, lockedDoors, walkResult } = walker;
    const pose = p.pose;
    const dt = Math.min(Math.max(delta, 0), 0.05);
    const look = isLookModeActive(canvas);
    const overlayBlocks = coverBlocks(p);
    const canMove =
      !p.busy && !overlayBlocks && (look || p.videoActive || (p.overlayOpen && p.allowMovementWhenOverlayOpen));

    // 1. Turning by keys.
    const turn = Math.sign((held.has("PageUp") ? 1 : 0) - (held.has("PageDown") ? 1 : 0));
    if (canMove && turn !== 0) view.yaw += turn * p.keyboardLookSpeed * dt;
    // 2. The camera never rolls.
    camera.rotation.set(view.pitch, view.yaw, 0, "YXZ");
    // 3. The lift changes the view only.
    stepLift(lift, held.has("Space"), dt);

    // 5. Walking.
    const forward =
      (held.has("KeyW") || held.has("ArrowUp") ? 1 : 0) - (held.has("KeyS") || held.has("ArrowDown") ? 1 : 0);
    const right =
      (held.has("KeyD") || held.has("ArrowRight") ? 1 : 0) - (held.has("KeyA") || held.has("ArrowLeft") ? 1 : 0);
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
  });

  return null;
}
