// Open items as screens in the room: each stands at its transform with an invisible plane that takes
// presses and the wheel; the pages of their readers and players are laid into that plane every frame;
// a screen is moved by a move session, shown by its preview until it is placed.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import * as THREE from "three";

import { INTERFACE_EVENTS, playCue, translate } from "../../client";
import { isLookModeActive } from "../lookMode";
import type { PlacementWorld } from "../placement";
import { useRenderScheduler } from "../sceneSettings";
import {
  normaliseTurns,
  overlayLayout,
  overlayStacking,
  surfaceCellOf,
  surfaceFootprint,
  surfacePlacementReason,
  surfacePreviewCaption,
  surfaceRect,
  surfaceTransformFor,
  type SurfaceCell,
  type SurfaceTransform,
} from "../spatialSurfaces";
import { cameraCssTransform, focalPixels, objectCssMatrix, surfaceOverlayLayer } from "../surfaceOverlays";
import { dropBlockerDistance, pickAt, pointerNdc, rayAt } from "./picking";
import { WorldLabel } from "./WorldLabel";

export interface RoomSurface {
  id: string;
  title: string;
  transform: SurfaceTransform;
  /** The wheel target of the reader on this screen, if it has one. */
  wheelTargetId?: string | null;
}

export interface SurfaceCallbacks {
  onFocusWorkspaceItem?: (itemId: string) => void;
  onMoveWorkspaceItem?: (itemId: string, gridX: number, gridZ: number, turns: number) => void;
  onWorkspaceTransformDragging?: (itemId: string | null) => void;
}

const VALID_COLOR = "#34D399";
const BLOCKED_COLOR = "#EF4444";
const MOVE_THRESHOLD_PX = 2;
const BLOCKER_TOLERANCE = 0.02;
const BLOCKED_STANDOFF = 0.45;

/** Puts every registered page into its screen's plane, hides those behind other objects and stacks the
 *  nearest on top. */
function OverlayTracker({ surfaces }: { surfaces: readonly RoomSurface[] }) {
  const { camera, scene, gl } = useThree();
  const scheduler = useRenderScheduler();
  useEffect(() => surfaceOverlayLayer.subscribe(() => scheduler.requestRender()), [scheduler]);
  const byId = useMemo(() => new Map(surfaces.map((s) => [s.id, s])), [surfaces]);
  const matrix = useMemo(() => new THREE.Matrix4(), []);
  const raycaster = useMemo(() => new THREE.Raycaster(), []);
  const centre = useMemo(() => new THREE.Vector3(), []);
  useFrame(() => {
    const { root, camera: cameraElement, pages } = surfaceOverlayLayer;
    if (!root || !cameraElement) return;
    const rect = gl.domElement.getBoundingClientRect();
    const width = rect.width;
    const height = rect.height;
    Object.assign(root.style, {
      left: `${rect.left}px`,
      top: `${rect.top}px`,
      width: `${width}px`,
      height: `${height}px`,
    });
    camera.updateMatrixWorld();
    const focal = focalPixels(camera.projectionMatrix.elements, height);
    root.style.perspective = `${focal}px`;
    cameraElement.style.width = `${width}px`;
    cameraElement.style.height = `${height}px`;
    cameraElement.style.transform = cameraCssTransform(camera.matrixWorldInverse.elements, focal, width, height);
    const shown: { page: HTMLElement; distance: number }[] = [];
    for (const [id, page] of pages) {
      const surface = byId.get(id);
      if (!surface) {
        page.style.visibility = "hidden";
        continue;
      }
      const t = surface.transform;
      const layout = overlayLayout(t.width, t.height);
      matrix.compose(
        new THREE.Vector3(t.x, t.y, t.z),
        new THREE.Quaternion().setFromEuler(new THREE.Euler(0, t.rotationY, 0)),
        new THREE.Vector3(layout.scale, layout.scale, layout.scale),
      );
      page.style.width = `${layout.pixelWidth}px`;
      page.style.height = `${layout.pixelHeight}px`;
      page.style.transform = objectCssMatrix(matrix.elements, layout.pixelWidth, layout.pixelHeight);
      // Seen from behind, or with something standing in front of it, the page is hidden.
      centre.set(t.x, t.y, t.z);
      const toCamera = camera.position.clone().sub(centre);
      const facing = toCamera.dot(new THREE.Vector3(Math.sin(t.rotationY), 0, Math.cos(t.rotationY))) > 0;
      const distance = toCamera.length();
      raycaster.set(camera.position, centre.clone().sub(camera.position).normalize());
      raycaster.far = Math.max(0, distance - 0.05);
      const blocked = raycaster
        .intersectObject(scene, true)
        .some((hit) => hit.object.userData.kind !== "surface" && !hit.object.userData.surfacePreview);
      const visible = facing && !blocked;
      page.style.visibility = visible ? "visible" : "hidden";
      if (visible) shown.push({ page, distance });
    }
    shown.sort((a, b) => a.distance - b.distance);
    const order = overlayStacking(shown.length);
    shown.forEach(({ page }, i) => (page.style.zIndex = String(order[i])));
  });
  return null;
}

