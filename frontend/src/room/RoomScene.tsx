// The walkable 3D room of one world: floor, ceiling, merged walls, doors, windows, lights, floor lines,
// boxes and labels, under the graphics preferences, drawn only when something changes.

import { Canvas, useFrame, useThree } from "@react-three/fiber";
import { memo, useEffect, useMemo, useState } from "react";
import * as THREE from "three";
import { translate } from "../client";
import { posterCellRect } from "./posterLayout";
import { useWallVideoPolicy } from "./useWallVideoPolicy";
import {
  boxCullCandidate,
  chunkOriginKey,
  chunkWindow,
  cullObjects,
  refreshedCullingPoint,
  type CullCandidate,
} from "./culling";
import { WALL_HEIGHT, boxExtent, containerFootprint, footprintCentre, footprintRect, worldSegments } from "./geometry";
import { DEFAULT_GRAPHICS, renderPixelRatio } from "./graphicsPresets";
import { ceilingLightFactor, daylight as daylightLevel, roomLightLevels } from "./lighting";
import { RenderActivityScheduler } from "./renderScheduler";
import { shadowSettings } from "./shadowSettings";
import { installPointShadowSampling } from "./shadowShader";
import { GraphicsContext, SchedulerContext, useGraphics, useRenderScheduler } from "./sceneSettings";
import { ceilingLook } from "./surfaces";
import type { DoorSide, FloorPoint, GraphicsPreferences, PlayerPose, RoomPreferences, RoomWorldView } from "./types";
import { WalkMap } from "./walkability";
import { DEFAULT_FIELD_OF_VIEW, DEFAULT_KEYBOARD_LOOK_SPEED, DEFAULT_WALK_SPEED, type DoorState } from "./walker";
import { BoxInstances, ContainerInstances } from "./scene/Boxes";
import { boxPlacement, folderBoxLabelPlaces } from "./scene/boxMeshes";
import { SurfaceLabels } from "./scene/SurfaceLabels";
import { contentsOf } from "./placement";
import { boxLook, fileKindLabelKey, fileKindOf, folderBoxTitle } from "./boxAppearance";
import { Avatars, type RemoteDevice } from "./scene/Avatars";
import { ReturnPortal } from "./scene/ReturnPortal";
import { Carrying, type CarryCallbacks, type DraggablePoster, type EntryDrag } from "./scene/Carrying";
import { CeilingLights } from "./scene/CeilingLights";
import { RelationLines, type SourceRelationLine } from "./scene/RelationLines";
import { FolderView, type UnpackedBox } from "./scene/FolderView";
import { WallPosters, type RoomPoster } from "./scene/WallPosters";
import { SpatialSurfaces, type RoomSurface, type SurfaceCallbacks } from "./scene/SpatialSurfaces";
import type { SurfaceTransform } from "./spatialSurfaces";
import { ExternalDrops, type ExternalDropPlacement, type ExternalDropRequest } from "./scene/ExternalDrops";
import { Doors } from "./scene/Doors";
import { FloorLines, GridLines } from "./scene/FloorMarks";
import { IncomingLanding } from "./scene/IncomingLanding";
import { Lighting } from "./scene/Lighting";
import { Ceiling, Floor } from "./scene/Surfaces";
import {
  WalkerController,
  type TeleportRequest,
  type WalkerCallbacks,
  type WalkerMemory,
} from "./scene/WalkerController";
import { WalkerShadow } from "./scene/WalkerShadow";
import { ShadowUpdates, type ShadowInvalidation } from "./scene/ShadowUpdates";
import { Walls, WindowPanes } from "./scene/Walls";
import { WorldLabel } from "./scene/WorldLabel";
import { FILE_LABEL_LIFT, SCENE_ELEMENT_ID } from "./scene/roomMeshes";

