// Records as the core sends and receives them (camelCase members): the one definition the client, the
// store and the room share. The client passes them through unchanged; the members named here are the
// ones the interface reads, the rest stay open. Small records that are sent or compared whole are closed.

import type { CommandError } from "./errors";

export type JsonValue = string | number | boolean | null | JsonValue[] | { [member: string]: JsonValue };
export interface JsonRecord {
  [member: string]: unknown;
}

// Value sets of the world records.
export type SegmentOrientation = "horizontal" | "vertical";
export type SegmentKind = "wall" | "door" | "window";
export type BoundarySide = "north" | "south" | "west" | "east";
export type DoorSide = "negative" | "positive";
export type BoxSize = "normal" | "wide" | "deep" | "high" | "large";
export type ContainerKind = "box" | "cabinet";
export type FloorMaterial = "solid" | "concrete" | "wood" | "tiles" | "carpet" | "rubber" | "grass";
export type CeilingStyle =
  "smooth" | "office_grid" | "industrial_concrete" | "wood_slats" | "technical_metal" | "acoustic_panels";
export type LightingMode = "manual" | "astronomical";

export type AppPortalBoundsDto = JsonRecord;

/** One loaded world with everything the room and the floor-plan editor show. */
export interface BootstrapDto extends JsonRecord {
  rooms: WorldDto[];
  room: WorldDto;
  boxes: BoxDto[];
  floorPlan: FloorPlanDto;
  preferences: PreferencesDto;
  managedSync?: ManagedSyncConfigDto;
}

export interface BoxChangeDto extends JsonRecord {
  boxes: BoxDto[];
  removedBoxIds: string[];
  affectedCount: number;
}

export interface BoxDto extends JsonRecord {
  id: string;
  roomId: string;
  name: string;
  color: string;
  size: BoxSize;
  gridX: number;
  /** The stack level. */
  gridY: number;
  gridZ: number;
  rotationQuarterTurns: number;
  revision: number;
  managed: boolean;
  sourceKind: string;
  status: string;
  newItemCount?: number;
}

/** A box as a command's selection names it; sent whole. */
export interface BoxSelectionDto {
  id: string;
  revision: number;
}

export interface ContainerBoxesDto extends JsonRecord {
  boxes: BoxDto[];
  container: StorageContainerDto;
}
/** A new managed entry and the folder-view page that holds it. */
export interface CreatedEntryDto extends JsonRecord {
  kind: string;
  name: string;
  page: number;
}

export type DevicePresenceListDto = JsonRecord;
export type DevicePresenceSettingsDto = JsonRecord;
export type DevicePresenceUpdateInput = JsonRecord;
/** The answer that opens a lock never reaches the interface. */
export interface DoorLockDto extends JsonRecord {
  segmentId: string;
  /** The side from which the door is locked. */
  lockedSide: DoorSide;
  question: string;
  timeoutSeconds: number;
  revision: number;
}
export interface DownloadResult extends JsonRecord {
  fileName: string;
}

export type EntryPropertiesDto = JsonRecord;
/** Messages of the drop channel. */
export type ExternalDropEvent =
  { kind: "dropped"; dropId: string; clientX: number; clientY: number } | { kind: "rejected"; error: string };

export interface FloorLineDto extends JsonRecord {
  id: string;
  startGridX: number;
  startGridZ: number;
  endGridX: number;
  endGridZ: number;
  color: string;
}

export interface FloorPlanDto extends JsonRecord {
  roomId: string;
  gridWidth: number;
  gridDepth: number;
  /** The inner segments. */
  segments: PlanSegmentDto[];
  /** The stored outer-wall segments. */
  boundarySegments?: PlanSegmentDto[];
  floorLines: FloorLineDto[];
  lights: PlanLightDto[];
  doorLocks: DoorLockDto[];
  wallPosters: WallPosterDto[];
  cabinets?: StorageContainerDto[] | null;
}

export type FolderViewDto = JsonRecord;
/** Device-local; sent whole. */
export interface GraphicsPreferencesDto {
  renderDistanceChunks: number;
  /** null: unlimited. */
  maxRenderedObjects: number | null;
  /** Frames per second; null: unlimited. */
  frameRateLimit: number | null;
  resolutionScalePercent: number;
  antiAliasing: boolean;
  /** 0: no shadows. */
  maxShadowLights: number;
  shadowResolution: number;
  labelsEnabled: boolean;
  postersEnabled: boolean;
  transparencyEnabled: boolean;
  decorationsEnabled: boolean;
  floorLinesEnabled: boolean;
}
export type InternetContentDto = JsonRecord;
export type InternetWorldChunksDto = JsonRecord;
export type InternetWorldSessionDto = JsonRecord;
/** A managed file or folder as a command's selection names it; sent whole. */
export interface ManagedEntrySelectionDto {
  id: string;
  /** "file" or "directory". */
  kind: string;
}

