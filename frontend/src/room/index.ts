// The 3D room: the scene component (loaded lazily by the views that show it) and the pure geometry,
// movement and graphics rules that other views share.

export type { RoomSceneProps } from "./RoomScene";
export type { TeleportRequest, WalkerCallbacks } from "./scene/WalkerController";
export type * from "./types";
export {
  BODY_RADIUS,
  BOX_EXTENTS,
  BOX_LEVEL_HEIGHT,
  WALL_HEIGHT,
  WALL_THICKNESS,
  boxFootprint,
  buildBoundarySegments,
  cellAt,
  containerFootprint,
  footprintCellAt,
  footprintCentre,
  gridToMetreX,
  gridToMetreZ,
  insideRoomBounds,
  isEditableTarget,
  normaliseQuarterTurns,
  roomSegments,
  worldSegments,
  segmentCentre,
  segmentCrossesFootprint,
  segmentSide,
} from "./geometry";
export {
  DEFAULT_GRAPHICS,
  GRAPHICS_PRESETS,
  GRAPHICS_PRESET_NAMES,
  graphicsProfileName,
  renderPixelRatio,
  type GraphicsPresetName,
  type GraphicsProfileName,
} from "./graphicsPresets";
export { ceilingLightFactor, daylight, daylightFromElevation, sunElevationDegrees } from "./lighting";
export { chunkWindow, cullObjects } from "./culling";
export { isWalkablePoint, WalkMap } from "./walkability";
export { blockingLockedDoor } from "./lockedDoorSearch";
export { isMovementKey, nextSelection, turnDirection } from "./keys";
export {
  clampFreePoint,
  clampSegmentAnchor,
  editorPan,
  editorZoom,
  editorZoomStep,
  isOpeningKind,
  rasteriseWallLine,
  segmentEditorKey,
} from "./planEditing";
export { enterLookMode, exitLookMode, isLookModeActive } from "./lookMode";

/** The scene module itself, for a lazily loaded view: `lazy(loadRoomScene)`. */
export const loadRoomScene = () => import("./RoomScene");
