// The floor plan editor: the top view of the shown world in which walls, doors, windows, floor lines,
// lights and the arrival point are drawn. Every change is one store action (one core command), saved at
// once; the room keeps running behind the panel.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { useStore } from "zustand";

import { confirmAction } from "../client";
import { HexColorInput } from "../client/HexColorInput";
import type { FloorLineDto, PlanLightDto } from "../client/records";
import { useTexts } from "../common/texts";
import { walkableIn } from "../store/roomBinding";
import { boxFootprint, containerFootprint, isEditableTarget } from "../room/geometry";
import {
  anchoredScroll,
  clampFreePoint,
  clampSegmentAnchor,
  editorPan,
  editorZoom,
  editorZoomStep,
  fittedZoom,
  FIRST_VISIBLE_CELLS,
  planPointAt,
  snapPoint,
  visibleCells,
  wallPath,
  wheelZoom,
  type GridPoint,
} from "../room/planEditing";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto, PlanSegmentDto, PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { CELL_UNITS, PlanView, type CellRange } from "./PlanView";
import "./plan.css";
import { boxSearch } from "./boxSearch";
import { EDITOR_TOOLS, MAX_LIGHTS, type EditorTool } from "./editorTools";
import { OtherWorlds } from "./OtherWorlds";

export interface FloorPlanEditorProps {
  store: InterfaceStore;
  zoom: number;
  onZoomChange(zoom: number): void;
  playCue(cue: SoundCue): void;
  onClose(): void;
  onOpenWorldSelector(): void;
  onSelectWorld(worldId: string): void;
  onOpenBox(box: BoxDto): void;
  onTeleport(pose: PlayerPose): void;
  onUndo(): void;
}

type Gesture =
  | { kind: "draw"; tool: "wall" | "floorLine"; start: GridPoint; current: GridPoint; pointer: number }
  | {
      kind: "drag";
      target: "segment" | "light" | "arrival" | "incoming";
      id: string;
      start: GridPoint;
      current: GridPoint;
      offset: GridPoint;
      revision: number;
      pointer: number;
    }
  | { kind: "pan"; pointer: number; x: number; y: number; left: number; top: number; moved: boolean };

const WALL_WARNING = "The wall intersects an object or existing wall section here.";
const IDLE_STATUS =
  "Double-click a free position to go there, or a source to open it. Changes are saved automatically.";
const PAN_THRESHOLD = 3;
const CLICK_SUPPRESS_MS = 250;

