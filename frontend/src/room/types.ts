// The parts of the client's wire records that the room reads, and the room's own floor geometry. They are
// structural, so the full records are accepted wherever these are asked for.

import type {
  BoxDto,
  DoorLockDto,
  FloorLineDto,
  FloorPlanDto,
  GraphicsPreferencesDto,
  PlanLightDto,
  PlanSegmentDto,
  PreferencesDto,
  StorageContainerDto,
  WorldDto,
} from "../client/records";

export type {
  BoundarySide,
  BoxSize,
  CeilingStyle,
  ContainerKind,
  DoorSide,
  FloorMaterial,
  LightingMode,
  PlayerPose,
  SegmentKind,
  SegmentOrientation,
} from "../client/records";

export type PlanSegment = PlanSegmentDto;

export type FloorLine = FloorLineDto;

export type GraphicsPreferences = GraphicsPreferencesDto;

export type PlanLight = Pick<PlanLightDto, "id" | "gridX" | "gridZ">;

export type DoorLock = Pick<DoorLockDto, "segmentId" | "lockedSide">;

export type StorageContainer = Pick<StorageContainerDto, "id" | "kind" | "gridX" | "gridZ" | "rotationQuarterTurns"> &
  Partial<Pick<StorageContainerDto, "revision">>;

export type RoomBox = Pick<
  BoxDto,
  "id" | "name" | "color" | "size" | "gridX" | "gridY" | "gridZ" | "rotationQuarterTurns"
> &
  Partial<Pick<BoxDto, "status" | "sourceKind" | "revision" | "managed" | "newItemCount">>;

export interface FloorPlan extends Pick<FloorPlanDto, "roomId" | "gridWidth" | "gridDepth"> {
  segments: readonly PlanSegment[];
  boundarySegments?: readonly PlanSegment[];
  doorLocks: readonly DoorLock[];
  lights: readonly PlanLight[];
  floorLines: readonly FloorLine[];
  cabinets?: readonly StorageContainer[] | null;
}

export type RoomSurfaces = Pick<
  WorldDto,
  | "id"
  | "gridWidth"
  | "gridDepth"
  | "ceilingColor"
  | "ceilingStyle"
  | "floorColor"
  | "floorMaterial"
  | "boundaryNorthColor"
  | "boundarySouthColor"
  | "boundaryWestColor"
  | "boundaryEastColor"
>;

export interface BoundaryWallColors {
  north: string;
  south: string;
  west: string;
  east: string;
}

export type RoomPreferences = Pick<
  PreferencesDto,
  | "walkSpeed"
  | "keyboardLookSpeed"
  | "fieldOfView"
  | "lightingMode"
  | "lightBrightness"
  | "latitude"
  | "longitude"
  | "graphics"
> &
  // The wall videos' playback policy; the defaults stand in where a host leaves it out.
  Partial<Pick<PreferencesDto, "maxActiveVideos" | "pauseVideosOutOfView" | "pauseVideosOutsideActiveRoom">>;

/** The world view the core delivers (its bootstrap record), as far as the room reads it. */
export interface RoomWorldView {
  room: RoomSurfaces;
  boxes: readonly RoomBox[];
  floorPlan: FloorPlan;
}

/** A point on the floor in world metres. */
export interface FloorPoint {
  x: number;
  z: number;
}

/** An axis-aligned rectangle on the floor in grid cells: [minX, maxX) × [minZ, maxZ). */
export interface CellRect {
  minX: number;
  minZ: number;
  maxX: number;
  maxZ: number;
}
