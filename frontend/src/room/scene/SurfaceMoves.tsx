// Moving a screen through the room: a move session starts from a request of its window (following the
// cursor) or from a press in look mode on the screen that moves 2 pixels (following the crosshair); R and
// the wheel turn it, a click places it where it may stand, Escape ends it. One screen moves at a time.

import { useThree } from "@react-three/fiber";
import { useEffect, useRef, useState } from "react";
import { INTERFACE_EVENTS, playCue } from "../../client";
import { isKeyOf } from "../../common/keyTable";
import { isLookModeActive } from "../lookMode";
import { useRenderScheduler } from "../sceneSettings";
import { normaliseTurns, surfaceCellOf } from "../spatialSurfaces";
import { surfaceMoveTarget, type SurfaceMoveTarget } from "../surfaceMove";
import { takeCarryKeys } from "./carryKeys";
import { dropBlockerDistance, pickAt, pointerNdc, rayAt } from "./picking";
import { SurfacePreview } from "./SurfacePreview";
import type { SurfacesProps } from "./surfaceTypes";

const MOVE_THRESHOLD_PX = 2;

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

/** The move session of one screen at a time and its preview. */
export function SurfaceMoves({ surfaces, world, busy, callbacks }: SurfacesProps) {
  const { camera, scene, gl } = useThree();
  const canvas = gl.domElement;
  const scheduler = useRenderScheduler();
  const [preview, setPreview] = useState<SurfaceMoveTarget | null>(null);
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
    const placeUnderRay = (): SurfaceMoveTarget | null => {
      const s = session.current;
      const surface = s && surfaceOf(s.itemId);
      if (!s || !surface) return null;
      const { x, y } = aim();
      const ray = rayAt(camera, x, y);
      const { surfaces, world } = latest.current;
      return surfaceMoveTarget(ray, dropBlockerDistance(scene, camera, x, y), surface, s.turns, surfaces, world);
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
    // R turns, Escape ends the move; they and T (the entry teleport waits until the screen is placed)
    // go no further.
    const onKeyDown = (event: KeyboardEvent) => {
      const s = session.current;
      if (!s?.active) return false;
      if (isKeyOf("carry", "turn", event.code)) {
        s.turns = normaliseTurns(s.turns - 1);
        refresh();
      } else if (isKeyOf("carry", "cancel", event.code)) end();
      else if (!isKeyOf("view", "teleportToEntry", event.code)) return false;
      event.preventDefault();
      return true;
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
    const stopKeys = takeCarryKeys(onKeyDown);
    window.addEventListener("wheel", onWheel, { capture: true, passive: false });
    return () => {
      window.removeEventListener(INTERFACE_EVENTS.spatialSurfaceMoveRequest, onMoveRequest);
      window.removeEventListener(INTERFACE_EVENTS.spatialSurfaceMoveCancel, onMoveCancel);
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("pointermove", onPointerMove, true);
      window.removeEventListener("pointerup", onPointerUp, true);
      stopKeys();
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