export default function FloorPlanEditor(props: FloorPlanEditorProps) {
  const { store, zoom, onZoomChange, playCue, onClose } = props;
  const state = useStore(store);
  const { t, message } = useTexts();
  const room = state.room!;
  const plan = state.floorPlan!;
  const boxes = state.boxes;
  const busy = state.busyId !== null;
  const w = plan.gridWidth || room.gridWidth;
  const d = plan.gridDepth || room.gridDepth;

  const [tool, setTool] = useState<EditorTool>("pan");
  const [wallColor, setWallColor] = useState("#98A497");
  const [wallSide, setWallSide] = useState<"negative" | "positive">("positive");
  const [lineColor, setLineColor] = useState("#C2410C");
  const [gesture, setGesture] = useState<Gesture | null>(null);
  const [hovered, setHovered] = useState<{ box: BoxDto; clientX: number; clientY: number } | null>(null);
  const gestureRef = useRef<Gesture | null>(null);
  const [status, setStatus] = useState("");
  const [search, setSearch] = useState("");
  const [selectedBoxId, setSelectedBoxId] = useState<string | null>(null);
  const [portalDoor, setPortalDoor] = useState<{ id: string; destination: string } | null>(null);
  const [visible, setVisible] = useState<CellRange>({
    minX: 0,
    minZ: 0,
    maxX: Math.min(w, FIRST_VISIBLE_CELLS),
    maxZ: Math.min(d, FIRST_VISIBLE_CELLS),
  });
  const viewport = useRef<HTMLDivElement>(null);
  const suppressClickUntil = useRef(0);
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;

  const setG = (next: Gesture | null) => {
    gestureRef.current = next;
    setGesture(next);
  };

  const cellPixels = CELL_UNITS * zoom;
  const measure = useCallback(() => {
    const el = viewport.current;
    if (!el) return;
    setVisible(
      visibleCells(el.scrollLeft, el.scrollTop, el.clientWidth, el.clientHeight, CELL_UNITS * zoomRef.current, w, d),
    );
  }, [w, d]);

  // On opening: the whole world in view.
  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const fit = fittedZoom(el.clientWidth, el.clientHeight, w, d, CELL_UNITS);
    if (fit === zoomRef.current) return;
    zoomRef.current = fit;
    onZoomChange(fit);
    // Once per opening: later size changes keep the zoom the user chose.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // On opening and when the world's size or the player moves: the player in the middle of the view.
  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const px = (room.playerX + w / 2) * CELL_UNITS * zoomRef.current;
    const pz = (room.playerZ + d / 2) * CELL_UNITS * zoomRef.current;
    el.scrollLeft = Math.max(0, px - el.clientWidth / 2);
    el.scrollTop = Math.max(0, pz - el.clientHeight / 2);
    measure();
  }, [room.playerX, room.playerZ, w, d, measure]);

  useEffect(() => {
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  const obstacles = useMemo(
    () => [
      ...boxes.map((b) => {
        const f = boxFootprint(b.size, b.rotationQuarterTurns);
        return { gridX: b.gridX, gridZ: b.gridZ, width: f.x, depth: f.z };
      }),
      ...(plan.cabinets ?? []).map((c) => {
        const f = containerFootprint(c.kind, c.rotationQuarterTurns);
        return { gridX: c.gridX, gridZ: c.gridZ, width: f.x, depth: f.z };
      }),
    ],
    [boxes, plan.cabinets],
  );
  const segments = plan.segments ?? [];
  const lights = plan.lights ?? [];
  const floorLines = plan.floorLines ?? [];
  const wallPreview =
    gesture?.kind === "draw" && gesture.tool === "wall"
      ? wallPath(gesture.start, gesture.current, w, d, segments, obstacles)
      : null;
  const wallInvalid = wallPreview?.invalid.some(Boolean) ?? false;
  const free = useMemo(() => walkableIn(room, plan, boxes), [room, plan, boxes]);
  const lightsFull = lights.length >= MAX_LIGHTS;

  // Pointer to plan: the offset within the drawn plan, scaled to the grid.
  const planPoint = (event: { clientX: number; clientY: number }): GridPoint => {
    const svg = viewport.current?.querySelector("svg.vt-plan");
    if (!svg) return { x: 0, z: 0 };
    const r = svg.getBoundingClientRect();
    return planPointAt(event.clientX - r.left, event.clientY - r.top, r.width, r.height, w, d);
  };
  const snapped = (event: { clientX: number; clientY: number }) => snapPoint(planPoint(event), w, d);
  const toMetres = (p: GridPoint) => ({ x: p.x - w / 2, z: p.z - d / 2 });
  const capture = (event: ReactPointerEvent) => {
    try {
      viewport.current?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is gone already ends the gesture on its own.
    }
  };

  // The scroll that keeps the zoom's anchor in place, set once the plan is drawn at the new size: set
  // earlier, the viewport would cut it to the old size. Zoom steps that come before that chain on it.
  const pendingScroll = useRef<{ left: number; top: number } | null>(null);
  const zoomTo = (next: number, anchorX: number, anchorY: number) => {
    const el = viewport.current;
    const old = zoomRef.current;
    if (next === old || !el) return;
    const from = pendingScroll.current ?? { left: el.scrollLeft, top: el.scrollTop };
    pendingScroll.current = {
      left: anchoredScroll(from.left, anchorX, old, next),
      top: anchoredScroll(from.top, anchorY, old, next),
    };
    zoomRef.current = next;
    onZoomChange(next);
    playCue("zoom");
  };
  useLayoutEffect(() => {
    const el = viewport.current;
    const scroll = pendingScroll.current;
    if (el && scroll) {
      pendingScroll.current = null;
      el.scrollLeft = scroll.left;
      el.scrollTop = scroll.top;
    }
    measure();
  }, [zoom, measure]);

  // The page itself must not scroll with the wheel, so the listener is not passive.
  useEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const r = el.getBoundingClientRect();
      zoomTo(wheelZoom(zoomRef.current, event.deltaY), event.clientX - r.left, event.clientY - r.top);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      if (event.code === "Escape") {
        event.preventDefault();
        if (gestureRef.current?.kind === "draw") setG(null);
        else onClose();
        return;
      }
      if (isEditableTarget(event.target)) return;
      const el = viewport.current;
      if (!el) return;
      const step = editorZoomStep(event);
      if (step !== 0) {
        event.preventDefault();
        zoomTo(editorZoom(zoomRef.current, step), el.clientWidth / 2, el.clientHeight / 2);
        return;
      }
      const pan = !event.ctrlKey && !event.altKey && !event.metaKey ? editorPan(event.code) : null;
      if (pan) {
        event.preventDefault();
        el.scrollLeft += pan.dx;
        el.scrollTop += pan.dy;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const act = async (run: () => Promise<boolean>) => {
    setStatus("");
    await run();
  };

  const onSegmentPress = (segment: PlanSegmentDto, event: ReactPointerEvent) => {
    if (busy) return;
    const s = store.getState();
    if (tool === "pan") {
      if (segment.kind !== "door" && segment.kind !== "window") return;
      const p = snapped(event);
      capture(event);
      setG({
        kind: "drag",
        target: "segment",
        id: segment.id,
        start: { x: segment.gridX, z: segment.gridZ },
        current: { x: segment.gridX, z: segment.gridZ },
        offset: { x: p.x - segment.gridX, z: p.z - segment.gridZ },
        revision: segment.revision,
        pointer: event.pointerId,
      });
      return;
    }
    if (tool === "door" && segment.kind === "wall") void act(() => s.convertWallToDoor(segment.id, segment.revision));
    else if (tool === "portal" && segment.kind === "door")
      setPortalDoor({ id: segment.id, destination: segment.portalTargetRoomId ?? "" });
    else if (tool === "window" && (segment.kind === "wall" || segment.kind === "window"))
      void act(() => s.toggleWallWindow(segment.id, segment.revision));
    else if (tool === "color" && (segment.kind === "wall" || segment.kind === "window"))
      void act(() => s.updateWallColor(segment.id, wallSide, wallColor));
    else if (tool === "erase") void act(() => s.removeSegment(segment.id, segment.revision));
  };

  const onLightPress = (light: PlanLightDto, event: ReactPointerEvent) => {
    if (busy) return;
    if (tool === "erase") return void act(() => store.getState().removeLight(light.id, light.revision));
    if (tool !== "pan") return;
    capture(event);
    const at = { x: light.gridX, z: light.gridZ };
    setG({
      kind: "drag",
      target: "light",
      id: light.id,
      start: at,
      current: at,
      offset: { x: 0, z: 0 },
      revision: light.revision,
      pointer: event.pointerId,
    });
  };

  const onFloorLinePress = (line: FloorLineDto) => {
    if (busy || tool !== "erase") return;
    void act(() => store.getState().removeFloorLine(line.id, Number(line.revision ?? 0)));
  };

  const onArrivalPress = (event: ReactPointerEvent) => {
    if (busy || tool !== "pan") return;
    const at = { x: room.entryX + w / 2, z: room.entryZ + d / 2 };
    const p = planPoint(event);
    capture(event);
    setG({
      kind: "drag",
      target: "arrival",
      id: "arrival",
      start: at,
      current: at,
      offset: { x: p.x - at.x, z: p.z - at.z },
      revision: 0,
      pointer: event.pointerId,
    });
  };

  const sync = state.managedSync;
  const incoming = sync && sync.homeRoomId === room.id ? { gridX: sync.landingGridX, gridZ: sync.landingGridZ } : null;
  const onIncomingPress = (event: ReactPointerEvent) => {
    if (busy || tool !== "pan" || !incoming) return;
    const p = planPoint(event);
    const at = { x: incoming.gridX, z: incoming.gridZ };
    capture(event);
    setG({
      kind: "drag",
      target: "incoming",
      id: "incoming",
      start: at,
      current: at,
      offset: { x: p.x - at.x, z: p.z - at.z },
      revision: sync!.revision,
      pointer: event.pointerId,
    });
  };

  const onPointerDown = (event: ReactPointerEvent) => {
    if (event.button !== 0 || gestureRef.current) return;
    if (tool === "wall" || tool === "floorLine") {
      if (busy) return;
      const p = snapped(event);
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
    if (g.kind === "draw") {
      const p = snapped(event);
      if (p.x !== g.current.x || p.z !== g.current.z) setG({ ...g, current: p });
    } else if (g.kind === "drag") {
      let next: GridPoint;
      if (g.target === "segment") {
        const segment = segments.find((s) => s.id === g.id);
        if (!segment) return;
        const p = snapped(event);
        next = clampSegmentAnchor({ x: p.x - g.offset.x, z: p.z - g.offset.z }, segment, w, d);
      } else if (g.target === "light") next = snapped(event);
      else if (g.target === "incoming") {
        // The marker's cell moves by the pointer's way, rounded to whole cells, as the arrival point does.
        const p = planPoint(event);
        next = {
          x: Math.min(w - 1, Math.max(0, Math.round(p.x - g.offset.x))),
          z: Math.min(d - 1, Math.max(0, Math.round(p.z - g.offset.z))),
        };
      } else {
        const p = planPoint(event);
        next = clampFreePoint({ x: Math.round(p.x - g.offset.x), z: Math.round(p.z - g.offset.z) }, w, d);
      }
      if (next.x !== g.current.x || next.z !== g.current.z) setG({ ...g, current: next });
    } else {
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
    }
  };

  const onPointerUp = (event: ReactPointerEvent) => {
    const g = gestureRef.current;
    if (!g || g.pointer !== event.pointerId) return;
    setG(null);
    const s = store.getState();
    if (g.kind === "pan") {
      if (g.moved) suppressClickUntil.current = performance.now() + CLICK_SUPPRESS_MS;
      return;
    }
    if (busy) return;
    if (g.kind === "draw") {
      if (g.tool === "wall") {
        const path = wallPath(g.start, g.current, w, d, segments, obstacles);
        if (path.sections.length === 0 || path.invalid.some(Boolean)) return;
        void act(() => s.addWalls(path.sections.map((x) => ({ ...x }))));
      } else if (g.start.x !== g.current.x || g.start.z !== g.current.z) {
        void act(() => s.addFloorLine(g.start.x, g.start.z, g.current.x, g.current.z, lineColor));
      }
      return;
    }
    if (g.current.x === g.start.x && g.current.z === g.start.z) return;
    if (g.target === "segment") void act(() => s.moveSegment(g.id, g.current.x, g.current.z, g.revision));
    else if (g.target === "light") void act(() => s.moveLight(g.id, g.current.x, g.current.z, g.revision));
    else if (g.target === "incoming")
      void s
        .setManagedSyncConfig(room.id, g.current.x, g.current.z)
        .then((ok) => ok && setStatus("The Incoming landing place has been moved."));
    else {
      const m = toMetres(g.current);
      if (!free(m.x, m.z)) return setStatus("The portal arrival point must stay outside objects, walls, and windows.");
      void s
        .setWorldEntryPose(m.x, m.z, room.entryYaw)
        .then((ok) => ok && setStatus("The portal arrival point has been moved."));
    }
  };

  const onPointerCancel = () => setG(null);

  const onClick = (event: React.MouseEvent) => {
    if (busy || performance.now() < suppressClickUntil.current) return;
    if (tool !== "light" && tool !== "arrival") return;
    const p = snapped(event);
    const s = store.getState();
    if (tool === "light") {
      if (lightsFull || lights.some((l) => l.gridX === p.x && l.gridZ === p.z)) return;
      void act(() => s.addLight(p.x, p.z));
    } else {
      const m = toMetres(p);
      if (!free(m.x, m.z)) return setStatus("Choose a free position outside objects, walls, and windows.");
      void s
        .setWorldEntryPose(m.x, m.z, room.playerYaw)
        .then((ok) => ok && setStatus("The portal arrival point has been saved."));
    }
  };

  const onDoubleClick = (event: React.MouseEvent) => {
    const target = event.target as Element;
    if (target.closest(".vt-plan-segment, .vt-plan-light, .vt-plan-floorline, .vt-plan-box, .vt-plan-arrival-hit"))
      return;
    const m = toMetres(planPoint(event));
    // Cabinets do not count: the arrival rule of the walker moves the player out of one.
    const withoutCabinets = walkableIn(room, { ...plan, cabinets: [] }, boxes);
    if (!withoutCabinets(m.x, m.z)) return setStatus("Choose a free position outside objects, walls, and windows.");
    setStatus("You will be moved to the selected position.");
    props.onTeleport({ x: m.x, z: m.z, yaw: room.playerYaw });
  };

  const selectBox = (box: BoxDto) => {
    setSelectedBoxId(box.id);
    const el = viewport.current;
    if (!el) return;
    const f = boxFootprint(box.size, box.rotationQuarterTurns);
    const cx = (box.gridX + f.x / 2) * cellPixels;
    const cz = (box.gridZ + f.z / 2) * cellPixels;
    el.scrollTo({
      left: Math.max(0, cx - el.clientWidth / 2),
      top: Math.max(0, cz - el.clientHeight / 2),
      behavior: "smooth",
    });
  };

  const found = useMemo(() => boxSearch(boxes, search), [boxes, search]);
  const selectedBox = boxes.find((b) => b.id === selectedBoxId) ?? null;

  const footer = status
    ? message(status)
    : busy
      ? message("Saving change…")
      : wallInvalid
        ? message(WALL_WARNING)
        : message(IDLE_STATUS);

  const shownIncoming =
    gesture?.kind === "drag" && gesture.target === "incoming"
      ? { gridX: gesture.current.x, gridZ: gesture.current.z }
      : incoming;
  const dragged =
    gesture?.kind === "drag" && (gesture.target === "segment" || gesture.target === "light")
      ? { id: gesture.id, gridX: gesture.current.x, gridZ: gesture.current.z }
      : null;
  const arrival =
    gesture?.kind === "drag" && gesture.target === "arrival"
      ? { x: gesture.current.x, z: gesture.current.z, yaw: room.entryYaw }
      : { x: room.entryX + w / 2, z: room.entryZ + d / 2, yaw: room.entryYaw };

  const segmentTitle = (s: PlanSegmentDto) => {
    const kind = s.kind === "door" ? "Door" : s.kind === "window" ? "Window" : "Wall";
    const target = s.portalTargetRoomId ? state.rooms.find((r) => r.id === s.portalTargetRoomId)?.name : null;
    return `${message(kind)}${target ? ` · ${message("Portal door to")} ${target}` : ""} · ${t("floorPlanEditor.clickWithTheSelectedTool")}`;
  };

  const segmentCount = segments.length + floorLines.length + lights.length;
  const mountedSource =
    (plan.wallPosters as { kind?: string }[] | undefined)?.some((p) => p.kind === "source") ?? false;
  const clearDrawing = async () => {
    const ok = await confirmAction("confirm.clearFloorPlan", {
      count: segmentCount,
      value0: room.name || t("common.thisWorld"),
    });
    if (ok) void act(() => store.getState().clearFloorPlanDrawing());
  };

  const undoLabel = state.undoStatus.label ?? "";
  const drawing = tool === "wall" || tool === "floorLine" || tool === "light" || tool === "arrival";
  return (
    <div
      className="vt-panel-slot vt-plan-editor"
      role="dialog"
      aria-modal="true"
      aria-label={t("floorPlanEditor.editFloorPlan")}
      data-panel="floorPlan"
    >
      <header className="vt-plan-head">
        <div>
          <small>
            {t("floorPlanEditor.topView")} · {w} × {d} m
          </small>
          <h1>{room.name}</h1>
        </div>
        <select
          aria-label={t("floorPlanEditor.chooseWorld")}
          value={room.id}
          disabled={busy}
          onChange={(event) => props.onSelectWorld(event.target.value)}
        >
          {state.availableWorlds.map((world) => (
            <option key={world.id} value={world.id}>
              {world.name}
            </option>
          ))}
        </select>
        <button type="button" onClick={props.onOpenWorldSelector}>
          {t("floorPlanEditor.newWorld")}
        </button>
        <div role="toolbar" aria-label={t("floorPlanEditor.drawingTools")} className="vt-plan-tools">
          {EDITOR_TOOLS.map((row) => (
            <button
              key={row.tool}
              type="button"
              aria-pressed={tool === row.tool}
              data-tool={row.tool}
              disabled={row.tool === "light" && lightsFull}
              onClick={() => setTool(row.tool)}
            >
              {t(row.label)}
            </button>
          ))}
        </div>
        <button
          type="button"
          disabled={busy || !state.undoStatus.canUndo}
          title={
            state.undoStatus.canUndo
              ? t("floorPlanEditor.undoValueCtrlZ", { value0: undoLabel })
              : t("floorPlanEditor.noCompletedActionToUndo")
          }
          onClick={props.onUndo}
        >
          {t("floorPlanEditor.undo")}
        </button>
        <button type="button" className="vt-primary" title="M" onClick={onClose}>
          {t("floorPlanEditor.close")}
        </button>
      </header>
      <p className="vt-plan-hint">
        {t(`floorPlanEditor.hint.${tool}`)} · 5–250% · {Math.round(zoom * 100)}%
        {lightsFull && (
          <span className="vt-plan-lights-full" role="note">
            {" "}
            · {t("floorPlanEditor.thisWorldAlreadyHasTheMaximumOf", { count: MAX_LIGHTS })}
          </span>
        )}
      </p>
      <div className="vt-plan-controls">
        <HexColorInput
          label={t("floorPlanEditor.chooseWallColor")}
          compact
          value={wallColor}
          onChange={(c) => (setWallColor(c), setTool("color"))}
        />
        <select
          aria-label={t("floorPlanEditor.wallSide")}
          value={wallSide}
          onChange={(event) => (setWallSide(event.target.value as "negative" | "positive"), setTool("color"))}
        >
          <option value="negative">{t("floorPlanEditor.northWest")}</option>
          <option value="positive">{t("floorPlanEditor.southEast")}</option>
        </select>
        <HexColorInput
          label={t("floorPlanEditor.chooseFloorLineColor")}
          compact
          value={lineColor}
          onChange={(c) => (setLineColor(c), setTool("floorLine"))}
        />
        <input
          type="search"
          aria-label={t("floorPlanEditor.searchSourcesOnTheFloorPlan")}
          placeholder={t("floorPlanEditor.searchAFolderOrFile")}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {tool === "erase" && (
          <>
            <button
              type="button"
              disabled={busy || segmentCount === 0 || mountedSource}
              onClick={() => void clearDrawing()}
            >
              {t("floorPlanEditor.clearDrawing")} ({segmentCount})
            </button>
            <small>
              {mountedSource
                ? t("floorPlanEditor.restoreMountedSourcePostersBeforeClearing")
                : t("floorPlanEditor.sourcesBoxesCabinetsColorsAndFilesStay")}
            </small>
          </>
        )}
      </div>
      {found.length > 0 && (
        <ul className="vt-plan-found" aria-label={t("floorPlanEditor.foundSources")}>
          {found.map((box) => (
            <li key={box.id}>
              <button type="button" onClick={() => selectBox(box)}>
                {box.name} · {t("floorPlanEditor.x")} {box.gridX + 1} · {t("floorPlanEditor.layer")} {box.gridY + 1} ·{" "}
                {t("floorPlanEditor.z")} {box.gridZ + 1}
              </button>
            </li>
          ))}
        </ul>
      )}
      {tool === "portal" && portalDoor && (
        <form
          className="vt-plan-controls"
          aria-label={t("floorPlanEditor.portalDestination")}
          onSubmit={(event) => {
            event.preventDefault();
            const door = segments.find((x) => x.id === portalDoor.id);
            if (!door || busy) return;
            void act(() =>
              store.getState().setDoorPortal(door.id, portalDoor.destination || null, null, door.revision),
            );
          }}
        >
          <label>
            {t("floorPlanEditor.destination")}{" "}
            <select
              value={portalDoor.destination}
              onChange={(event) => setPortalDoor({ ...portalDoor, destination: event.target.value })}
            >
              <option value="">{t("floorPlanEditor.noPortal")}</option>
              {state.rooms
                .filter((r) => r.id !== room.id)
                .map((r) => (
                  <option key={r.id} value={r.id}>
                    {r.name}
                  </option>
                ))}
            </select>
          </label>
          <button type="submit" disabled={busy}>
            {t("floorPlanEditor.save")}
          </button>
        </form>
      )}
      <div className="vt-plan-body">
        <div
          ref={viewport}
          className={`vt-plan-viewport vt-tool-${tool}`}
          tabIndex={0}
          aria-label={t("floorPlanEditor.editableGrid")}
          onScroll={measure}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerCancel}
          onClick={onClick}
          onDoubleClick={onDoubleClick}
          onKeyDown={(event) => {
            if (!selectedBox || isEditableTarget(event.target)) return;
            if (event.code === "Enter") props.onOpenBox(selectedBox);
          }}
        >
          <PlanView
            world={room}
            plan={plan}
            boxes={boxes}
            zoom={zoom}
            visible={visible}
            editable
            labelsEnabled={state.preferences?.graphics?.labelsEnabled ?? true}
            selectedBoxId={selectedBoxId}
            dragged={dragged}
            arrival={arrival}
            incoming={shownIncoming}
            player={{ x: room.playerX + w / 2, z: room.playerZ + d / 2, yaw: room.playerYaw }}
            preview={{
              wall: wallPreview ?? undefined,
              floorLine:
                gesture?.kind === "draw" && gesture.tool === "floorLine"
                  ? {
                      x1: gesture.start.x,
                      z1: gesture.start.z,
                      x2: gesture.current.x,
                      z2: gesture.current.z,
                      color: lineColor,
                    }
                  : undefined,
            }}
            segmentTitle={segmentTitle}
            // Drawing tools press through elements, so that a wall may start on another one.
            onSegmentPress={drawing ? undefined : onSegmentPress}
            onLightPress={tool === "pan" || tool === "erase" ? onLightPress : undefined}
            onFloorLinePress={tool === "erase" ? onFloorLinePress : undefined}
            onArrivalPress={tool === "pan" ? onArrivalPress : undefined}
            onIncomingPress={tool === "pan" ? onIncomingPress : undefined}
            onBoxClick={selectBox}
            onBoxOpen={props.onOpenBox}
            onBoxHover={setHovered}
          />
        </div>
        {hovered && !gesture && (
          // The hovered box's name beside its square, in every host (a native tooltip may not show).
          <div className="vt-plan-hover" role="tooltip" style={{ left: hovered.clientX + 4, top: hovered.clientY + 4 }}>
            {hovered.box.name}
          </div>
        )}
        <OtherWorlds worlds={state.rooms.filter((r) => r.id !== room.id)} busy={busy} onSelect={props.onSelectWorld} />
      </div>
      <footer
        className={wallInvalid && !status && !busy ? "vt-plan-status vt-invalid" : "vt-plan-status"}
        aria-live="polite"
      >
        <span>{footer}</span>
        {selectedBox && (
          <span className="vt-plan-selected">
            {selectedBox.name} ·{" "}
            {selectedBox.managed
              ? t("floorPlanEditor.managedBox")
              : selectedBox.sourceKind === "file"
                ? t("floorPlanEditor.readOnlyFile")
                : t("floorPlanEditor.readOnlyBox")}{" "}
            · {t("floorPlanEditor.x")} {selectedBox.gridX + 1} · {t("floorPlanEditor.layer")} {selectedBox.gridY + 1} ·{" "}
            {t("floorPlanEditor.z")} {selectedBox.gridZ + 1}
          </span>
        )}
      </footer>
    </div>
  );
}
