// The room full-window with the crosshair over it; loaded on demand, with the 3D engine.

import { DEFAULT_GRAPHICS } from "../room/graphicsPresets";
import type { RoomPreferences, RoomSceneProps, RoomWorldView } from "../room";
import { RoomScene } from "../room/RoomScene";
import type { BoxDto, FloorPlanDto, PlayerPose, PreferencesDto, WorldDto } from "../store/records";

/** The room's selection, carry and context inputs and callbacks, handed through unchanged. */
export type RoomInteraction = Pick<
  RoomSceneProps,
  | "selectedId"
  | "selectedCabinetId"
  | "carryBoxId"
  | "carryCabinetId"
  | "cleanupSelectedIds"
  | "resumeLookRequest"
  | "onSelect"
  | "onSelectCabinet"
  | "onToggleCleanupSelection"
  | "onToggleManagedEntrySelection"
  | "onMoveManagedEntry"
  | "onContext"
  | "onMove"
  | "onMoveCabinet"
  | "onMoveLight"
  | "onMoveIntoManagedBox"
  | "onMountBoxOnWall"
  | "onMoveWallPoster"
  | "onRestoreSourcePoster"
  | "onCarryComplete"
  | "onCrosshairTargetChange"
  | "externalDropRequest"
  | "sourceRelations"
  | "onExternalDropPlacement"
  | "unpacked"
  | "onLaunchPoster"
  | "onOpen"
  | "onOpenFolderEntry"
  | "onOpenFileEntry"
  | "onDoorDoubleClick"
  | "onGroundDoubleClick"
  | "onDoorBlocked"
  | "onSegmentClick"
  | "onPosterContext"
  | "onCeilingClick"
  | "onAddStorageContainer"
  | "onAddManagedItem"
  | "unlockedDoorIds"
  | "onInternetPortalEnter"
  | "remoteDevices"
  | "surfaces"
  | "videoSurfaces"
  | "posterSurfaces"
  | "onFocusWorkspaceItem"
  | "onMoveWorkspaceItem"
  | "onWorkspaceTransformDragging"
  | "appPortalPreviews"
>;

export interface RoomStageProps {
  interaction?: RoomInteraction;
  room: WorldDto;
  boxes: BoxDto[];
  floorPlan: FloorPlanDto;
  preferences: PreferencesDto | null;
  teleportRequest: { id: number; pose: PlayerPose } | null;
  overlayOpen: boolean;
  allowMovementWhenOverlayOpen: boolean;
  allowFieldOfViewZoomWhenOverlayOpen: boolean;
  busyId: string | null;
  onPlayerPoseChange(pose: PlayerPose): void;
}

// Used while the preferences are not loaded yet.
const DEFAULT_PREFERENCES: Omit<RoomPreferences, "graphics"> = {
  walkSpeed: 8.5,
  keyboardLookSpeed: 1.8,
  fieldOfView: 72,
  lightingMode: "manual",
  lightBrightness: 1,
  latitude: 52.3676,
  longitude: 4.9041,
};

export default function RoomStage(props: RoomStageProps) {
  const world: RoomWorldView = { room: props.room, boxes: props.boxes, floorPlan: props.floorPlan };
  const preferences: RoomPreferences = { ...DEFAULT_PREFERENCES, graphics: DEFAULT_GRAPHICS, ...props.preferences };
  return (
    <>
      <RoomScene
        {...props.interaction}
        world={world}
        preferences={preferences}
        teleportRequest={props.teleportRequest}
        overlayOpen={props.overlayOpen}
        allowMovementWhenOverlayOpen={props.allowMovementWhenOverlayOpen}
        allowFieldOfViewZoomWhenOverlayOpen={props.allowFieldOfViewZoomWhenOverlayOpen}
        busyId={props.busyId}
        onPlayerPoseChange={props.onPlayerPoseChange}
      />
      <div className="vt-crosshair" aria-hidden="true" />
    </>
  );
}
