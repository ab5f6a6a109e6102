// Everything drawn inside the room's canvas, in drawing order: the frame loop's links, the built room, the
// drawn boxes and containers, posters, screens, the open folder, the carry and its previews, labels, and
// the walker with its shadow; the room's own state (what is dragged, hovered and aimed at) lives here.

import { memo, useMemo, useState } from "react";
import { useSourceValue, valueSource, type ValueSource } from "../../common/valueSource";
import type { DraggablePoster, EntryDrag } from "../carrying";
import type { RoomSceneProps } from "../roomSceneProps";
import { useGraphics } from "../sceneSettings";
import type { PlayerPose } from "../types";
import { useWallVideoPolicy } from "../useWallVideoPolicy";
import { DEFAULT_FIELD_OF_VIEW, DEFAULT_KEYBOARD_LOOK_SPEED, DEFAULT_WALK_SPEED, type DoorState } from "../walker";
import { Avatars } from "./Avatars";
import { BoxInstances, ContainerInstances } from "./Boxes";
import { BoxLabels } from "./BoxLabels";
import { FarPlane, SchedulerLink } from "./CanvasLinks";
import { CarriedGhost } from "./CarriedGhost";
import { Carrying } from "./Carrying";
import { CullingTracker } from "./CullingTracker";
import { ExternalDrops } from "./ExternalDrops";
import { FolderView } from "./FolderView";
import { IncomingLanding } from "./IncomingLanding";
import { RelationLines } from "./RelationLines";
import { ReturnPortal } from "./ReturnPortal";
import { RoomStructure } from "./RoomStructure";
import { ShadowUpdates, type ShadowInvalidation } from "./ShadowUpdates";
import { SpatialSurfaces, type RoomSurface } from "./SpatialSurfaces";
import { useDaylight } from "./useDaylight";
import { useDrawnObjects } from "./useDrawnObjects";
import { useMovingObjects } from "./useMovingObjects";
import { useRoomPlan } from "./useRoomPlan";
import { WalkerController } from "./WalkerController";
import type { WalkerMemory } from "./walkerProps";
import { WalkerShadow } from "./WalkerShadow";
import { WallPosters } from "./WallPosters";

// The boxes and containers redraw only when their own inputs change.
const MemoBoxInstances = memo(BoxInstances);
const MemoContainerInstances = memo(ContainerInstances);
// The names, hundreds of components in a full room, likewise.
const MemoBoxLabels = memo(BoxLabels);

/** The boxes with the one under the crosshair emphasised. That box changes several times a second while the
 *  walker turns across boxes; only the boxes draw again then, not the whole room with its names. */
const AimedBoxInstances = memo(function AimedBoxInstances({
  aimed,
  ...props
}: Omit<Parameters<typeof BoxInstances>[0], "hoveredId"> & { aimed: ValueSource<string | null> }) {
  return <MemoBoxInstances {...props} hoveredId={useSourceValue(aimed)} />;
});

const NO_SURFACES: readonly RoomSurface[] = [];