// The static parts of the room redraw only when their own inputs change, not whenever the walker's
// chunk or culling point moves on.
const MemoFloor = memo(Floor);
const MemoCeiling = memo(Ceiling);
const MemoWalls = memo(Walls);
const MemoWindowPanes = memo(WindowPanes);
const MemoDoors = memo(Doors);
const MemoCeilingLights = memo(CeilingLights);
const MemoGridLines = memo(GridLines);
const MemoFloorLines = memo(FloorLines);
const MemoBoxInstances = memo(BoxInstances);
const MemoContainerInstances = memo(ContainerInstances);

// Every lit surface reads the lamps' shadow maps for every pixel; the cheaper lookup must be in place
// before the first material compiles.
installPointShadowSampling();

export { SCENE_ELEMENT_ID };
const DAYLIGHT_REFRESH_MS = 60_000;
const NO_SURFACES: readonly RoomSurface[] = [];

export interface RoomSceneProps extends WalkerCallbacks, CarryCallbacks, SurfaceCallbacks {
  /** The world the core delivers (room, boxes, floor plan). */
  world: RoomWorldView;
  /** The user's preferences; until they are loaded the medium preset and default speeds stand in. */
  preferences?: RoomPreferences | null;
  readOnly?: boolean;
  ariaLabel?: string;
  overlayOpen?: boolean;
  allowMovementWhenOverlayOpen?: boolean;
  allowFieldOfViewZoomWhenOverlayOpen?: boolean;
  /** While a video player is active, looking, walking and zooming work as if no overlay were open. */
  activeYouTubePosterId?: string | null;
  /** While set, walking, keyboard turning and clicks are off. */
  busyId?: string | null;
  selectedId?: string | null;
  selectedCabinetId?: string | null;
  /** The box or container the user carries through the room (after a menu's Move). */
  carryBoxId?: string | null;
  carryCabinetId?: string | null;
  cleanupSelectedIds?: readonly string[];
  /** Folder relations to draw (while the user shows them). */
  sourceRelations?: readonly SourceRelationLine[];
  /** A file drop waiting for its place (withheld by the view while drops are blocked). */
  externalDropRequest?: ExternalDropRequest | null;
  onExternalDropPlacement?: ExternalDropPlacement;
  unlockedDoorIds?: ReadonlySet<string> | readonly string[];
  /** Moves the walker each time its id changes. */
  teleportRequest?: TeleportRequest | null;
  /** Each increase above 0 enters look mode on the next animation frame. */
  resumeLookRequest?: number;
  /** The return portal box of an internet world. */
  returnPortalId?: string | null;
  /** Other devices in this world, drawn as avatars. */
  remoteDevices?: readonly RemoteDevice[];
  /** The landing cell of new managed arrivals, when there is one. */
  incomingLanding?: { gridX: number; gridZ: number } | null;
  /** The opened box with the shown page of its folder. */
  unpacked?: UnpackedBox | null;
  /** Open items standing in the room as screens. */
  surfaces?: readonly RoomSurface[];
  /** The screens of open local videos, by poster id: the poster's video plays there. */
  videoSurfaces?: ReadonlyMap<string, SurfaceTransform>;
  /** The screens that show their poster (pictures, SVG posters), by poster id. */
  posterSurfaces?: ReadonlyMap<string, SurfaceTransform>;
  /** The last picture of each open program's window, by poster id, shown on its program poster. */
  appPortalPreviews?: ReadonlyMap<string, string>;
}

function useVisibility(scheduler: RenderActivityScheduler): void {
  useEffect(() => {
    const update = () => scheduler.setVisible(document.visibilityState !== "hidden");
    const hide = () => scheduler.setVisible(false);
    const show = () => scheduler.setVisible(true);
    document.addEventListener("visibilitychange", update);
    window.addEventListener("pagehide", hide);
    window.addEventListener("pageshow", show);
    update();
    return () => {
      document.removeEventListener("visibilitychange", update);
      window.removeEventListener("pagehide", hide);
      window.removeEventListener("pageshow", show);
    };
  }, [scheduler]);
}

/** Connects the scheduler to the canvas's on-demand frame loop. */
function SchedulerLink() {
  const scheduler = useRenderScheduler();
  const invalidate = useThree((state) => state.invalidate);
  useEffect(() => {
    scheduler.attach(() => invalidate());
    return () => scheduler.detach();
  }, [scheduler, invalidate]);
  useFrame(() => scheduler.frameDrawn());
  return null;
}

