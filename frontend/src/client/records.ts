// Records as the core sends and receives them (camelCase members). The client passes them through
// unchanged; the members named here are the ones the interface reads, the rest stay open.

import type { CommandError } from "./errors";

export type JsonValue = string | number | boolean | null | JsonValue[] | { [member: string]: JsonValue };
export interface JsonRecord {
  [member: string]: unknown;
}

export type AppPortalBoundsDto = JsonRecord;
export type BoxChangeDto = JsonRecord;
export type BoxDto = JsonRecord;
export type BoxSelectionDto = JsonRecord;
export type ContainerBoxesDto = JsonRecord;
export type CreatedEntryDto = JsonRecord;
export type DevicePresenceListDto = JsonRecord;
export type DevicePresenceSettingsDto = JsonRecord;
export type DevicePresenceUpdateInput = JsonRecord;
export type DoorLockDto = JsonRecord;
export interface DownloadResult extends JsonRecord {
  fileName: string;
}

export type EntryPropertiesDto = JsonRecord;
/** Messages of the drop channel. */
export type ExternalDropEvent =
  | { kind: "dropped"; dropId: string; clientX: number; clientY: number }
  | { kind: "rejected"; error: string };

export type FloorLineDto = JsonRecord;
export type FolderViewDto = JsonRecord;
export type GraphicsPreferencesDto = JsonRecord;
export type InternetContentDto = JsonRecord;
export type InternetWorldChunksDto = JsonRecord;
export type InternetWorldSessionDto = JsonRecord;
export type ManagedEntrySelectionDto = JsonRecord;
export type ManagedSyncConfigDto = JsonRecord;
export type ManagedSyncResultDto = JsonRecord;
export type PlanElementSelectionDto = JsonRecord;
export type PlanLightDto = JsonRecord;
export type PlanSegmentDto = JsonRecord;
export type PlanSegmentInput = JsonRecord;
export type PortableSessionListDto = JsonRecord;
export type PortableSyncResultDto = JsonRecord;
export type PosterMediaDto = JsonRecord;
export type PreferencesDto = JsonRecord;
export type PreparedMediaDto = JsonRecord;
export type PreviewImageDto = JsonRecord;
export type RecoveryDraftDto = JsonRecord;
export type RemovedObjectsDto = JsonRecord;
export type SegmentConversionDto = JsonRecord;
export interface SourceRelationDto extends JsonRecord {
  parentId: string;
  childId: string;
}

export interface SourceStatusDto extends JsonRecord {
  referenceId: string;
  status: string;
}

export type StartupIndexDto = JsonRecord;
export type StorageContainerDto = JsonRecord;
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
export type UndoResultDto = JsonRecord;
export type UndoStatusDto = JsonRecord;
export type UnpackResultDto = JsonRecord;
export type UpdateWallPosterAppearanceInput = JsonRecord;
export type UpsertWallPosterInput = JsonRecord;
export type WallPosterDto = JsonRecord;
export interface WorkspaceFolderChoice extends JsonRecord {
  selectionId: string;
  displayName: string;
  nonEmpty: boolean;
}

export type WorkspaceItemCreateInput = JsonRecord;
export type WorkspaceItemDto = JsonRecord;
export type WorkspaceItemUpdateInput = JsonRecord;
export type WorkspaceSessionDto = JsonRecord;
export type WorkspaceTransformUpdateInput = JsonRecord;
export interface WorldBackupSummary extends JsonRecord {
  id: string;
  sourceName: string;
  createdAt: string;
  passwordProtected: boolean;
}

export type WorldDto = JsonRecord;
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
  skippedItemCount: number;
}

export interface WorldImportResult extends JsonRecord {
  bootstrap: WorldStateDto;
  workspaceSession: WorkspaceSessionDto;
  sourceCount: number;
  warnings: string[];
}

export type WorldStateDto = JsonRecord;
export type WorldSwitchDto = JsonRecord;
