// The floor plan editor: the top view of the shown world in which walls, doors, windows, floor lines,
// lights and the arrival point are drawn. Every change is one store action (one core command), saved at
// once; the room keeps running behind the panel.

import "../client/screenTexts";
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { worldsSharingNames } from "../common/worldsApart";
import { walkableIn } from "../store/roomBinding";
import { boxFootprint, containerFootprint } from "../room/geometry";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto, PlanSegmentDto, PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { PlanView } from "./PlanView";
import "./plan.css";
import { MAX_LIGHTS, type EditorTool } from "./editorTools";
import { OtherWorlds } from "./OtherWorlds";
import { PlanEditorControls, type WallSide } from "./PlanEditorControls";
import { PlanEditorFooter } from "./PlanEditorFooter";
import { PlanEditorHead } from "./PlanEditorHead";
import { wallPreview, type PlanFrame, type PlanOutcome } from "./planGestures";
import { PortalDoorForm } from "./PortalDoorForm";
import { usePlanGestures } from "./usePlanGestures";
import { usePlanViewport } from "./usePlanViewport";

export interface FloorPlanEditorProps {
  store: InterfaceStore;
  zoom: number;
  /** The zoom is one the user chose in this world before: it is kept, not fitted to the world again. */
  zoomKept: boolean;
  onZoomChange(zoom: number): void;
  playCue(cue: SoundCue): void;
  onClose(): void;
  onOpenWorldSelector(): void;
  onSelectWorld(worldId: string): void;
  /** Enter on the selected box: the map closes with the box chosen in the room. */
  onOpenBox(box: BoxDto): void;
  /** A double-click on a box's square: the map closes and the source opens, as Enter on it in the room. */
  onOpenSource(box: BoxDto): void;
  onTeleport(pose: PlayerPose): void;
  onUndo(): void;
}