/** Keeps the far plane across the whole room when the grid changes. */
function FarPlane({ gridWidth, gridDepth }: { gridWidth: number; gridDepth: number }) {
  const camera = useThree((state) => state.camera) as THREE.PerspectiveCamera;
  const scheduler = useRenderScheduler();
  useEffect(() => {
    camera.far = farPlane(gridWidth, gridDepth);
    camera.updateProjectionMatrix();
    scheduler.requestRender();
  }, [camera, gridWidth, gridDepth, scheduler]);
  return null;
}

/** Follows the camera's chunk and the culling point; changes state only when either moves on. */
interface CullingView {
  chunk: string;
  point: FloorPoint;
  /** The last cell the tracker looked at, so that it recomputes only on leaving it. */
  cellX?: number;
  cellZ?: number;
}

function useCullingView(pose: PlayerPose, gridWidth: number, gridDepth: number) {
  const [view, setView] = useState<CullingView>(() => ({
    chunk: chunkOriginKey(pose, gridWidth, gridDepth),
    point: { x: pose.x, z: pose.z },
  }));
  return { view, setView };
}

function CullingTracker({
  pose,
  gridWidth,
  gridDepth,
  onChange,
  current,
}: {
  pose: PlayerPose;
  gridWidth: number;
  gridDepth: number;
  current: CullingView;
  onChange: (next: CullingView) => void;
}) {
  useFrame(() => {
    // The chunk key is a new string only when the camera crosses into another chunk.
    const cellX = Math.floor(pose.x + gridWidth / 2);
    const cellZ = Math.floor(pose.z + gridDepth / 2);
    if (
      cellX === current.cellX &&
      cellZ === current.cellZ &&
      Math.hypot(pose.x - current.point.x, pose.z - current.point.z) < 1
    )
      return;
    current.cellX = cellX;
    current.cellZ = cellZ;
    const chunk = chunkOriginKey(pose, gridWidth, gridDepth);
    // A new chunk also refreshes the distance point, so the window is placed from where the camera is now.
    const point = chunk !== current.chunk ? { x: pose.x, z: pose.z } : refreshedCullingPoint(current.point, pose);
    if (chunk !== current.chunk || point !== current.point) onChange({ chunk, point });
  });
  return null;
}