function SurfaceHitPlane({ surface }: { surface: RoomSurface }) {
  const t = surface.transform;
  const userData = useMemo(
    () => ({ kind: "surface", surfaceItemId: surface.id, wheelTargetId: surface.wheelTargetId ?? null }),
    [surface.id, surface.wheelTargetId],
  );
  return (
    <group position={[t.x, t.y, t.z]} rotation={[0, t.rotationY, 0]}>
      <mesh userData={userData}>
        <planeGeometry args={[t.width, t.height]} />
        <meshBasicMaterial visible={false} side={THREE.DoubleSide} />
      </mesh>
    </group>
  );
}

interface MoveSession {
  itemId: string;
  turns: number;
  mode: "crosshair" | "cursor";
  restoreFocus: Element | null;
  active: boolean;
  /** Pointer travel before a crosshair session becomes active. */
  travel: number;
  /** The last client point of a cursor session. */
  clientX: number;
  clientY: number;
}

interface Preview {
  cell: SurfaceCell;
  valid: boolean;
  width: number;
  height: number;
}

function SurfacePreview({ preview, gridWidth, gridDepth }: { preview: Preview; gridWidth: number; gridDepth: number }) {
  const t = surfaceTransformFor(preview.cell, gridWidth, gridDepth, preview.width, preview.height);
  const color = preview.valid ? VALID_COLOR : BLOCKED_COLOR;
  const size = surfaceFootprint(preview.width, preview.cell.turns);
  const caption = surfacePreviewCaption(preview.valid, preview.width, preview.cell.turns, translate);
  const flag = { surfacePreview: true };
  return (
    <group>
      <group position={[t.x, t.y, t.z]} rotation={[0, t.rotationY, 0]}>
        <mesh userData={flag} raycast={() => null}>
          <planeGeometry args={[t.width, t.height]} />
          <meshBasicMaterial color={color} transparent opacity={0.38} side={THREE.DoubleSide} depthWrite={false} />
        </mesh>
        <mesh userData={flag} raycast={() => null}>
          <planeGeometry args={[t.width + 0.05, t.height + 0.05]} />
          <meshBasicMaterial color={color} wireframe />
        </mesh>
      </group>
      <mesh position={[t.x, 0.02, t.z]} rotation={[-Math.PI / 2, 0, 0]} userData={flag} raycast={() => null}>
        <planeGeometry args={[size.x, size.z]} />
        <meshBasicMaterial color={color} transparent opacity={0.32} depthWrite={false} />
      </mesh>
      <WorldLabel position={[t.x, t.height + 0.35, t.z]} title={caption} eyebrow={null} emphasised={false} />
    </group>
  );
}

interface SurfacesProps {
  surfaces: readonly RoomSurface[];
  world: PlacementWorld;
  busy: boolean;
  callbacks: SurfaceCallbacks;
}