export interface ManagedSyncConfigDto {
  homeRoomId: string;
  landingGridX: number;
  landingGridZ: number;
  revision: number;
}
export interface ManagedSyncResultDto extends JsonRecord {
  config: ManagedSyncConfigDto;
  processedEntries: number;
  queuedEntries: number;
  createdObjects: number;
  preservedObjects: number;
  newNestedItems: number;
  skippedEntries: number;
  /** Milliseconds since the epoch. */
  scannedAt: number;
  hasMore: boolean;
  boxes: BoxDto[];
  removedBoxIds: string[];
  removedWallPosterIds: string[];
}

export interface PackageImportResultDto extends JsonRecord {
  bootstrap: BootstrapDto;
  workspaceSession: WorkspaceSessionDto;
  sourceCount: number;
  warnings: string[];
}

export type PlanElementSelectionDto = JsonRecord;

export interface PlanLightDto extends JsonRecord {
  id: string;
  gridX: number;
  gridZ: number;
  revision: number;
}

export interface PlanSegmentDto extends JsonRecord {
  id: string;
  gridX: number;
  gridZ: number;
  orientation: SegmentOrientation;
  kind: SegmentKind;
  /** Cells; absent means 1. */
  span?: number | null;
  color: string;
  negativeColor: string;
  positiveColor: string;
  /** Set only on the world's outer walls. */
  boundarySide?: BoundarySide | null;
  /** The text above a door. */
  label?: string | null;
  portalTargetRoomId?: string | null;
  internetTargetUrl?: string | null;
  revision: number;
}

export type PlanSegmentInput = JsonRecord;
export type PortableSessionListDto = JsonRecord;
export interface PortableSyncResultDto extends JsonRecord {
  workspace: WorkspaceStatusDto;
  publishedOperations: number;
  appliedOperations: number;
  /** Present when the pass failed: the error it failed with. */
  failure?: { code: string; message: string; retryable: boolean };
}

export type PosterMediaDto = JsonRecord;
/** Where the player stands in a world: metres from its centre and a yaw in radians. */
export interface PlayerPose {
  x: number;
  z: number;
  yaw: number;
}

export interface PreferencesDto extends JsonRecord {
  language: string;
  appearanceTheme: "light" | "dark";
  walkSpeed: number;
  keyboardLookSpeed: number;
  fieldOfView: number;
  soundEnabled: boolean;
  lightingMode: LightingMode;
  lightBrightness: number;
  locationName: string;
  latitude: number;
  longitude: number;
  masterPasswordConfigured: boolean;
  pauseVideosOutOfView: boolean;
  pauseVideosOutsideActiveRoom: boolean;
  maxActiveVideos: number;
  maxOpenWorkspaceItems: number;
  graphics: GraphicsPreferencesDto;
  /** The user set the graphics; otherwise they are the default or the level fitted to the renderer. */
  graphicsChosen: boolean;
}

export type PreparedMediaDto = JsonRecord;
export type PreviewImageDto = JsonRecord;
export type RecoveryDraftDto = JsonRecord;
export interface RemovedObjectsDto extends JsonRecord {
  removedBoxIds: string[];
  removedWallPosterIds: string[];
  /** The real item went to Vantarel Trash, not only its box out of the world. */
  movedToTrash: boolean;
}
export type SegmentConversionDto = JsonRecord;
export interface SourceRelationDto extends JsonRecord {
  parentId: string;
  childId: string;
}

export interface SourceStatusDto extends JsonRecord {
  referenceId: string;
  status: string;
}

export interface StartupIndexDto extends JsonRecord {
  worlds: StartupWorldDto[];
  preferences: PreferencesDto;
  lastOpenedWorldId: string;
  /** The program's version ("0.1.207", or "0.1.207+1a2b3c4d" for a build between releases). */
  appVersion: string;
  /** The day of the program's commit (YYYY-MM-DD), or "" for sources built outside git. */
  appVersionDate: string;
  backupWarning?: string;
  managedSync?: ManagedSyncConfigDto;
  workspace?: WorkspaceStatusDto;
}

/** A world of the light start-up list; `loadable` is false when its stored metadata may be damaged. */
export interface StartupWorldDto {
  id: string;
  name: string;
  passwordProtected: boolean;
  loadable: boolean;
  /** What tells worlds of one name apart; each left out when its stored value cannot be read. */
  gridWidth?: number;
  gridDepth?: number;
  /** Milliseconds since the epoch. */
  createdAt?: number;
  updatedAt?: number;
}

export interface StorageContainerDto extends JsonRecord {
  id: string;
  /** "box" is an organiser box. */
  kind: ContainerKind;
  gridX: number;
  gridZ: number;
  rotationQuarterTurns: number;
  revision: number;
}
/** Messages of a terminal channel, tagged by `kind`. */
export type TerminalEvent =
  | { kind: "output"; data: number[] }
  | { kind: "started"; shell: string }
  | { kind: "exited" }
  | { kind: "failed"; error: CommandError };