function RoomContent(
  props: RoomSceneProps & { pose: PlayerPose; doorStates: Map<string, DoorState>; memory: WalkerMemory },
) {
  const { world, preferences, pose, doorStates, memory } = props;
  const shadowInvalidation = useMemo<ShadowInvalidation>(() => ({ dirty: true }), []);
  const graphics = useGraphics();
  const { room, floorPlan, boxes } = world;
  const gridWidth = room.gridWidth;
  const gridDepth = room.gridDepth;

  const segments = useMemo(
    () => worldSegments(room, floorPlan),
    // The segments change only with these members of the room and its plan.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new room or plan object with the same members keeps them
    [
      floorPlan.roomId,
      floorPlan.segments,
      floorPlan.boundarySegments,
      room.id,
      gridWidth,
      gridDepth,
      room.boundaryNorthColor,
      room.boundarySouthColor,
      room.boundaryWestColor,
      room.boundaryEastColor,
    ],
  );
  const doors = useMemo(() => segments.filter((s) => s.kind === "door"), [segments]);
  const locks = useMemo(
    () => new Map<string, DoorSide>(floorPlan.doorLocks.map((l) => [l.segmentId, l.lockedSide])),
    [floorPlan.doorLocks],
  );
  const containers = useMemo(() => floorPlan.cabinets ?? [], [floorPlan.cabinets]);
  const walkMap = useMemo(
    () => new WalkMap({ gridWidth, gridDepth, boxes, containers, segments }),
    [gridWidth, gridDepth, boxes, containers, segments],
  );
  const unlocked = useMemo(() => new Set(props.unlockedDoorIds ?? []), [props.unlockedDoorIds]);
  const boxNames = useMemo(() => new Map(boxes.map((b) => [b.id, b.name])), [boxes]);

  // Lighting follows the clock in astronomical mode, re-read every minute.
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), DAYLIGHT_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const mode = preferences?.lightingMode ?? "manual";
  const d = daylightLevel(mode, now, preferences?.latitude ?? 0, preferences?.longitude ?? 0);
  const factor = ceilingLightFactor(mode, preferences?.lightBrightness ?? 1, d);
  const levels = roomLightLevels(d);

  useWallVideoPolicy(preferences, floorPlan.roomId || room.id);

  // The chunk window and the object limit decide which boxes and containers are drawn.
  const { view, setView } = useCullingView(pose, gridWidth, gridDepth);
  const priority = useMemo(
    () =>
      new Set([props.selectedId, props.busyId, props.activeYouTubePosterId].filter((id): id is string => Boolean(id))),
    [props.selectedId, props.busyId, props.activeYouTubePosterId],
  );
  const posters = useMemo(
    () => ((floorPlan as { wallPosters?: readonly RoomPoster[] }).wallPosters ?? []) as readonly RoomPoster[],
    [floorPlan],
  );
  const segmentsById = useMemo(() => new Map(segments.map((s) => [s.id, s])), [segments]);
  const drawnIds = useMemo(() => {
    const window = chunkWindow(view.point, graphics.renderDistanceChunks, gridWidth, gridDepth);
    const candidates: CullCandidate[] = [];
    for (const box of boxes) candidates.push(boxCullCandidate(box, gridWidth, gridDepth, priority.has(box.id)));
    for (const c of containers) {
      const footprint = containerFootprint(c.kind, c.rotationQuarterTurns);
      candidates.push({
        id: c.id,
        kind: "cabinet",
        rect: footprintRect(c.gridX, c.gridZ, footprint),
        centre: footprintCentre(c.gridX, c.gridZ, footprint.x, footprint.z, gridWidth, gridDepth),
        priority: false,
      });
    }
    for (const poster of posters) {
      const rect = posterCellRect(poster, segmentsById);
      if (!rect) continue;
      candidates.push({
        id: poster.id,
        kind: poster.kind === "source" ? "mounted" : "poster",
        rect,
        centre: { x: (rect.minX + rect.maxX) / 2 - gridWidth / 2, z: (rect.minZ + rect.maxZ) / 2 - gridDepth / 2 },
        priority: priority.has(poster.id),
      });
    }
    return cullObjects(candidates, {
      window,
      camera: view.point,
      maxRenderedObjects: graphics.maxRenderedObjects,
      postersEnabled: graphics.postersEnabled,
    });
  }, [
    boxes,
    containers,
    posters,
    segmentsById,
    view.point,
    graphics.renderDistanceChunks,
    graphics.maxRenderedObjects,
    graphics.postersEnabled,
    gridWidth,
    gridDepth,
    priority,
  ]);
  const cleanupIds = useMemo(() => new Set(props.cleanupSelectedIds ?? []), [props.cleanupSelectedIds]);
  const drawnBoxes = useMemo(() => boxes.filter((b) => drawnIds.has(b.id)), [boxes, drawnIds]);
  const drawnPosters = useMemo(() => posters.filter((p) => drawnIds.has(p.id)), [posters, drawnIds]);
  // The carried or dragged box stays in place as a faint ghost; its preview shows where it would go.
  const [dragBoxId, setDragBoxId] = useState<string | null>(null);
  const [dragCabinetId, setDragCabinetId] = useState<string | null>(null);
  const [entryDrag, setEntryDrag] = useState<EntryDrag | null>(null);
  const [hoveredBoxId, setHoveredBoxId] = useState<string | null>(null);
  const [moveTargetId, setMoveTargetId] = useState<string | null>(null);
  const movingId = props.carryBoxId ?? dragBoxId;
  const movingCabinetId = props.carryCabinetId ?? dragCabinetId;
  // A moving container's contents move with it and are drawn as moving too.
  const movingIds = useMemo(() => {
    const ids = new Set<string>(movingId ? [movingId] : []);
    const container = movingCabinetId ? containers.find((c) => c.id === movingCabinetId) : undefined;
    if (container) for (const box of contentsOf(container, boxes)) ids.add(box.id);
    return ids;
  }, [movingId, movingCabinetId, containers, boxes]);
  // The return portal box is drawn as its ring instead.
  const returnPortalId = props.returnPortalId ?? null;
  const standingBoxes = useMemo(
    () =>
      movingIds.size > 0 || returnPortalId
        ? drawnBoxes.filter((b) => !movingIds.has(b.id) && b.id !== returnPortalId)
        : drawnBoxes,
    [drawnBoxes, movingIds, returnPortalId],
  );
  const returnPortalBox = returnPortalId ? boxes.find((b) => b.id === returnPortalId) : undefined;
  const movingBoxes = useMemo(() => boxes.filter((b) => movingIds.has(b.id)), [boxes, movingIds]);
  const placementWorld = useMemo(
    () => ({ gridWidth, gridDepth, boxes, containers, segments }),
    [gridWidth, gridDepth, boxes, containers, segments],
  );
  // The carried or dragged container is drawn only as its preview.
  const drawnContainers = useMemo(
    () => containers.filter((c) => drawnIds.has(c.id) && c.id !== movingCabinetId),
    [containers, drawnIds, movingCabinetId],
  );
  const boxSpheres = useMemo(
    () =>
      drawnBoxes.map((box) => {
        const p = boxPlacement(box, gridWidth, gridDepth);
        return { id: box.id, x: p.x, y: p.y, z: p.z, radius: Math.hypot(p.sizeX, p.sizeY, p.sizeZ) / 2 };
      }),
    [drawnBoxes, gridWidth, gridDepth],
  );

  // What decides the shadows cast: the shadow maps are drawn again when any of it changes, not when only
  // the emphasis moves (the box under the crosshair, the selection, a move target glow and cast nothing).
  const shadowCasters = useMemo(
    () => ({}),
    // A token, new whenever one of these changes; it reads none of them.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- its dependencies are what it stands for
    [
      segments,
      floorPlan.lights,
      standingBoxes,
      movingBoxes,
      drawnContainers,
      drawnPosters,
      returnPortalBox,
      graphics,
      cleanupIds,
      props.busyId,
      props.unpacked,
      props.surfaces,
      props.videoSurfaces,
      props.posterSurfaces,
      props.remoteDevices,
      props.incomingLanding,
      props.sourceRelations,
      props.externalDropRequest,
      props.carryBoxId,
      props.carryCabinetId,
      dragBoxId,
      dragCabinetId,
      entryDrag,
    ],
  );
  const videoActive = Boolean(props.activeYouTubePosterId);
  return (
    <>
      <SchedulerLink />
      <FarPlane gridWidth={gridWidth} gridDepth={gridDepth} />
      <CullingTracker pose={pose} gridWidth={gridWidth} gridDepth={gridDepth} current={view} onChange={setView} />
      <Lighting daylight={d} />
      <MemoFloor gridWidth={gridWidth} gridDepth={gridDepth} color={room.floorColor} material={room.floorMaterial} />
      <MemoCeiling gridWidth={gridWidth} gridDepth={gridDepth} color={room.ceilingColor} style={room.ceilingStyle} />
      <MemoWalls segments={segments} gridWidth={gridWidth} gridDepth={gridDepth} />
      <MemoWindowPanes
        segments={segments}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        exteriorColor={levels.windowExterior}
        daylight={d}
        transparent={graphics.transparencyEnabled}
      />
      <MemoDoors
        doors={doors}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        states={doorStates}
        decorations={graphics.decorationsEnabled}
        labels={graphics.labelsEnabled}
      />
      <MemoCeilingLights
        lights={floorPlan.lights}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        fixture={ceilingLook(room.ceilingStyle).fixture}
        factor={factor}
        maxShadowLights={graphics.maxShadowLights}
        shadowResolution={graphics.shadowResolution}
        shadowInvalidation={shadowInvalidation}
      />
      {graphics.floorLinesEnabled && (
        <>
          <MemoGridLines gridWidth={gridWidth} gridDepth={gridDepth} />
          <MemoFloorLines lines={floorPlan.floorLines} gridWidth={gridWidth} gridDepth={gridDepth} />
        </>
      )}
      <MemoBoxInstances
        boxes={standingBoxes}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        selectedId={props.selectedId ?? null}
        hoveredId={hoveredBoxId}
        moveTargetId={moveTargetId}
        busyId={props.busyId ?? null}
        cleanupIds={cleanupIds}
        openBoxId={props.unpacked?.boxId ?? null}
        decorations={graphics.decorationsEnabled}
        transparency={graphics.transparencyEnabled}
      />
      <MemoContainerInstances
        containers={drawnContainers}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        selectedId={props.selectedCabinetId ?? null}
      />
      {returnPortalBox && (
        <ReturnPortal
          box={returnPortalBox}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
          labels={graphics.labelsEnabled}
        />
      )}
      {(props.remoteDevices?.length ?? 0) > 0 && (
        <Avatars
          devices={props.remoteDevices!}
          transparent={graphics.transparencyEnabled}
          labels={graphics.labelsEnabled}
        />
      )}
      {movingBoxes.map((box) => (
        <CarriedGhost
          key={box.id}
          box={box}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
          transparencyEnabled={graphics.transparencyEnabled}
        />
      ))}
      <WallPosters
        posters={drawnPosters}
        segments={segments}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        localMediaEnabled={!(props.readOnly ?? false)}
        transparent={graphics.transparencyEnabled}
        roomId={floorPlan.roomId || room.id}
        programPreviews={props.appPortalPreviews}
        videoSurfaces={props.videoSurfaces}
        posterSurfaces={props.posterSurfaces}
      />
      <SpatialSurfaces
        surfaces={props.surfaces ?? NO_SURFACES}
        world={placementWorld}
        busy={Boolean(props.busyId)}
        callbacks={props}
      />
      {props.unpacked &&
        (() => {
          const opened = boxes.find((box) => box.id === props.unpacked!.boxId);
          return opened ? (
            <FolderView
              box={opened}
              unpacked={props.unpacked}
              entryDrag={entryDrag}
              gridWidth={gridWidth}
              gridDepth={gridDepth}
              labels={graphics.labelsEnabled}
            />
          ) : null;
        })()}
      {graphics.decorationsEnabled && (props.sourceRelations?.length ?? 0) > 0 && (
        <RelationLines relations={props.sourceRelations!} boxes={boxes} gridWidth={gridWidth} gridDepth={gridDepth} />
      )}
      <ExternalDrops
        request={props.externalDropRequest ?? null}
        world={placementWorld}
        onPlacement={props.onExternalDropPlacement}
      />
      <Carrying
        carryBoxId={props.carryBoxId ?? null}
        dragBoxId={dragBoxId}
        onDragChange={setDragBoxId}
        carryCabinetId={props.carryCabinetId ?? null}
        dragCabinetId={dragCabinetId}
        onCabinetDragChange={setDragCabinetId}
        lights={floorPlan.lights}
        onMoveLight={props.onMoveLight}
        onMoveIntoManagedBox={props.onMoveIntoManagedBox}
        onMountBoxOnWall={props.onMountBoxOnWall}
        world={placementWorld}
        walls={segments}
        // A mounted source poster carries its whole box record.
        posters={posters as readonly DraggablePoster[]}
        unpacked={props.unpacked ?? null}
        onMoveWallPoster={props.onMoveWallPoster}
        onRestoreSourcePoster={props.onRestoreSourcePoster}
        entryDrag={entryDrag}
        onEntryDragChange={setEntryDrag}
        onMoveTargetChange={setMoveTargetId}
        onMoveManagedEntry={props.onMoveManagedEntry}
        readOnly={props.readOnly ?? false}
        onMove={props.onMove}
        onMoveCabinet={props.onMoveCabinet}
        onCarryComplete={props.onCarryComplete}
      />
      {graphics.labelsEnabled &&
        drawnBoxes.map((box) => {
          const look = boxLook({
            moving: movingIds.has(box.id),
            available: (box.status ?? "available") === "available",
            busy: box.id === props.busyId,
            cleanupSelected: cleanupIds.has(box.id),
            transparencyEnabled: graphics.transparencyEnabled,
          });
          // A folder box carries its name on its four sides; a file has its name above it.
          if (box.sourceKind !== "file") {
            if (movingIds.has(box.id) || box.id === returnPortalId) return null;
            const place = folderBoxLabelPlaces(box, gridWidth, gridDepth);
            return (
              <SurfaceLabels
                key={box.id}
                position={place.position}
                yaw={place.yaw}
                faces={place.faces}
                text={folderBoxTitle(box.name, box.newItemCount, translate("scene.incomingLanding.new"))}
                background={box.color}
                opacity={look.labelOpacity}
              />
            );
          }
          const p = boxPlacement(box, gridWidth, gridDepth);
          return (
            <WorldLabel
              key={box.id}
              position={[p.x, (box.gridY + boxExtent(box.size).levels) * 0.88 + FILE_LABEL_LIFT, p.z]}
              title={box.name}
              eyebrow={`◆ ${translate(fileKindLabelKey(fileKindOf(box.name)))}`}
              emphasised={box.id === props.selectedId}
              opacity={look.labelOpacity}
            />
          );
        })}
      {props.incomingLanding && (
        <IncomingLanding
          gridX={props.incomingLanding.gridX}
          gridZ={props.incomingLanding.gridZ}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
          transparent={graphics.transparencyEnabled}
          labels={graphics.labelsEnabled}
        />
      )}
      <WalkerShadow pose={pose} />
      <WalkerController
        {...props}
        roomId={floorPlan.roomId || room.id}
        segments={segments}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        doors={doors}
        locks={locks}
        unlockedDoorIds={unlocked}
        walkMap={walkMap}
        boxNames={boxNames}
        doorStates={doorStates}
        pose={pose}
        memory={memory}
        walkSpeed={preferences?.walkSpeed ?? DEFAULT_WALK_SPEED}
        keyboardLookSpeed={preferences?.keyboardLookSpeed ?? DEFAULT_KEYBOARD_LOOK_SPEED}
        fieldOfView={preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW}
        overlayOpen={props.overlayOpen ?? false}
        allowMovementWhenOverlayOpen={props.allowMovementWhenOverlayOpen ?? false}
        allowFieldOfViewZoomWhenOverlayOpen={props.allowFieldOfViewZoomWhenOverlayOpen ?? false}
        videoActive={videoActive}
        busy={Boolean(props.busyId)}
        teleportRequest={props.teleportRequest ?? null}
        resumeLookRequest={props.resumeLookRequest ?? 0}
        readOnly={props.readOnly ?? false}
        selectedId={props.selectedId ?? null}
        returnPortalId={props.returnPortalId ?? null}
        boxSpheres={boxSpheres}
        onCrosshairBoxChange={setHoveredBoxId}
        carrying={Boolean(props.carryBoxId || props.carryCabinetId)}
        placementWorld={placementWorld}
        cleanupSelection={(props.cleanupSelectedIds?.length ?? 0) > 0}
        folderViewOpen={Boolean(props.unpacked)}
      />
      {graphics.maxShadowLights > 0 && (
        <ShadowUpdates pose={pose} doorStates={doorStates} invalidation={shadowInvalidation} casters={shadowCasters} />
      )}
    </>
  );
}

