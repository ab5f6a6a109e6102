// The floor plan editor's pointer gestures: drawing walls and floor lines, dragging doors, windows, lights
// and markers, panning, and the clicks that place a light or the arrival point or move the player.

import { useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from "react";

import type { FloorLineDto, PlanLightDto } from "../client/records";
import type { WalkableTest } from "../room/arrival";
import { planPointAt, snapPoint, type GridPoint } from "../room/planEditing";
import type { PlanSegmentDto, PlayerPose } from "../store/records";
import type { EditorTool } from "./editorTools";
import {
  CLICK_SUPPRESS_MS,
  eraseFloorLine,
  eraseLight,
  finishedGesture,
  movedGesture,
  NOT_FREE,
  PAN_THRESHOLD,
  placedAt,
  segmentPress,
  startDrag,
  toMetres,
  type Gesture,
  type PlanFrame,
  type PlanOutcome,
} from "./planGestures";

export interface PlanGestureOptions {
  viewport: React.RefObject<HTMLDivElement | null>;
  frame: PlanFrame;
  tool: EditorTool;
  busy: boolean;
  paint: { side: "negative" | "positive"; color: string };
  lineColor: string;
  world: { id: string; entryX: number; entryZ: number; entryYaw: number; playerYaw: number };
  lights: readonly PlanLightDto[];
  lightsFull: boolean;
  /** Where the incoming marker lies and its revision, when this world receives incoming items. */
  incoming: { gridX: number; gridZ: number; revision: number } | null;
  free: WalkableTest;
  /** Where the player may be moved to by a double click (cabinets do not count). */
  teleportFree(): WalkableTest;
  perform(outcome: PlanOutcome | null): void;
  onPortalDoor(door: { id: string; destination: string }): void;
  onStatus(text: string): void;
  onTeleport(pose: PlayerPose): void;
}

export function usePlanGestures(o: PlanGestureOptions) {
  const { viewport, frame, tool, busy, world } = o;
  const [gesture, setGesture] = useState<Gesture | null>(null);
  const gestureRef = useRef<Gesture | null>(null);
  const suppressClickUntil = useRef(0);
  const setG = (next: Gesture | null) => {
    gestureRef.current = next;
    setGesture(next);
  };

  // Pointer to plan: the offset within the drawn plan, scaled to the grid.
  const planPoint = (event: { clientX: number; clientY: number }): GridPoint => {
    const svg = viewport.current?.querySelector("svg.vt-plan");
    if (!svg) return { x: 0, z: 0 };
    const r = svg.getBoundingClientRect();
    return planPointAt(event.clientX - r.left, event.clientY - r.top, r.width, r.height, frame.w, frame.d);
  };
  const capture = (event: ReactPointerEvent) => {
    try {
      viewport.current?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is gone already ends the gesture on its own.
    }
  };

  const onSegmentPress = (segment: PlanSegmentDto, event: ReactPointerEvent) => {
    if (busy) return;
    const press = segmentPress(tool, segment, planPoint(event), frame, o.paint, event.pointerId);
    if (press && "drag" in press) {
      capture(event);
      setG(press.drag);
    } else if (press && "portal" in press) o.onPortalDoor(press.portal);
    else o.perform(press);
  };

  const onLightPress = (light: PlanLightDto, event: ReactPointerEvent) => {
    if (busy) return;
    if (tool === "erase") return o.perform(eraseLight(light));
    if (tool !== "pan") return;
    capture(event);
    const at = { x: light.gridX, z: light.gridZ };
    setG(startDrag("light", light.id, at, at, light.revision, event.pointerId));
  };

  const onFloorLinePress = (line: FloorLineDto) => {
    if (busy || tool !== "erase") return;
    o.perform(eraseFloorLine(line));
  };

  const onArrivalPress = (event: ReactPointerEvent) => {
    if (busy || tool !== "pan") return;
    const at = { x: world.entryX + frame.w / 2, z: world.entryZ + frame.d / 2 };
    const p = planPoint(event);
    capture(event);
    setG(startDrag("arrival", "arrival", at, p, 0, event.pointerId));
  };

  const onIncomingPress = (event: ReactPointerEvent) => {
    const incoming = o.incoming;
    if (busy || tool !== "pan" || !incoming) return;
    const p = planPoint(event);
    capture(event);
    setG(
      startDrag(
        "incoming",
        "incoming",
        { x: incoming.gridX, z: incoming.gridZ },
        p,
        incoming.revision,
        event.pointerId,
      ),
    );
  };

  const onPointerDown = (event: ReactPointerEvent) => {
    if (event.button !== 0 || gestureRef.current) return;
    if (tool === "wall" || tool === "floorLine") {
      if (busy) return;
      const p = snapPoint(planPoint(event), frame.w, frame.d);
      capture(event);
      setG({ kind: "draw", tool, start: p, current: p, pointer: event.pointerId });
    } else if (tool === "pan") {
      const el = viewport.current!;
      setG({
        kind: "pan",
        pointer: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        left: el.scrollLeft,
        top: el.scrollTop,
        moved: false,
      });
    }
  };

  const onPointerMove = (event: ReactPointerEvent) => {
    const g = gestureRef.current;
    if (!g || g.pointer !== event.pointerId) return;
    if (g.kind !== "pan") {
      const next = movedGesture(g, planPoint(event), frame);
      if (next !== g) setG(next);
      return;
    }
    const dx = event.clientX - g.x;
    const dy = event.clientY - g.y;
    if (!g.moved && Math.hypot(dx, dy) < PAN_THRESHOLD) return;
    if (!g.moved) {
      capture(event);
      setG({ ...g, moved: true });
    }
    const el = viewport.current!;
    el.scrollLeft = Math.max(0, g.left - dx);
    el.scrollTop = Math.max(0, g.top - dy);
  };

  const onPointerUp = (event: ReactPointerEvent) => {
    const g = gestureRef.current;
    if (!g || g.pointer !== event.pointerId) return;
    setG(null);
    if (g.kind === "pan") {
      if (g.moved) suppressClickUntil.current = performance.now() + CLICK_SUPPRESS_MS;
      return;
    }
    if (busy) return;
    o.perform(finishedGesture(g, frame, { ...world, lineColor: o.lineColor, free: o.free }));
  };

  const onPointerCancel = () => setG(null);

  const onClick = (event: ReactMouseEvent) => {
    if (busy || performance.now() < suppressClickUntil.current) return;
    if (tool !== "light" && tool !== "arrival") return;
    const p = snapPoint(planPoint(event), frame.w, frame.d);
    o.perform(
      placedAt(tool, p, frame, {
        lights: o.lights,
        lightsFull: o.lightsFull,
        playerYaw: world.playerYaw,
        free: o.free,
      }),
    );
  };

  const onDoubleClick = (event: ReactMouseEvent) => {
    const target = event.target as Element;
    if (target.closest(".vt-plan-segment, .vt-plan-light, .vt-plan-floorline, .vt-plan-box, .vt-plan-arrival-hit"))
      return;
    // Outside the world's floor (the map's margin beside the plan) is no place to go: the point would
    // only be moved onto the floor's edge.
    const drawn = viewport.current?.querySelector("svg.vt-plan")?.getBoundingClientRect();
    const onFloor =
      drawn !== undefined &&
      event.clientX >= drawn.left &&
      event.clientX <= drawn.right &&
      event.clientY >= drawn.top &&
      event.clientY <= drawn.bottom;
    if (!onFloor) return o.onStatus(NOT_FREE);
    const m = toMetres(planPoint(event), frame);
    if (!o.teleportFree()(m.x, m.z)) return o.onStatus(NOT_FREE);
    o.onStatus("You will be moved to the selected position.");
    o.onTeleport({ x: m.x, z: m.z, yaw: world.playerYaw });
  };

  /** Escape during a drawing ends the drawing; true when there was one. */
  const cancelDrawing = () => {
    if (gestureRef.current?.kind !== "draw") return false;
    setG(null);
    return true;
  };

  return {
    gesture,
    cancelDrawing,
    viewportHandlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel, onClick, onDoubleClick },
    pressHandlers: { onSegmentPress, onLightPress, onFloorLinePress, onArrivalPress, onIncomingPress },
  };
}