export function RoomContent(
  props: RoomSceneProps & { pose: PlayerPose; doorStates: Map<string, DoorState>; memory: WalkerMemory },
) {
  const { world, preferences, pose, doorStates, memory } = props;
  const shadowInvalidation = useMemo<ShadowInvalidation>(() => ({ dirty: true }), []);
  const graphics = useGraphics();
  const { room, floorPlan, boxes } = world;
  const gridWidth = room.gridWidth;
  const gridDepth = room.gridDepth;
  const plan = useRoomPlan(world, props.unlockedDoorIds);
  const { segments, containers, posters, placementWorld } = plan;
  const light = useDaylight(preferences);
  const roomId = floorPlan.roomId || room.id;
  useWallVideoPolicy(preferences, roomId);

  const { view, setView, drawnIds, drawnBoxes, drawnPosters, boxSpheres } = useDrawnObjects({
    pose,
    gridWidth,
    gridDepth,
    boxes,
    containers,
    posters,
    segmentsById: plan.segmentsById,
    priorityIds: [props.selectedId, props.busyId, props.activeYouTubePosterId],
    // A placement not yet taken: the walker stands there by the frame this render asks for.
    placed: props.teleportRequest && props.teleportRequest.id !== memory.lastTeleport ? props.teleportRequest : null,
  });
  const cleanupIds = useMemo(() => new Set(props.cleanupSelectedIds ?? []), [props.cleanupSelectedIds]);
  // The carried or dragged box stays in place as a faint ghost; its preview shows where it would go.
  const [dragBoxId, setDragBoxId] = useState<string | null>(null);
  const [dragCabinetId, setDragCabinetId] = useState<string | null>(null);
  const [entryDrag, setEntryDrag] = useState<EntryDrag | null>(null);
  const aimedBox = useMemo(() => valueSource<string | null>(null), []);
  const [moveTargetId, setMoveTargetId] = useState<string | null>(null);
  const returnPortalId = props.returnPortalId ?? null;
  const { movingIds, standingBoxes, returnPortalBox, movingBoxes, drawnContainers } = useMovingObjects({
    movingId: props.carryBoxId ?? dragBoxId,
    movingCabinetId: props.carryCabinetId ?? dragCabinetId,
    returnPortalId,
    boxes,
    containers,
    drawnBoxes,
    drawnIds,
  });

  // What decides the shadows cast; the emphasis (the box under the crosshair, the selection, a move
  // target's glow) casts nothing, so it is not among them.
  const shadowCasters = [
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
  ];
  const focusedEntryId = props.unpacked?.focusedEntryId ?? null;
  const focusedKind = props.unpacked?.entries.find((entry) => entry.id === focusedEntryId)?.kind;
  const focusedEntry = useMemo(
    () => (focusedEntryId && focusedKind ? { entryId: focusedEntryId, entryKind: focusedKind } : null),
    [focusedEntryId, focusedKind],
  );
  const opened = props.unpacked ? boxes.find((box) => box.id === props.unpacked!.boxId) : undefined;
  return (
    <>
      <SchedulerLink />
      <FarPlane gridWidth={gridWidth} gridDepth={gridDepth} />
      <CullingTracker pose={pose} gridWidth={gridWidth} gridDepth={gridDepth} current={view} onChange={setView} />
      <RoomStructure
        world={world}
        segments={segments}
        doors={plan.doors}
        doorStates={doorStates}
        daylight={light.daylight}
        factor={light.factor}
        levels={light.levels}
        shadowInvalidation={shadowInvalidation}
      />
      <AimedBoxInstances
        boxes={standingBoxes}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        selectedId={props.selectedId ?? null}
        aimed={aimedBox}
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
        roomId={roomId}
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
      {props.unpacked && opened ? (
        <FolderView
          box={opened}
          unpacked={props.unpacked}
          entryDrag={entryDrag}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
          labels={graphics.labelsEnabled}
        />
      ) : null}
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
      {graphics.labelsEnabled && (
        <MemoBoxLabels
          boxes={drawnBoxes}
          movingIds={movingIds}
          busyId={props.busyId}
          selectedId={props.selectedId}
          cleanupIds={cleanupIds}
          returnPortalId={returnPortalId}
          transparencyEnabled={graphics.transparencyEnabled}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
        />
      )}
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
        roomId={roomId}
        segments={segments}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        doors={plan.doors}
        locks={plan.locks}
        unlockedDoorIds={plan.unlocked}
        walkMap={plan.walkMap}
        boxNames={plan.boxNames}
        doorStates={doorStates}
        pose={pose}
        memory={memory}
        walkSpeed={preferences?.walkSpeed ?? DEFAULT_WALK_SPEED}
        keyboardLookSpeed={preferences?.keyboardLookSpeed ?? DEFAULT_KEYBOARD_LOOK_SPEED}
        fieldOfView={preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW}
        overlayOpen={props.overlayOpen ?? false}
        allowMovementWhenOverlayOpen={props.allowMovementWhenOverlayOpen ?? false}
        allowFieldOfViewZoomWhenOverlayOpen={props.allowFieldOfViewZoomWhenOverlayOpen ?? false}
        videoActive={Boolean(props.activeYouTubePosterId)}
        busy={Boolean(props.busyId)}
        teleportRequest={props.teleportRequest ?? null}
        resumeLookRequest={props.resumeLookRequest ?? 0}
        readOnly={props.readOnly ?? false}
        selectedId={props.selectedId ?? null}
        returnPortalId={returnPortalId}
        boxSpheres={boxSpheres}
        onCrosshairBoxChange={aimedBox.set}
        carrying={Boolean(props.carryBoxId || props.carryCabinetId)}
        placementWorld={placementWorld}
        cleanupSelection={(props.cleanupSelectedIds?.length ?? 0) > 0}
        folderViewOpen={Boolean(props.unpacked)}
        focusedEntry={focusedEntry}
      />
      {graphics.maxShadowLights > 0 && (
        <ShadowUpdates pose={pose} doorStates={doorStates} invalidation={shadowInvalidation} casters={shadowCasters} />
      )}
    </>
  );
}
