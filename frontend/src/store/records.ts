// The records the store holds, as the core writes them (camelCase wire names). Only the members the
// store and the application view read are spelled out; everything else travels through unchanged.

export interface CommandError {
  code: string;
  message: string;
  retryable: boolean;
}

export interface StartupWorldDto {
  id: string;
  name: string;
  passwordProtected: boolean;
  loadable: boolean;
}

export interface GraphicsPreferencesDto {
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

export interface PreferencesDto {
  language: string;
  appearanceTheme: "light" | "dark";
  walkSpeed: number;
  keyboardLookSpeed: number;
  fieldOfView: number;
  soundEnabled: boolean;
  graphics: GraphicsPreferencesDto;
  [member: string]: unknown;
}

export interface WorldDto {
  id: string;
  name: string;
  gridWidth: number;
  gridDepth: number;
  passwordProtected: boolean;
  entryX: number;
  entryZ: number;
  entryYaw: number;
  playerX: number;
  playerZ: number;
  playerYaw: number;
  revision: number;
  [member: string]: unknown;
}

export interface BoxDto {
  id: string;
  roomId: string;
  name: string;
  gridX: number;
  gridY: number;
  gridZ: number;
  rotationQuarterTurns: number;
  revision: number;
  [member: string]: unknown;
}

export interface FloorPlanDto {
  roomId: string;
  gridWidth: number;
  gridDepth: number;
  [member: string]: unknown;
}

export interface ManagedSyncConfigDto {
  homeRoomId: string;
  landingGridX: number;
  landingGridZ: number;
  revision: number;
}

export interface WorkspaceStatusDto {
  status: string;
  workspaceIdShort: string;
  [member: string]: unknown;
}

export interface WorkspaceSessionDto {
  worldId?: string;
  [member: string]: unknown;
}

export interface UndoStatusDto {
  canUndo: boolean;
  label: string | null;
}

export interface StartupIndexDto {
  worlds: StartupWorldDto[];
  preferences: PreferencesDto;
  lastOpenedWorldId: string;
  backupWarning?: string;
  managedSync?: ManagedSyncConfigDto;
  workspace?: WorkspaceStatusDto;
}

export interface BootstrapDto {
  rooms: WorldDto[];
  room: WorldDto;
  boxes: BoxDto[];
  floorPlan: FloorPlanDto;
  preferences: PreferencesDto;
  managedSync?: ManagedSyncConfigDto;
}

export interface WorldStateDto {
  rooms: WorldDto[];
  preferences: PreferencesDto;
  activeRoomId: string;
  bootstrap: BootstrapDto | null;
  backupWarning?: string;
  managedSync?: ManagedSyncConfigDto;
  workspace?: WorkspaceStatusDto;
}

export interface WorldSwitchDto {
  bootstrap: BootstrapDto;
  workspaceSession: WorkspaceSessionDto;
}

export interface PackageImportResultDto {
  bootstrap: BootstrapDto;
  workspaceSession: WorkspaceSessionDto;
  sourceCount: number;
  warnings: string[];
}

export interface PlayerPose {
  x: number;
  z: number;
  yaw: number;
}