export default function FloorPlanEditor(props: FloorPlanEditorProps) {
  const { store, zoom, onClose } = props;
  const room = useStore(store, (state) => state.room!);
  const plan = useStore(store, (state) => state.floorPlan!);
  const boxes = useStore(store, (state) => state.boxes);
  const busy = useStore(store, (state) => state.busyId !== null);
  const sync = useStore(store, (state) => state.managedSync);
  const worlds = useStore(store, (state) => state.rooms);
  const availableWorlds = useStore(store, (state) => state.availableWorlds);
  const undoStatus = useStore(store, (state) => state.undoStatus);
  // The program's undo state as the editor opens: a step taken anywhere since (a synchronisation, another
  // window) is offered here too.
  useEffect(() => {
    void store.getState().refreshUndoStatus();
  }, [store]);
  const labelsEnabled = useStore(store, (state) => state.preferences?.graphics?.labelsEnabled ?? true);
  const { t, message } = useTexts();
  const w = plan.gridWidth || room.gridWidth;
  const d = plan.gridDepth || room.gridDepth;

  const [tool, setTool] = useState<EditorTool>("pan");
  const [wallColor, setWallColor] = useState("#98A497");
  const [wallSide, setWallSide] = useState<WallSide>("positive");
  const [lineColor, setLineColor] = useState("#C2410C");
  const [hovered, setHovered] = useState<{ box: BoxDto; clientX: number; clientY: number } | null>(null);
  const [status, setStatus] = useState("");
  const [selectedBoxId, setSelectedBoxId] = useState<string | null>(null);
  // The door the portal tool pressed; each press opens its form afresh.
  const [portalDoor, setPortalDoor] = useState<{ id: string; destination: string; press: number } | null>(null);
  const portalPresses = useRef(0);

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
  const frame: PlanFrame = { w, d, segments, obstacles };
  const free = useMemo(() => walkableIn(room, plan, boxes), [room, plan, boxes]);
  const lightsFull = lights.length >= MAX_LIGHTS;
  const incoming =
    sync && sync.homeRoomId === room.id
      ? { gridX: sync.landingGridX, gridZ: sync.landingGridZ, revision: sync.revision }
      : null;

  const act = async (run: () => Promise<boolean>) => {
    setStatus("");
    await run();
  };
  const perform = (outcome: PlanOutcome | null) => {
    if (!outcome) return;
    if ("refused" in outcome) return setStatus(outcome.refused);
    const { saved } = outcome;
    if (!saved) return void act(() => outcome.run(store.getState()));
    void outcome.run(store.getState()).then((ok) => ok && setStatus(saved));
  };

  const view = usePlanViewport({
    w,
    d,
    player: { x: room.playerX, z: room.playerZ },
    zoom,
    zoomKept: props.zoomKept,
    onZoomChange: props.onZoomChange,
    playCue: props.playCue,
    onEscape: () => {
      if (!gestures.cancelDrawing()) onClose();
    },
    onOpenSelected: () => {
      if (selectedBox) props.onOpenBox(selectedBox);
    },
    onBoxKey: (action, boxId) => {
      const box = boxes.find((b) => b.id === boxId);
      if (box && action === "selectBox") selectBox(box);
      else if (box) props.onOpenBox(box);
    },
  });
  const gestures = usePlanGestures({
    viewport: view.viewport,
    frame,
    tool,
    busy,
    paint: { side: wallSide, color: wallColor },
    lineColor,
    world: room,
    lights,
    lightsFull,
    incoming,
    free,
    // Cabinets do not count: the arrival rule of the walker moves the player out of one.
    teleportFree: () => walkableIn(room, { ...plan, cabinets: [] }, boxes),
    perform,
    onPortalDoor: (door) => setPortalDoor({ ...door, press: (portalPresses.current += 1) }),
    onStatus: setStatus,
    onTeleport: props.onTeleport,
  });
  const { gesture } = gestures;
  const wall = wallPreview(gesture, frame);
  const wallInvalid = wall?.invalid.some(Boolean) ?? false;

  const selectBox = (box: BoxDto) => {
    setSelectedBoxId(box.id);
    const f = boxFootprint(box.size, box.rotationQuarterTurns);
    view.scrollToCentre(box.gridX + f.x / 2, box.gridZ + f.z / 2);
  };
  const selectedBox = boxes.find((b) => b.id === selectedBoxId) ?? null;

  const shownIncoming =
    gesture?.kind === "drag" && gesture.target === "incoming"
      ? { gridX: gesture.current.x, gridZ: gesture.current.z }
      : incoming && { gridX: incoming.gridX, gridZ: incoming.gridZ };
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
    const target = s.portalTargetRoomId ? worlds.find((r) => r.id === s.portalTargetRoomId)?.name : null;
    return `${message(kind)}${target ? ` · ${message("Portal door to")} ${target}` : ""} · ${t("floorPlanEditor.clickWithTheSelectedTool")}`;
  };

  const otherWorlds = worlds.filter((r) => r.id !== room.id);
  // The other worlds are told apart from the shown one too.
  const sharedNames = worldsSharingNames(worlds);
  const drawing = tool === "wall" || tool === "floorLine" || tool === "light" || tool === "arrival";
  const press = gestures.pressHandlers;
  return (
    <div
      className="vt-panel-slot vt-plan-editor"
      role="dialog"
      aria-modal="true"
      aria-label={t("floorPlanEditor.editFloorPlan")}
      data-panel="floorPlan"
    >
      <PlanEditorHead
        room={room}
        w={w}
        d={d}
        worlds={availableWorlds}
        tool={tool}
        zoom={zoom}
        busy={busy}
        lightsFull={lightsFull}
        undo={undoStatus}
        onTool={setTool}
        onSelectWorld={props.onSelectWorld}
        onOpenWorldSelector={props.onOpenWorldSelector}
        onUndo={props.onUndo}
        onClose={onClose}
      />
      <PlanEditorControls
        room={room}
        boxes={boxes}
        tool={tool}
        busy={busy}
        wallColor={wallColor}
        wallSide={wallSide}
        lineColor={lineColor}
        drawnCount={segments.length + floorLines.length + lights.length}
        mountedSource={(plan.wallPosters as { kind?: string }[] | undefined)?.some((p) => p.kind === "source") ?? false}
        onTool={setTool}
        onWallColor={setWallColor}
        onWallSide={setWallSide}
        onLineColor={setLineColor}
        onClearDrawing={() => void act(() => store.getState().clearFloorPlanDrawing())}
        onSelectBox={selectBox}
      />
      {tool === "portal" && portalDoor && (
        <PortalDoorForm
          key={portalDoor.press}
          door={portalDoor}
          worlds={otherWorlds}
          sharedNames={sharedNames}
          busy={busy}
          onSave={(id, destination) => {
            const door = segments.find((x) => x.id === id);
            if (door) void act(() => store.getState().setDoorPortal(door.id, destination, null, door.revision));
          }}
        />
      )}
      <div className="vt-plan-body">
        <div
          ref={view.viewport}
          className={`vt-plan-viewport vt-tool-${tool}`}
          tabIndex={0}
          aria-label={t("floorPlanEditor.editableGrid")}
          onScroll={view.measure}
          {...gestures.viewportHandlers}
        >
          <div className="vt-plan-frame" style={view.planStyle}>
            <PlanView
              world={room}
              plan={plan}
              boxes={boxes}
              zoom={zoom}
              visible={view.visible}
              editable
              labelsEnabled={labelsEnabled}
              selectedBoxId={selectedBoxId}
              dragged={dragged}
              arrival={arrival}
              incoming={shownIncoming}
              player={{ x: room.playerX + w / 2, z: room.playerZ + d / 2, yaw: room.playerYaw }}
              preview={{
                wall: wall ?? undefined,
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
              onSegmentPress={drawing ? undefined : press.onSegmentPress}
              onLightPress={tool === "pan" || tool === "erase" ? press.onLightPress : undefined}
              onFloorLinePress={tool === "erase" ? press.onFloorLinePress : undefined}
              onArrivalPress={tool === "pan" ? press.onArrivalPress : undefined}
              onIncomingPress={tool === "pan" ? press.onIncomingPress : undefined}
              onBoxClick={selectBox}
              onBoxDoubleClick={props.onOpenSource}
              onBoxHover={setHovered}
            />
          </div>
        </div>
        {hovered && !gesture && (
          // The hovered box's name beside its square, in every host (a native tooltip may not show).
          <div className="vt-plan-hover" role="tooltip" style={{ left: hovered.clientX + 4, top: hovered.clientY + 4 }}>
            {hovered.box.name}
          </div>
        )}
        <OtherWorlds worlds={otherWorlds} sharedNames={sharedNames} busy={busy} onSelect={props.onSelectWorld} />
      </div>
      <PlanEditorFooter status={status} busy={busy} wallInvalid={wallInvalid} selectedBox={selectedBox} />
    </div>
  );
}