/** The move session of one screen at a time and its preview. */
function SurfaceMoves({ surfaces, world, busy, callbacks }: SurfacesProps) {
  const { camera, scene, gl } = useThree();
  const canvas = gl.domElement;
  const scheduler = useRenderScheduler();
  const [preview, setPreview] = useState<Preview | null>(null);
  const session = useRef<MoveSession | null>(null);
  const latest = useRef({ surfaces, world, busy, callbacks });
  latest.current = { surfaces, world, busy, callbacks };

  useEffect(() => {
    const surfaceOf = (id: string) => latest.current.surfaces.find((s) => s.id === id) ?? null;
    const aim = (): { x: number; y: number } => {
      const s = session.current;
      return s && s.mode === "cursor" ? pointerNdc(canvas, s) : { x: 0, y: 0 };
    };
    /** The place under the ray: the floor point (4 m ahead when the ray misses it), or just before a
     *  wall or cabinet post that stands nearer. */
    const placeUnderRay = (): Preview | null => {
      const s = session.current;
      const surface = s && surfaceOf(s.itemId);
      if (!s || !surface) return null;
      const { x, y } = aim();
      const ray = rayAt(camera, x, y);
      const { width, height } = surface.transform;
      const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z) || 1;
      let point: { x: number; z: number };
      let distance = Infinity;
      if (ray.direction.y < -1e-9) {
        const t = -ray.origin.y / ray.direction.y;
        point = { x: ray.origin.x + t * ray.direction.x, z: ray.origin.z + t * ray.direction.z };
        distance = t * len;
      } else {
        const flat = Math.hypot(ray.direction.x, ray.direction.z) || 1;
        point = { x: ray.origin.x + (4 * ray.direction.x) / flat, z: ray.origin.z + (4 * ray.direction.z) / flat };
      }
      const blocker = dropBlockerDistance(scene, camera, x, y);
      let blocked = false;
      if (Number.isFinite(blocker) && blocker + BLOCKER_TOLERANCE < distance) {
        const reach = Math.max(0, blocker - BLOCKED_STANDOFF) / len;
        point = { x: ray.origin.x + reach * ray.direction.x, z: ray.origin.z + reach * ray.direction.z };
        blocked = true;
      }
      const { world: w } = latest.current;
      const size = surfaceFootprint(width, s.turns);
      const cell = {
        gridX: Math.round(point.x + w.gridWidth / 2 - size.x / 2),
        gridZ: Math.round(point.z + w.gridDepth / 2 - size.z / 2),
        turns: s.turns,
      };
      const others = latest.current.surfaces
        .filter((other) => other.id !== s.itemId)
        .map((other) => surfaceCellOf(other.transform, w.gridWidth, w.gridDepth))
        .filter((c): c is SurfaceCell => c !== null)
        .map((c) => surfaceRect(c, width));
      const valid = !blocked && surfacePlacementReason(cell, width, { ...w, surfaces: others }) === "none";
      return { cell, valid, width, height };
    };
    const refresh = () => {
      const s = session.current;
      setPreview(s?.active ? placeUnderRay() : null);
      scheduler.requestRender();
    };
    const activate = () => {
      const s = session.current;
      if (!s || s.active) return;
      s.active = true;
      latest.current.callbacks.onWorkspaceTransformDragging?.(s.itemId);
      refresh();
    };
    const end = () => {
      const s = session.current;
      if (!s) return;
      session.current = null;
      if (s.active) latest.current.callbacks.onWorkspaceTransformDragging?.(null);
      setPreview(null);
      scheduler.requestRender();
      const focus = s.restoreFocus;
      requestAnimationFrame(() => {
        if (focus instanceof HTMLElement && focus.isConnected) focus.focus({ preventScroll: true });
      });
    };
    const place = () => {
      const s = session.current;
      const surface = s && surfaceOf(s.itemId);
      const target = placeUnderRay();
      if (s && surface && target) {
        const now = surfaceCellOf(surface.transform, latest.current.world.gridWidth, latest.current.world.gridDepth);
        const changed =
          !now || now.gridX !== target.cell.gridX || now.gridZ !== target.cell.gridZ || now.turns !== target.cell.turns;
        if (!target.valid) playCue("collision");
        else if (changed)
          latest.current.callbacks.onMoveWorkspaceItem?.(
            s.itemId,
            target.cell.gridX,
            target.cell.gridZ,
            target.cell.turns,
          );
      }
      end();
    };

    const onMoveRequest = (event: Event) => {
      const detail = (event as CustomEvent).detail as {
        workspaceItemId?: unknown;
        clientX?: unknown;
        clientY?: unknown;
        restoreFocus?: unknown;
      } | null;
      if (!detail || typeof detail.workspaceItemId !== "string" || latest.current.busy) return;
      const surface = surfaceOf(detail.workspaceItemId);
      if (!surface) return;
      end();
      const cell = surfaceCellOf(surface.transform, latest.current.world.gridWidth, latest.current.world.gridDepth);
      session.current = {
        itemId: surface.id,
        turns: cell?.turns ?? normaliseTurns(surface.transform.rotationY / (Math.PI / 2)),
        mode: "cursor",
        restoreFocus: detail.restoreFocus instanceof Element ? detail.restoreFocus : null,
        active: false,
        travel: 0,
        clientX: typeof detail.clientX === "number" ? detail.clientX : 0,
        clientY: typeof detail.clientY === "number" ? detail.clientY : 0,
      };
      activate();
    };
    const onMoveCancel = (event: Event) => {
      const detail = (event as CustomEvent).detail as { workspaceItemId?: unknown } | null;
      if (session.current && detail?.workspaceItemId === session.current.itemId) end();
    };
    const onPointerDown = (event: PointerEvent) => {
      const s = session.current;
      if (s?.active) {
        if (event.button !== 0) return;
        if (event.target instanceof Element && event.target.closest("[data-surface-move-handle]")) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        place();
        return;
      }
      if (event.button !== 0 || event.target !== canvas || !isLookModeActive(canvas) || latest.current.busy) return;
      const aimed = pickAt(scene, camera, 0, 0);
      if (aimed?.kind !== "surface") return;
      const surface = surfaceOf(aimed.itemId);
      if (!surface) return;
      const cell = surfaceCellOf(surface.transform, latest.current.world.gridWidth, latest.current.world.gridDepth);
      session.current = {
        itemId: aimed.itemId,
        turns: cell?.turns ?? 0,
        mode: "crosshair",
        restoreFocus: document.activeElement,
        active: false,
        travel: 0,
        clientX: event.clientX,
        clientY: event.clientY,
      };
    };
    const onPointerMove = (event: PointerEvent) => {
      const s = session.current;
      if (!s) return;
      if (s.mode === "cursor") {
        s.clientX = event.clientX;
        s.clientY = event.clientY;
      } else if (!s.active) {
        s.travel += Math.hypot(event.movementX || 0, event.movementY || 0);
        if (s.travel >= MOVE_THRESHOLD_PX) activate();
        return;
      }
      refresh();
    };
    const onPointerUp = (event: PointerEvent) => {
      const s = session.current;
      if (!s || s.mode !== "crosshair" || event.button !== 0) return;
      if (s.active) place();
      else {
        const id = s.itemId;
        end();
        latest.current.callbacks.onFocusWorkspaceItem?.(id);
      }
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const s = session.current;
      if (!s?.active) return;
      if (event.code === "KeyR") {
        s.turns = normaliseTurns(s.turns - 1);
        refresh();
      } else if (event.code === "Escape") end();
      else if (event.code !== "KeyT") return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onWheel = (event: WheelEvent) => {
      const s = session.current;
      if (!s?.active) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.deltaY !== 0) {
        s.turns = normaliseTurns(s.turns + Math.sign(event.deltaY));
        refresh();
      }
    };
    window.addEventListener(INTERFACE_EVENTS.spatialSurfaceMoveRequest, onMoveRequest);
    window.addEventListener(INTERFACE_EVENTS.spatialSurfaceMoveCancel, onMoveCancel);
    window.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("pointermove", onPointerMove, true);
    window.addEventListener("pointerup", onPointerUp, true);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("wheel", onWheel, { capture: true, passive: false });
    return () => {
      window.removeEventListener(INTERFACE_EVENTS.spatialSurfaceMoveRequest, onMoveRequest);
      window.removeEventListener(INTERFACE_EVENTS.spatialSurfaceMoveCancel, onMoveCancel);
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("pointermove", onPointerMove, true);
      window.removeEventListener("pointerup", onPointerUp, true);
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("wheel", onWheel, true);
      end();
    };
  }, [camera, scene, canvas, scheduler]);

  // A session whose screen left the room ends.
  useEffect(() => {
    const s = session.current;
    if (s && !surfaces.some((surface) => surface.id === s.itemId)) {
      session.current = null;
      if (s.active) latest.current.callbacks.onWorkspaceTransformDragging?.(null);
      setPreview(null);
    }
  }, [surfaces]);

  return preview ? <SurfacePreview preview={preview} gridWidth={world.gridWidth} gridDepth={world.gridDepth} /> : null;
}

export function SpatialSurfaces({ surfaces, world, busy, callbacks }: SurfacesProps) {
  return (
    <>
      {surfaces.map((surface) => (
        <SurfaceHitPlane key={surface.id} surface={surface} />
      ))}
      <OverlayTracker surfaces={surfaces} />
      <SurfaceMoves surfaces={surfaces} world={world} busy={busy} callbacks={callbacks} />
    </>
  );
}
