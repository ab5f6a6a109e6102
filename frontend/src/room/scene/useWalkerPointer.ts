// The walker's pointer: a press starts look mode or selects what the crosshair is on, a right click opens
// the menu for what is aimed at, the pointer looks around, the wheel zooms (or steers the reader on the
// screen aimed at), and a double-click opens or walks to what both presses aim at.

import { useEffect, type RefObject } from "react";
import type * as THREE from "three";
import { INTERFACE_EVENTS } from "../../client";
import { enterLookMode, exitLookMode, isLookHeld, isLookModeActive, lookMovement } from "../lookMode";
import type { RenderActivityScheduler } from "../renderScheduler";
import { applyLook } from "../walker";
import { DOUBLE_CLICK_MS, coverBlocks, doubleClickAction } from "../walkerInput";
import type { FieldOfViewZoom } from "../zoom";
import { pickAt, pointerNdc, wheelTargetAt, type PickTarget } from "./picking";
import type { WalkerState } from "./useWalkerSetup";
import { openContextAt } from "./walkerActions";
import type { WalkerControllerProps } from "./walkerProps";

const SCREEN_CONTROLS = "button, a[href], input, select, textarea, [role='button'], [role='tab']";

/** The control of a screen laid over the room at the canvas's centre (where the crosshair is), or null. */
function screenControlAtCentre(canvas: HTMLCanvasElement): HTMLElement | null {
  const rect = canvas.getBoundingClientRect();
  const x = rect.left + rect.width / 2;
  const y = rect.top + rect.height / 2;
  for (const element of document.elementsFromPoint(x, y)) {
    if (element === canvas) return null;
    const control = element.closest<HTMLElement>(SCREEN_CONTROLS);
    // The move handle starts a move at the pointer's place, which a click in the look has not.
    if (control && control.closest(".vt-surface-page") && !control.hasAttribute("data-surface-move-handle"))
      return control;
  }
  return null;
}

export function useWalkerPointer(
  latest: RefObject<WalkerControllerProps>,
  walker: WalkerState,
  zoom: FieldOfViewZoom,
  three: { canvas: HTMLCanvasElement; camera: THREE.Camera; scene: THREE.Scene; scheduler: RenderActivityScheduler },
) {
  const { canvas, camera, scene, scheduler } = three;
  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      scheduler.pulse("input");
      const p = latest.current;
      const look = isLookModeActive(canvas);
      if (coverBlocks(p) || p.busy) {
        if (event.button === 0 && p.overlayOpen && p.allowMovementWhenOverlayOpen && !p.busy) enterLookMode(canvas);
        return;
      }
      // In the look, a press on a screen's control under the crosshair is that control's: the look ends
      // and the control takes the click (a reader's Edit, ×, Preview…).
      if (look && event.button === 0 && !p.carrying) {
        const control = screenControlAtCentre(canvas);
        if (control) {
          exitLookMode();
          control.focus({ preventScroll: true });
          control.click();
          return;
        }
      }
      const { x, y } = pointerNdc(canvas, event);
      if (event.button === 2) {
        // The menu needs the cursor: look mode ends, and the menu is for what lies under the crosshair
        // while the look holds the pointer, else under the pointer (also while a look asked for is not
        // yet given the pointer: the cursor still shows where the user points).
        const held = look && isLookHeld(canvas);
        if (look) exitLookMode();
        openContextAt(latest.current, scene, camera, held ? 0 : x, held ? 0 : y);
        return;
      }
      if (event.button !== 0 || p.carrying) {
        if (event.button === 0 && !look) enterLookMode(canvas);
        return;
      }
      if (look) {
        // A press in look mode selects what the crosshair is on.
        const aimed = pickAt(scene, camera, 0, 0);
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
          // An entry keeps the box selected and takes the box's keys; the press may open it (twice) or
          // start its drag.
          if (event.shiftKey) p.onToggleManagedEntrySelection?.(aimed.entryId);
          else p.onFocusFolderEntry?.(aimed.entryId, aimed.entryKind);
        } else {
          p.onSelect?.(null);
        }
        return;
      }
      // A click with the pointer free on an entry of the opened box gives it the box's keys too.
      const clicked = pickAt(scene, camera, x, y);
      if (clicked?.kind === "entry" && !event.shiftKey) p.onFocusFolderEntry?.(clicked.entryId, clicked.entryKind);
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
      if (coverBlocks(latest.current)) return;
      applyLook(walker.view, movement.x, movement.y);
    };
    const onWheel = (event: WheelEvent) => {
      scheduler.pulse("input");
      const p = latest.current;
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
      const p = latest.current;
      if (coverBlocks(p) || p.busy || p.carrying) return;
      const action = doubleClickAction(first, pickAt(scene, camera, doubleClick.x, doubleClick.y));
      if (action?.kind === "ground") p.onGroundDoubleClick?.({ x: action.x, z: action.z, yaw: walker.view.yaw });
      else if (action?.kind === "door") p.onDoorDoubleClick?.(action.segmentId);
      else if (action?.kind === "folderEntry") p.onOpenFolderEntry?.(action.entryId);
      else if (action?.kind === "fileEntry") p.onOpenFileEntry?.(action.entryId);
      else if (action?.kind === "box") p.onOpen?.(action.boxId);
      else if (action?.kind === "poster") p.onLaunchPoster?.(action.posterId);
    };

    // The double-click's press listens before the press handler, which may start look mode.
    canvas.addEventListener("pointerdown", onPressForDoubleClick, true);
    canvas.addEventListener("pointerdown", onPointerDown);
    canvas.addEventListener("dblclick", onDoubleClick);
    canvas.addEventListener("pointermove", onPointerMove);
    canvas.addEventListener("wheel", onWheel, { passive: false });
    canvas.addEventListener("contextmenu", onContextMenu);
    return () => {
      canvas.removeEventListener("pointerdown", onPressForDoubleClick, true);
      canvas.removeEventListener("pointerdown", onPointerDown);
      canvas.removeEventListener("dblclick", onDoubleClick);
      canvas.removeEventListener("pointermove", onPointerMove);
      canvas.removeEventListener("wheel", onWheel);
      canvas.removeEventListener("contextmenu", onContextMenu);
    };
  }, [canvas, camera, scene, scheduler, walker, zoom, latest]);
}