export interface TerminalSessionDto extends JsonRecord {
  sessionId: string;
  shell: string;
  running: boolean;
}

export type TextDocumentDto = JsonRecord;
export interface UndoResultDto extends JsonRecord {
  label: string;
  startup: WorldStateDto;
  /** Names of deleted items the undo left in Vantarel Trash: changed or gone there, or their place taken. */
  keptInTrash: string[];
}
export interface UndoStatusDto {
  canUndo: boolean;
  /** The label of the change that would be undone. */
  label: string | null;
}
export interface UnpackResultDto extends JsonRecord {
  boxes: BoxDto[];
  skippedEntries: number;
}
export type UpdateWallPosterAppearanceInput = JsonRecord;
export type UpsertWallPosterInput = JsonRecord;
export interface WallPosterDto extends JsonRecord {
  id: string;
  segmentId: string;
  coveredSegmentIds: string[];
  title: string;
  revision: number;
  /** Left out when the poster has no source box. */
  sourceBox?: BoxDto;
}
export interface WorkspaceFolderChoice extends JsonRecord {
  selectionId: string;
  displayName: string;
  nonEmpty: boolean;
}

export type WorkspaceItemCreateInput = JsonRecord;
export type WorkspaceItemDto = JsonRecord;
export type WorkspaceItemUpdateInput = JsonRecord;
export interface WorkspaceSessionDto extends JsonRecord {
  worldId?: string;
}

/** Another device's change the synchronisation waits for while its file is not in the workspace folder. */
export interface WorkspaceSyncWaitDto extends JsonRecord {
  deviceId: string;
  /** Absent when that device's folder names none. */
  deviceName?: string;
  sequence: number;
  /** Milliseconds since the epoch. */
  since: number;
}

export interface WorkspaceStatusDto extends JsonRecord {
  status: string;
  /** Absent or empty when no workspace is active. */
  workspaceIdShort: string;
  /** Absent while nothing is missing. */
  waitingFor?: WorkspaceSyncWaitDto;
}

export type WorkspaceTransformUpdateInput = JsonRecord;
export interface WorldBackupSummary extends JsonRecord {
  id: string;
  sourceRoomId: string;
  sourceName: string;
  /** Milliseconds since the epoch. */
  createdAt: number;
  passwordProtected: boolean;
  /** The backed-up world's size. */
  gridWidth: number;
  gridDepth: number;
  /** When the world it came from was created; left out once that world is gone. */
  sourceCreatedAt?: number;
}

export interface WorldDto extends JsonRecord {
  id: string;
  name: string;
  /** Cells of one metre. */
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
  passwordProtected: boolean;
  /** Metres from the world centre and radians. */
  entryX: number;
  entryZ: number;
  entryYaw: number;
  playerX: number;
  playerZ: number;
  playerYaw: number;
  revision: number;
  /** Milliseconds since the epoch: when the world was created and last changed (its player's place too). */
  createdAt: number;
  updatedAt: number;
}
/** One entry of a folder listed for the page's own chooser; a link's kind is what it leads to. */
export interface ListedEntryDto extends JsonRecord {
  name: string;
  kind: "folder" | "file" | "other";
  linkText?: string | null;
  linkTarget?: string | null;
  choosable: boolean;
}

export interface FolderListingDto extends JsonRecord {
  /** The real path of the listed folder. */
  path: string;
  parent?: string | null;
  home: string;
  documents: string;
  entries: ListedEntryDto[];
  truncated: boolean;
}

/** A dialog the page draws in place of a native one (the loopback host's "vantarel:dialog" event). */
export interface PageDialogRequest extends JsonRecord {
  id: string;
  kind: "message" | "confirm" | "folder" | "file" | "saveFile";
  title: string;
  startFolder?: string | null;
  filters: { name: string; extensions: string[] }[];
  suggestedName: string;
  text: string;
  level: string;
  buttons: string;
  okLabel: string;
  cancelLabel: string;
  /** What the OK button copies to the clipboard (the answer is then "Copied"); empty for none. */
  copyText: string;
}

export interface WorldExportSummary extends JsonRecord {
  fileName: string;
  contentIncluded: boolean;
  sourceCount: number;
  directoryCount: number;
  fileCount: number;
  warnings: string[];
}

export interface WorldFromFolderResult extends JsonRecord {
  world: WorldSwitchDto;
  interiorRoomCount: number;
  placedObjectCount: number;
  skippedItemCount: number;
}

export interface WorldStateDto extends JsonRecord {
  rooms: WorldDto[];
  preferences: PreferencesDto;
  activeRoomId: string;
  /** null while the active world is password protected. */
  bootstrap: BootstrapDto | null;
  backupWarning?: string;
  managedSync?: ManagedSyncConfigDto;
  workspace?: WorkspaceStatusDto;
}

export interface WorldSwitchDto extends JsonRecord {
  bootstrap: BootstrapDto;
  workspaceSession: WorkspaceSessionDto;
}
