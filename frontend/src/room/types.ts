// The parts of the core's world records that the room reads. They are structural, so the full records of
// the client are accepted wherever these are asked for.

export type SegmentOrientation = 'horizontal' | 'vertical';
export type SegmentKind = 'wall' | 'door' | 'window';
export type BoundarySide = 'north' | 'south' | 'west' | 'east';
export type DoorSide = 'negative' | 'positive';
export type BoxSize = 'normal' | 'wide' | 'deep' | 'high' | 'large';
export type ContainerKind = 'box' | 'cabinet';
export type FloorMaterial = 'solid' | 'concrete' | 'wood' | 'tiles' | 'carpet' | 'rubber' | 'grass';
export type CeilingStyle =
  | 'smooth'
  | 'office_grid'
  | 'industrial_concrete'
  | 'wood_slats'
  | 'technical_metal'
  | 'acoustic_panels';
export type LightingMode = 'manual' | 'astronomical';

export interface PlanSegment {
  id: string;
  gridX: number;
  gridZ: number;
  orientation: SegmentOrientation;
  kind: SegmentKind;
  span?: number | null;
  color: string;
  negativeColor: string;
  positiveColor: string;
  boundarySide?: BoundarySide | null;
  label?: string | null;
  portalTargetRoomId?: string | null;
  internetTargetUrl?: string | null;
  revision: number;
}

export interface PlanLight {
  id: string;
  gridX: number;
  gridZ: number;
}

export interface FloorLine {
  id: string;
  startGridX: number;
  startGridZ: number;
  endGridX: number;
  endGridZ: number;
  color: string;
}

export interface DoorLock {
  segmentId: string;
  lockedSide: DoorSide;
}

export interface StorageContainer {
  id: string;
  kind: ContainerKind;
  gridX: number;
  gridZ: number;
  rotationQuarterTurns: number;
}

export interface RoomBox {
  id: string;
  name: string;
  color: string;
  size: BoxSize;
  gridX: number;
  gridY: number;
  gridZ: number;
  rotationQuarterTurns: number;
  status?: string;
  sourceKind?: string;
}

export interface FloorPlan {
  roomId: string;
  gridWidth: number;
  gridDepth: number;
  segments: readonly PlanSegment[];
  boundarySegments?: readonly PlanSegment[];
  doorLocks: readonly DoorLock[];
  lights: readonly PlanLight[];
  floorLines: readonly FloorLine[];
  cabinets?: readonly StorageContainer[] | null;
}

export interface RoomSurfaces {
  id: string;
  gridWidth: number;
  gridDepth: number;
  ceilingColor: string;
  ceilingStyle: CeilingStyle;
  floorColor: string;
  floorMaterial: FloorMaterial;
  boundaryNorthColor: string;
  boundarySouthColor: string;
  boundaryWestColor: string;
  boundaryEastColor: string;
}

export interface BoundaryWallColors {
  north: string;
  south: string;
  west: string;
  east: string;
}

export interface GraphicsPreferences {
  renderDistanceChunks: number;
  maxRenderedObjects: number | null;
  frameRateLimit: number | null;
  resolutionScalePercent: number;
  antiAliasing: boolean;
  maxShadowLights: number;
  shadowResolution: number;
  labelsEnabled: boolean;
  postersEnabled: boolean;
  transparencyEnabled: boolean;
  decorationsEnabled: boolean;
  floorLinesEnabled: boolean;
}

export interface RoomPreferences {
  walkSpeed: number;
  keyboardLookSpeed: number;
  fieldOfView: number;
  lightingMode: LightingMode;
  lightBrightness: number;
  latitude: number;
  longitude: number;
  graphics: GraphicsPreferences;
}

/** The world view the core delivers (its bootstrap record), as far as the room reads it. */
export interface RoomWorldView {
  room: RoomSurfaces;
  boxes: readonly RoomBox[];
  floorPlan: FloorPlan;
}

export interface PlayerPose {
  x: number;
  z: number;
  yaw: number;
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
