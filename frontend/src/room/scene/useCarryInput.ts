// The input of a carry: a press in look mode on something draggable becomes a drag after 2 pixels of
// movement; a click (or the release of a drag) drops the moving object, R and the wheel turn it, Escape
// puts it down where it was.

import { useEffect, type RefObject } from "react";
import type * as THREE from "three";
import { playCue } from "../../client";
import { isKeyOf } from "../../common/keyTable";
import { carryDrop, carryPressOn, type CarryDrop, type CarryPress } from "../carrying";
import { normaliseQuarterTurns } from "../geometry";
import { isLookModeActive } from "../lookMode";
import { supportsOthers } from "../placement";
import type { RenderActivityScheduler } from "../renderScheduler";
import type { CarryingProps } from "./carryProps";
import type { CarrySession, CarryShown } from "./carrySession";
import { takeCarryKeys } from "./carryKeys";
import { pickAt, pointerNdc } from "./picking";

/** Less movement than this between press and release is a click, not a drag. */
const DRAG_THRESHOLD_PX = 2;

/** Sends what a drop decided to the room. */
function sendDrop(drop: CarryDrop, p: CarryingProps): void {
  switch (drop.kind) {
    case "collision":
      return playCue("collision");
    case "moveWallPoster":
      return p.onMoveWallPoster?.(drop.posterId, drop.segmentId, drop.side, drop.span);
    case "restoreSourcePoster":
      return p.onRestoreSourcePoster?.(drop.posterId, drop.gridX, drop.gridY, drop.gridZ, drop.revision);
    case "moveManagedEntry":
      return p.onMoveManagedEntry?.(drop.entryId, drop.entryKind, drop.targetFolderId);
    case "moveIntoManagedBox":
      return p.onMoveIntoManagedBox?.(drop.boxId, drop.targetBoxId);
    case "mountBoxOnWall":
      return p.onMountBoxOnWall?.(drop.boxId, drop.segmentId, drop.side, drop.turns, drop.revision);
    case "moveBox":
      return p.onMove?.(drop.boxId, drop.gridX, drop.gridY, drop.gridZ, drop.turns, drop.revision);
    case "moveLight":
      return p.onMoveLight?.(drop.lightId, drop.gridX, drop.gridZ, drop.revision);
    case "moveCabinet":
      return p.onMoveCabinet?.(drop.cabinetId, drop.gridX, drop.gridZ, drop.turns, drop.revision);
    case "none":
      return;
  }
}

