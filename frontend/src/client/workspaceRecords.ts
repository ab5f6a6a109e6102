// Open workspace items as the core keeps them per world on this device: the members the interface reads
// and the complete inputs it sends back.

export type WorkspaceItemKind =
  "text" | "pdf" | "image" | "svg" | "local_video" | "youtube" | "terminal" | "native_app" | "expanded_folder";
export type WorkspacePresentationMode = "spatial" | "overlay";
export type WorkspaceLifecycleStatus = "open" | "minimized" | "suspended" | "unavailable";

export interface WorkspaceTransformDto {
  x: number;
  y: number;
  z: number;
  rotationX: number;
  rotationY: number;
  rotationZ: number;
  width: number;
  height: number;
}

export type WorkspaceViewerState =
  | {
      kind: "text";
      viewMode: "preview" | "source";
      scrollRatio: number;
      zoomPercent: number;
      selectionStart: number | null;
      selectionEnd: number | null;
      dirty: boolean;
    }
  | { kind: "pdf"; page: number; scrollRatio: number; zoomPercent: number }
  | { kind: "image"; zoom: number }
  | { kind: "local_video"; positionSeconds: number; volume: number; muted: boolean; paused: boolean }
  | { kind: "youtube"; positionSeconds: number | null; paused: boolean }
  | { kind: "terminal"; needsRestart: boolean }
  | { kind: "native_app"; needsResume: boolean }
  | { kind: "expanded_folder"; page: number; directoryRef: string | null; layoutJson: string | null };

export interface WorkspaceItemDto {
  id: string;
  worldId: string;
  itemKind: WorkspaceItemKind;
  objectId: string;
  sourceRef: string | null;
  contentType: string;
  title: string;
  presentationMode: WorkspacePresentationMode;
  lifecycleStatus: WorkspaceLifecycleStatus;
  pinned: boolean;
  lastUsedAt: number;
  revision: number;
  transform: WorkspaceTransformDto | null;
  viewerState: WorkspaceViewerState;
}

export interface WorkspaceSessionDto {
  worldId: string;
  activeItemId: string | null;
  items: WorkspaceItemDto[];
  skippedInvalidRecords: number;
  revision: number;
}

export interface WorkspaceItemCreateInput {
  worldId: string;
  itemKind: WorkspaceItemKind;
  objectId: string;
  sourceRef: string | null;
  contentType: string;
  title: string;
  presentationMode: WorkspacePresentationMode;
  lifecycleStatus: WorkspaceLifecycleStatus;
  pinned: boolean;
  transform: WorkspaceTransformDto | null;
  viewerState: WorkspaceViewerState;
}

export interface WorkspaceItemUpdateInput {
  id: string;
  worldId: string;
  presentationMode: WorkspacePresentationMode;
  lifecycleStatus: WorkspaceLifecycleStatus;
  pinned: boolean;
  transform: WorkspaceTransformDto | null;
  viewerState: WorkspaceViewerState;
  expectedRevision: number;
}

export interface WorkspaceTransformUpdateInput {
  workspaceItemId: string;
  gridX: number;
  gridZ: number;
  rotationQuarterTurns: number;
  expectedRevision: number;
}

export interface RecoveryDraftDto {
  workspaceItemId: string;
  content: string;
  sourceFingerprint: string;
  sourceConflict: boolean;
  updatedAt: number;
}

export interface TextDocumentDto {
  name: string;
  content: string;
  format: "markdown" | "json" | "text" | string;
  editable: boolean;
  editSessionId: string | null;
}

export interface FolderEntryDto {
  id: string;
  name: string;
  directEntryCount?: number | null;
  modifiedAt?: number | null;
}

export interface FileEntryDto {
  id: string;
  name: string;
  sizeBytes: number;
  modifiedAt?: number | null;
  isLink: boolean;
  thumbnailDataUrl?: string | null;
}

export interface FolderViewDto {
  boxId: string;
  directoryId: string;
  parentId: string | null;
  breadcrumbs: { id: string; name: string }[];
  folders: FolderEntryDto[];
  files: FileEntryDto[];
  page: number;
  pageCount: number;
  totalEntryCount: number;
  managed: boolean;
}

export interface PreparedMediaDto {
  name: string;
  mimeType: string;
  mediaId: string;
  mediaUrl: string;
}