/** The carried box at its old place, drawn as moving. */
function CarriedGhost({
  box,
  gridWidth,
  gridDepth,
  transparencyEnabled,
}: {
  box: RoomSceneProps["world"]["boxes"][number];
  gridWidth: number;
  gridDepth: number;
  transparencyEnabled: boolean;
}) {
  const p = boxPlacement(box, gridWidth, gridDepth);
  const look = boxLook({ moving: true, available: true, busy: false, cleanupSelected: false, transparencyEnabled });
  return (
    <mesh position={[p.x, p.y, p.z]} scale={[p.sizeX - 0.05, p.sizeY - 0.05, p.sizeZ - 0.05]} raycast={() => null}>
      <boxGeometry />
      <meshStandardMaterial
        color={box.color}
        transparent={look.transparent}
        opacity={look.opacity}
        depthWrite={look.depthWrite}
      />
    </mesh>
  );
}

/** The camera's far plane reaches across the whole room. */
export function farPlane(gridWidth: number, gridDepth: number): number {
  return Math.ceil(Math.sqrt(gridWidth * gridWidth + gridDepth * gridDepth + WALL_HEIGHT * WALL_HEIGHT) + 8);
}

export function RoomScene(props: RoomSceneProps) {
  const graphics: GraphicsPreferences = props.preferences?.graphics ?? DEFAULT_GRAPHICS;
  const scheduler = useMemo(() => new RenderActivityScheduler(), []);
  useVisibility(scheduler);
  useEffect(() => scheduler.setMaximumFps(graphics.frameRateLimit), [scheduler, graphics.frameRateLimit]);
  // The walker's floor pose and the door leaves outlive a rebuilt canvas.
  const pose = useMemo<PlayerPose>(() => ({ x: 0, z: 10, yaw: 0 }), []);
  const doorStates = useMemo(() => new Map<string, DoorState>(), []);
  const memory = useMemo<WalkerMemory>(() => ({ lastTeleport: null, lastResume: 0 }), []);
  const [devicePixelRatio, setDevicePixelRatio] = useState(() =>
    typeof window !== "undefined" ? window.devicePixelRatio : 1,
  );
  useEffect(() => {
    const update = () => setDevicePixelRatio(window.devicePixelRatio);
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  const { gridWidth, gridDepth } = props.world.room;
  const shadows = shadowSettings(graphics);
  const shadowMap = useMemo(
    () => (shadows.enabled ? { type: shadows.mapType } : false),
    [shadows.enabled, shadows.mapType],
  );
  const label = props.ariaLabel ?? translate("scene.roomScene.firstPersonNumberDRoomWithRegisteredFoldersAnd");
  const pulse = () => scheduler.pulse("input");

  return (
    <GraphicsContext.Provider value={graphics}>
      <SchedulerContext.Provider value={scheduler}>
        <Canvas
          // Anti-aliasing cannot change on a live context, and shadow maps decide every material's program.
          key={`${graphics.antiAliasing ? "aa" : "plain"}:${shadows.enabled ? "shadows" : "flat"}`}
          frameloop="demand"
          dpr={renderPixelRatio(devicePixelRatio, graphics.resolutionScalePercent)}
          gl={{ antialias: graphics.antiAliasing, alpha: false, powerPreference: "high-performance" }}
          shadows={shadowMap}
          camera={{
            fov: props.preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW,
            near: 0.06,
            far: farPlane(gridWidth, gridDepth),
            position: [0, 1.65, 10],
          }}
          style={{ width: "100%", height: "100%", display: "block" }}
          onCreated={({ gl }) => {
            const canvas = gl.domElement;
            canvas.id = SCENE_ELEMENT_ID;
            canvas.tabIndex = 0;
            canvas.setAttribute("aria-label", label);
            canvas.style.outline = "none";
            // Read by the frame-rate figures: the frames the room drew, not the animation frames that passed.
            Object.defineProperty(canvas, "drawnFrames", { get: () => scheduler.framesDrawn, configurable: true });
            gl.toneMapping = THREE.ACESFilmicToneMapping;
            gl.outputColorSpace = THREE.SRGBColorSpace;
          }}
          onKeyDown={pulse}
        >
          <RoomContent {...props} pose={pose} doorStates={doorStates} memory={memory} />
        </Canvas>
      </SchedulerContext.Provider>
    </GraphicsContext.Provider>
  );
}

export default RoomScene;