export function useCarryInput(
  latest: RefObject<CarryingProps>,
  session: CarrySession,
  shown: CarryShown,
  three: { canvas: HTMLCanvasElement; camera: THREE.Camera; scene: THREE.Scene; scheduler: RenderActivityScheduler },
) {
  const { canvas, camera, scene, scheduler } = three;
  useEffect(() => {
    const dragging = () =>
      Boolean(
        latest.current.dragBoxId ||
        latest.current.dragCabinetId ||
        session.dragLightId ||
        session.entryDrag ||
        session.dragPosterId,
      );
    const carrying = () => Boolean(latest.current.carryBoxId || latest.current.carryCabinetId || dragging());
    // The press that may become a drag, and how far the pointer has moved since.
    let press: CarryPress | null = null;
    let moved = 0;
    const finish = () => {
      press = null;
      if (session.entryDrag) {
        session.entryDrag = null;
        latest.current.onEntryDragChange(null);
      }
      if (latest.current.dragBoxId) latest.current.onDragChange(null);
      if (latest.current.dragCabinetId) latest.current.onCabinetDragChange(null);
      if (session.dragLightId) {
        session.dragLightId = null;
        shown.setDragLightId(null);
      }
      if (session.dragPosterId) {
        session.dragPosterId = null;
        shown.setDragPosterId(null);
      }
      if (latest.current.carryBoxId || latest.current.carryCabinetId) latest.current.onCarryComplete?.();
    };
    const drop = () => {
      const p = latest.current;
      if (p.readOnly) return finish();
      sendDrop(
        carryDrop({
          boxId: p.carryBoxId ?? p.dragBoxId,
          cabinetId: p.carryCabinetId ?? p.dragCabinetId,
          lightId: session.dragLightId,
          posterId: session.dragPosterId,
          entry: session.entryDrag,
          boxes: p.world.boxes,
          containers: p.world.containers,
          lights: p.lights,
          posters: p.posters,
          turns: session.turns,
          boxPreview: session.preview.box,
          containerPreview: session.preview.container,
          lightPreview: session.preview.light,
          mount: session.mount,
          posterTarget: session.posterTarget,
          moveTargetId: session.moveTargetId,
        }),
        p,
      );
      finish();
    };
    const onPointerDown = (event: PointerEvent) => {
      session.pointer = pointerNdc(canvas, event);
      if (event.button !== 0) return;
      if (carrying()) return drop();
      const p = latest.current;
      if (p.readOnly || !isLookModeActive(canvas)) return;
      moved = 0;
      press = carryPressOn(pickAt(scene, camera, 0, 0), {
        boxes: p.world.boxes,
        posters: p.posters,
        managedFolderOpen: Boolean(p.unpacked?.managed),
        shiftKey: event.shiftKey,
        supportsOthers: (box) => supportsOthers(box, p.world.boxes, p.world.containers),
      });
    };
    const onPointerUp = (event: PointerEvent) => {
      if (event.button !== 0) return;
      if (dragging()) drop();
      press = null;
    };
    const startDrag = (started: CarryPress) => {
      if (started.kind === "box") latest.current.onDragChange(started.id);
      else if (started.kind === "container") latest.current.onCabinetDragChange(started.id);
      else if (started.kind === "light") {
        session.dragLightId = started.id;
        shown.setDragLightId(started.id);
      } else if (started.kind === "poster") {
        session.dragPosterId = started.id;
        shown.setDragPosterId(started.id);
      } else if (started.kind === "entry") {
        session.entryDrag = { entryId: started.id, entryKind: started.entryKind, targetId: null };
        latest.current.onEntryDragChange(session.entryDrag);
      }
      press = null;
    };
    const onPointerMove = (event: PointerEvent) => {
      if (press && !carrying()) {
        moved += Math.abs(event.movementX) + Math.abs(event.movementY);
        if (moved >= DRAG_THRESHOLD_PX) startDrag(press);
      }
      if (isLookModeActive(canvas)) return;
      session.pointer = pointerNdc(canvas, event);
    };
    const turn = (delta: number) => {
      session.turns = normaliseQuarterTurns(session.turns + delta);
      scheduler.requestRender();
    };
    // R turns, Escape puts down; the key goes on to the room.
    const onKeyDown = (event: KeyboardEvent) => {
      if (!carrying() || event.repeat) return false;
      // A poster's box comes back as it stood; there is nothing to turn.
      if (
        isKeyOf("carry", "turn", event.code) &&
        !event.ctrlKey &&
        !event.metaKey &&
        !event.altKey &&
        !session.dragPosterId
      ) {
        event.preventDefault();
        turn(1);
      } else if (isKeyOf("carry", "cancel", event.code)) {
        finish();
      }
      return false;
    };
    const onWheel = (event: WheelEvent) => {
      if (!carrying() || event.deltaY === 0 || session.dragPosterId) return;
      event.stopImmediatePropagation();
      event.preventDefault();
      turn(Math.sign(event.deltaY));
    };
    canvas.addEventListener("pointerdown", onPointerDown);
    canvas.addEventListener("pointermove", onPointerMove);
    canvas.addEventListener("pointerup", onPointerUp);
    canvas.addEventListener("wheel", onWheel, { capture: true, passive: false });
    const stopKeys = takeCarryKeys(onKeyDown);
    return () => {
      canvas.removeEventListener("pointerdown", onPointerDown);
      canvas.removeEventListener("pointermove", onPointerMove);
      canvas.removeEventListener("pointerup", onPointerUp);
      canvas.removeEventListener("wheel", onWheel, { capture: true });
      stopKeys();
    };
  }, [canvas, scheduler, scene, camera, latest, session, shown]);
}
