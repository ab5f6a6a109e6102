// The client object: one named operation for every command the interface uses. Each sends its arguments
// under the core's camelCase keys and returns the call's promise; results are used as received.

import { bridge, type Channel, type Unlisten } from "./bridge";
import { announceUndoStateChanged, call } from "./call";
import type {
  AppPortalBoundsDto,
  BoxChangeDto,
  BoxDto,
  BoxSelectionDto,
  ContainerBoxesDto,
  CreatedEntryDto,
  DevicePresenceListDto,
  DevicePresenceSettingsDto,
  DevicePresenceUpdateInput,
  DoorLockDto,
  DownloadResult,
  EntryPropertiesDto,
  ExternalDropEvent,
  FloorLineDto,
  FolderViewDto,
  GraphicsPreferencesDto,
  InternetContentDto,
  InternetWorldChunksDto,
  InternetWorldSessionDto,
  ManagedEntrySelectionDto,
  ManagedSyncConfigDto,
  ManagedSyncResultDto,
  PackageImportResultDto,
  PlanElementSelectionDto,
  PlanLightDto,
  PlanSegmentDto,
  PlanSegmentInput,
  PortableSessionListDto,
  PortableSyncResultDto,
  PosterMediaDto,
  PreferencesDto,
  PreparedMediaDto,
  PreviewImageDto,
  RecoveryDraftDto,
  RemovedObjectsDto,
  SegmentConversionDto,
  SourceRelationDto,
  SourceStatusDto,
  StartupIndexDto,
  StorageContainerDto,
  TerminalEvent,
  TerminalSessionDto,
  TextDocumentDto,
  UndoResultDto,
  UndoStatusDto,
  UnpackResultDto,
  UpdateWallPosterAppearanceInput,
  UpsertWallPosterInput,
  WallPosterDto,
  WorkspaceFolderChoice,
  WorkspaceItemCreateInput,
  WorkspaceItemDto,
  WorkspaceItemUpdateInput,
  WorkspaceSessionDto,
  WorkspaceTransformUpdateInput,
  WorldBackupSummary,
  WorldDto,
  WorldExportSummary,
  WorldFromFolderResult,
  WorldStateDto,
  WorldSwitchDto,
} from "./records";

type Operation<A, R> = [A] extends [void] ? () => Promise<R> : (args: A) => Promise<R>;

function op<A, R>(command: string): Operation<A, R> {
  return ((args?: A) => call<R>(command, args as object | undefined)) as Operation<A, R>;
}

export interface TerminalOpenRequest {
  posterId: string;
  cols: number;
  rows: number;
  confirmSafety: boolean;
}

export interface TerminalConnection {
  result: TerminalSessionDto;
  /** Silences the channel; the session itself runs on until stopped. */
  disconnect: () => void;
}

const ignore = () => undefined;

function requireBridge() {
  const b = bridge();
  if (!b) throw new Error("The Vantarel core is not reachable from this page.");
  return b;
}

/** A core event; in a plain browser without a host there is nothing to hear and nothing to end. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const b = bridge();
  if (!b) return async () => undefined;
  return b.listen(event, (payload) => handler(payload as T));
}

async function openTerminal(
  request: TerminalOpenRequest,
  onMessage: (message: TerminalEvent) => void,
): Promise<TerminalConnection> {
  const channel: Channel = requireBridge().channel((message) => onMessage(message as TerminalEvent));
  const disconnect = () => {
    channel.onmessage = ignore;
  };
  try {
    const result = await call<TerminalSessionDto>("terminal_open", { ...request, channel });
    return { result, disconnect };
  } catch (error) {
    disconnect();
    throw error;
  }
}

async function subscribeExternalDrops(onMessage: (message: ExternalDropEvent) => void): Promise<Unlisten> {
  const channel: Channel = requireBridge().channel((message) => onMessage(message as ExternalDropEvent));
  let subscriptionId: string;
  try {
    subscriptionId = await call<string>("subscribe_external_drops", { channel });
  } catch (error) {
    channel.onmessage = ignore;
    channel.close();
    throw error;
  }
  return async () => {
    channel.onmessage = ignore;
    try {
      await call<void>("unsubscribe_external_drops", { subscriptionId });
    } finally {
      channel.close();
    }
  };
}

export const client = {
  closeApplicationWindow: op<void, void>("close_application_window"),
  setNativeLookMode: op<{ active: boolean }, void>("set_native_look_mode"),
  recenterNativeLook: op<void, void>("recenter_native_look"),
  getStartupIndex: op<void, StartupIndexDto>("get_startup_index"),
  getBootstrap: op<void, WorldStateDto>("get_bootstrap"),
  loadWorkspaceSession: op<{ worldId: string }, WorkspaceSessionDto>("load_workspace_session"),
  getDevicePresenceSettings: op<void, DevicePresenceSettingsDto>("get_device_presence_settings"),
  updateDevicePresenceSettings: op<{ deviceName: string; sharePresence: boolean }, DevicePresenceSettingsDto>("update_device_presence_settings"),
  updateDevicePresence: op<{ input: DevicePresenceUpdateInput }, void>("update_device_presence"),
  listDevicePresence: op<void, DevicePresenceListDto>("list_device_presence"),
  listPortableSessions: op<{ worldId: string }, PortableSessionListDto>("list_portable_sessions"),
  publishPortableWorkspaceSession: op<{ worldId: string }, void>("publish_portable_workspace_session"),
  resumePortableWorkspaceSession: op<{ sessionRef: string; worldId: string }, WorkspaceSessionDto>("resume_portable_workspace_session"),
  createWorkspaceItem: op<{ input: WorkspaceItemCreateInput }, WorkspaceItemDto>("create_workspace_item"),
  updateWorkspaceItem: op<{ input: WorkspaceItemUpdateInput }, WorkspaceItemDto>("update_workspace_item"),
  updateWorkspaceTransform: op<{ input: WorkspaceTransformUpdateInput }, WorkspaceItemDto>("update_workspace_transform"),
  focusWorkspaceItem: op<{ worldId: string; itemId: string }, void>("focus_workspace_item"),
  closeWorkspaceItem: op<{ itemId: string; expectedRevision: number }, void>("close_workspace_item"),
  setMaxOpenWorkspaceItems: op<{ maxOpenItems: number }, PreferencesDto>("set_max_open_workspace_items"),
  saveWorkspaceRecoveryDraft: op<{ workspaceItemId: string; editSessionId: string; content: string }, RecoveryDraftDto>("save_workspace_recovery_draft"),
  loadWorkspaceRecoveryDrafts: op<{ worldId: string }, RecoveryDraftDto[]>("load_workspace_recovery_drafts"),
  discardWorkspaceRecoveryDraft: op<{ workspaceItemId: string }, void>("discard_workspace_recovery_draft"),
  saveWorkspaceRecoveryDraftAs: op<{ workspaceItemId: string }, boolean>("save_workspace_recovery_draft_as"),
  readWorkspaceTextDocument: op<{ itemId: string }, TextDocumentDto>("read_workspace_text_document"),
  prepareWorkspacePdf: op<{ itemId: string }, PreparedMediaDto>("prepare_workspace_pdf"),
  openWorkspaceItemWithDefaultProgram: op<{ itemId: string }, void>("open_workspace_item_with_default_program"),
  synchronizeWorkspace: op<void, PortableSyncResultDto>("synchronize_portable_workspace"),
  chooseWorkspaceFolder: op<{ mode: string; title: string }, WorkspaceFolderChoice | null>("choose_workspace_folder"),
  activateWorkspaceSelection: op<{ selectionId: string; confirmNonEmpty: boolean }, void>("activate_workspace_selection"),
  openWorkspaceFolder: op<void, void>("open_workspace_folder"),
  locateWorkspaceSource: op<{ boxId: string; sourceKind: string; title: string }, BoxDto | null>("locate_workspace_source"),
  synchronizeManagedRoot: op<{ forceRescan: boolean }, ManagedSyncResultDto>("synchronize_managed_root"),
  setManagedSyncConfig: op<{ homeRoomId: string | null; landingGridX: number | null; landingGridZ: number | null; revision: number }, ManagedSyncConfigDto>("set_managed_sync_config"),
  acknowledgeManagedNewItems: op<{ boxId: string; acknowledgedCount: number }, BoxDto>("acknowledge_managed_new_items"),
  getUndoStatus: op<void, UndoStatusDto>("get_undo_status"),
  undoLastAction: op<void, UndoResultDto>("undo_last_action"),
  createWorld: op<{ name: string; gridWidth: number; gridDepth: number }, WorldSwitchDto>("create_world"),
  copyWorld: op<{ roomId: string; name: string; password: string | null }, WorldSwitchDto>("copy_world"),
  listWorldBackups: op<void, WorldBackupSummary[]>("list_world_backups"),
  restoreWorldBackup: op<{ backupId: string; name: string; password: string | null }, WorldSwitchDto>("restore_world_backup"),
  deleteWorld: op<{ roomId: string; password: string | null; revision: number }, WorldStateDto>("delete_world"),
  exportWorldPackage: op<{ roomId: string; password: string | null; includeSources: boolean; includeGuide: boolean }, WorldExportSummary | null>("choose_and_export_world_package"),
  importWorldPackage: op<void, PackageImportResultDto | null>("choose_and_import_world_package"),
  loadInternetWorld: op<{ requestId: string; url: string }, InternetWorldSessionDto>("load_internet_world"),
  cancelInternetWorldLoad: op<{ requestId: string }, void>("cancel_internet_world_load"),
  closeInternetWorld: op<{ sessionId: string }, void>("close_internet_world"),
  openInternetWebsitePage: op<{ sessionId: string }, void>("open_internet_website_page"),
  downloadInternetWebsiteSource: op<{ sessionId: string }, DownloadResult | null>("choose_and_download_internet_website_source"),
  downloadInternetWebsiteWorld: op<{ sessionId: string }, DownloadResult | null>("choose_and_download_internet_website_world"),
  loadInternetWorldChunks: op<{ sessionId: string; chunkIds: string[] }, InternetWorldChunksDto>("load_internet_world_chunks"),
  getInternetContent: op<{ sessionId: string; objectId: string; entryId: string }, InternetContentDto>("get_internet_content"),
  downloadInternetContent: op<{ sessionId: string; objectId: string; entryId: string }, DownloadResult | null>("choose_and_download_internet_content"),
  savePlayerPose: op<{ roomId: string; x: number; z: number; yaw: number }, void>("save_player_pose"),
  setWorldEntryPose: op<{ roomId: string; x: number; z: number; yaw: number; revision: number }, WorldDto>("set_world_entry_pose"),
  upsertWallPoster: op<{ input: UpsertWallPosterInput }, WallPosterDto>("upsert_wall_poster"),
  chooseProgramWallPoster: op<{ input: UpsertWallPosterInput }, WallPosterDto | null>("choose_program_wall_poster"),
  updateSourceWallPosterAppearance: op<{ input: UpdateWallPosterAppearanceInput }, WallPosterDto>("update_wall_poster_appearance"),
  choosePosterArtwork: op<{ posterId: string; expectedRevision: number }, WallPosterDto | null>("choose_wall_poster_artwork"),
  removePosterArtwork: op<{ posterId: string; expectedRevision: number }, WallPosterDto>("remove_wall_poster_artwork"),
  getPosterArtwork: op<{ posterId: string }, string | null>("get_wall_poster_artwork_data_url"),
  prepareWallPosterMedia: op<{ posterId: string }, PosterMediaDto>("prepare_wall_poster_media"),
  releaseWallPosterMedia: op<{ mediaId: string }, void>("release_wall_poster_media"),
  prepareSourcePdf: op<{ id: string }, PreparedMediaDto>("prepare_source_pdf"),
  prepareFolderPdf: op<{ boxId: string; fileId: string }, PreparedMediaDto>("prepare_folder_pdf"),
  releaseSourceMedia: op<{ mediaId: string }, void>("release_source_media"),
  saveWallPosterDocumentScroll: op<{ posterId: string; scrollRatio: number }, void>("save_wall_poster_document_scroll"),
  openDocumentLink: op<{ url: string }, void>("open_document_link"),
  removeWallPoster: op<{ id: string; revision: number }, void>("remove_wall_poster"),
  resizeTerminal: op<{ sessionId: string; cols: number; rows: number }, void>("terminal_resize"),
  restartTerminal: op<{ sessionId: string; cols: number; rows: number }, TerminalSessionDto>("terminal_restart"),
  stopTerminal: op<{ sessionId: string }, void>("terminal_stop"),
  openAppPortal: op<{ posterId: string; bounds: AppPortalBoundsDto }, string>("native_app_portal_open"),
  redockAppPortal: op<{ sessionId: string; bounds: AppPortalBoundsDto }, void>("native_app_portal_redock"),
  resumeAppPortal: op<{ sessionId: string; bounds: AppPortalBoundsDto }, void>("native_app_portal_resume"),
  returnFromAppPortal: op<{ sessionId: string }, PreviewImageDto>("native_app_portal_return_to_world"),
  detachAppPortal: op<{ sessionId: string }, PreviewImageDto>("native_app_portal_detach"),
  closeAppPortalProgram: op<{ sessionId: string }, PreviewImageDto>("native_app_portal_close_program"),
  abandonAppPortal: op<{ sessionId: string }, void>("native_app_portal_abandon"),
  launchWallPoster: op<{ id: string }, void>("launch_wall_poster"),
  mountBoxOnWall: op<{ boxId: string; segmentId: string; side: string; rotationQuarterTurns: number; revision: number }, WallPosterDto>("mount_box_on_wall"),
  restoreSourceWallPoster: op<{ posterId: string; gridX: number; gridY: number; gridZ: number; revision: number }, BoxDto>("restore_source_wall_poster"),
  cancelExternalDrop: op<{ dropId: string }, void>("cancel_external_drop"),
  registerExternalDrop: op<{ dropId: string; roomId: string; gridX: number; gridY: number; gridZ: number }, BoxDto>("register_external_drop"),
  chooseAndRegisterFolder: op<{ roomId: string; gridX: number; gridY: number; gridZ: number }, BoxDto | null>("choose_and_register_folder"),
  chooseAndRegisterFile: op<{ roomId: string; gridX: number; gridY: number; gridZ: number }, BoxDto | null>("choose_and_register_file"),
  chooseAndRelinkSource: op<{ id: string }, unknown>("choose_and_relink_source"),
  relinkExternalDrop: op<{ dropId: string; id: string }, BoxDto>("relink_external_drop"),
  moveBox: op<{ id: string; gridX: number; gridY: number; gridZ: number; rotationQuarterTurns: number; revision: number }, BoxDto>("move_box"),
  addWallSegments: op<{ roomId: string; segments: PlanSegmentInput[] }, PlanSegmentDto[]>("add_wall_segments"),
  addStorageContainer: op<{ roomId: string; gridX: number; gridZ: number; kind: string }, StorageContainerDto>("add_storage_container"),
  organizeBoxes: op<{ selections: BoxSelectionDto[]; kind: string }, ContainerBoxesDto>("organize_boxes"),
  moveCabinet: op<{ id: string; gridX: number; gridZ: number; rotationQuarterTurns: number; revision: number }, ContainerBoxesDto>("move_cabinet"),
  removeCabinet: op<{ id: string; revision: number }, void>("remove_cabinet"),
  convertWallToDoor: op<{ id: string; revision: number }, SegmentConversionDto>("convert_wall_to_door"),
  toggleWallWindow: op<{ id: string; revision: number }, PlanSegmentDto>("toggle_wall_window"),
  updateStraightWallColor: op<{ id: string; side: string; color: string }, PlanSegmentDto[]>("update_straight_wall_color"),
  updateStraightWallColors: op<{ id: string; negativeColor: string; positiveColor: string }, PlanSegmentDto[]>("update_straight_wall_colors"),
  updateDoorLabel: op<{ id: string; label: string | null; revision: number }, PlanSegmentDto>("update_door_label"),
  setDoorPortal: op<{ id: string; targetRoomId: string | null; internetTargetUrl: string | null; revision: number }, PlanSegmentDto>("set_door_portal"),
  configureDoorLock: op<{ segmentId: string; lockedSide: string; question: string; answer: string; timeoutSeconds: number; masterPassword: string }, DoorLockDto>("configure_door_lock"),
  verifyDoorAnswer: op<{ segmentId: string; answer: string }, boolean>("verify_door_answer"),
  revealDoorAnswer: op<{ segmentId: string; masterPassword: string }, string>("reveal_door_answer"),
  removeDoorLock: op<{ segmentId: string; masterPassword: string }, void>("remove_door_lock"),
  setMasterPassword: op<{ currentPassword: string | null; newPassword: string }, PreferencesDto>("set_master_password"),
  setLanguage: op<{ language: string }, PreferencesDto>("set_language"),
  setAppearanceTheme: op<{ appearanceTheme: string }, PreferencesDto>("set_appearance_theme"),
  setGraphicsPreferences: op<{ graphics: GraphicsPreferencesDto }, PreferencesDto>("set_graphics_preferences"),
  setWalkSpeed: op<{ walkSpeed: number }, PreferencesDto>("set_walk_speed"),
  setKeyboardLookSpeed: op<{ keyboardLookSpeed: number }, PreferencesDto>("set_keyboard_look_speed"),
  setFieldOfView: op<{ fieldOfView: number }, PreferencesDto>("set_field_of_view"),
  setSoundEnabled: op<{ soundEnabled: boolean }, PreferencesDto>("set_sound_enabled"),
  setLightingPreferences: op<{ lightingMode: string; lightBrightness: number | null; locationName: string | null; latitude: number | null; longitude: number | null }, PreferencesDto>("set_lighting_preferences"),
  setVideoPlaybackPreferences: op<{ pauseVideosOutOfView: boolean; pauseVideosOutsideActiveRoom: boolean; maxActiveVideos: number }, PreferencesDto>("set_video_playback_preferences"),
  setCeilingSurface: op<{ roomId: string; color: string; ceilingStyle: string; revision: number }, WorldDto>("set_ceiling_surface"),
  setFloorSurface: op<{ roomId: string; color: string; floorMaterial: string; revision: number }, WorldDto>("set_floor_surface"),
  setBoundaryWallColors: op<{ roomId: string; northColor: string; southColor: string; westColor: string; eastColor: string; revision: number }, WorldDto>("set_boundary_wall_colors"),
  setWorldPassword: op<{ roomId: string; currentPassword: string | null; newPassword: string; revision: number }, WorldDto>("set_world_password"),
  removePlanSegment: op<{ id: string; revision: number }, void>("remove_plan_segment"),
  movePlanSegment: op<{ id: string; gridX: number; gridZ: number; revision: number }, PlanSegmentDto>("move_plan_segment"),
  clearFloorPlanDrawing: op<{ roomId: string; segments: PlanElementSelectionDto[]; lights: PlanElementSelectionDto[]; floorLines: PlanElementSelectionDto[] }, void>("clear_floor_plan_drawing"),
  addPlanLight: op<{ roomId: string; gridX: number; gridZ: number }, PlanLightDto>("add_plan_light"),
  removePlanLight: op<{ id: string; revision: number }, void>("remove_plan_light"),
  movePlanLight: op<{ id: string; gridX: number; gridZ: number; revision: number }, PlanLightDto>("move_plan_light"),
  addFloorLine: op<{ roomId: string; startGridX: number; startGridZ: number; endGridX: number; endGridZ: number; color: string }, FloorLineDto>("add_floor_line"),
  removeFloorLine: op<{ id: string; revision: number }, void>("remove_floor_line"),
  updateBoxAppearance: op<{ id: string; name: string; color: string; size: string; revision: number }, BoxDto>("update_box_appearance"),
  openSource: op<{ id: string }, void>("open_source"),
  openSourceInExplorer: op<{ id: string }, void>("open_source_in_explorer"),
  showSourceLocation: op<{ id: string; title: string; copyLabel: string; closeLabel: string }, boolean>("show_source_location"),
  refreshSourceStatuses: op<{ referenceIds: string[] }, SourceStatusDto[]>("refresh_source_statuses"),
  getSourceRelations: op<{ referenceIds: string[] }, SourceRelationDto[]>("get_source_relations"),
  readSourceDocument: op<{ id: string }, TextDocumentDto>("read_source_document"),
  saveTextDocument: op<{ editSessionId: string; content: string }, TextDocumentDto>("save_text_document"),
  readFolderDocument: op<{ boxId: string; fileId: string }, TextDocumentDto>("read_folder_document"),
  unpackBoxPermanently: op<{ id: string; revision: number }, UnpackResultDto>("unpack_box_permanently"),
  openFile: op<{ boxId: string; fileId: string }, void>("open_file"),
  openDirectoryInExplorer: op<{ boxId: string; directoryId: string | null }, void>("open_directory_in_explorer"),
  createManagedFolder: op<{ boxId: string; directoryId: string | null; name: string }, void>("create_managed_folder"),
  createNumberedManagedEntry: op<{ boxId: string; directoryId: string | null; kind: string }, CreatedEntryDto>("create_numbered_managed_entry"),
  renameManagedEntry: op<{ boxId: string; entryId: string; kind: string; newName: string }, void>("rename_managed_entry"),
  moveManagedEntry: op<{ boxId: string; entryId: string; kind: string; destinationDirectoryId: string }, void>("move_managed_entry"),
  getManagedBoxProperties: op<{ boxId: string }, EntryPropertiesDto>("get_managed_box_properties"),
  getSourceBoxProperties: op<{ boxId: string }, EntryPropertiesDto>("get_source_box_properties"),
  getManagedEntryProperties: op<{ boxId: string; entryId: string; kind: string }, EntryPropertiesDto>("get_managed_entry_properties"),
  updateManagedBoxProperties: op<{ id: string; name: string; color: string; size: string; revision: number }, BoxDto>("update_managed_box_properties"),
  copyManagedBox: op<{ id: string; revision: number }, BoxDto>("copy_managed_box"),
  duplicateBoxReference: op<{ id: string; revision: number }, BoxDto>("duplicate_box_reference"),
  copyExternalBoxToManaged: op<{ id: string; revision: number }, BoxDto>("copy_external_box_to_managed"),
  extractZipToManagedBox: op<{ id: string; revision: number }, BoxDto>("extract_zip_to_managed_box"),
  createZipFromManagedBox: op<{ id: string; revision: number }, BoxDto>("create_zip_from_managed_box"),
  copyManagedEntries: op<{ boxId: string; selections: ManagedEntrySelectionDto[] }, number>("copy_managed_entries"),
  moveManagedBoxesIntoBox: op<{ selections: BoxSelectionDto[]; destinationBoxId: string }, BoxChangeDto>("move_managed_boxes_into_box"),
  extractManagedEntriesToWorld: op<{ boxId: string; selections: ManagedEntrySelectionDto[] }, BoxChangeDto>("extract_managed_entries_to_world"),
  deleteManagedEntries: op<{ boxId: string; selections: ManagedEntrySelectionDto[] }, number>("delete_managed_entries"),
  deleteManagedBox: op<{ id: string; revision: number }, RemovedObjectsDto>("delete_managed_box"),
  removeBoxReference: op<{ id: string; revision: number }, void>("remove_box_reference"),
  getWorld: ({ roomId, password = null }: { roomId: string; password?: string | null }) =>
    call<WorldSwitchDto>("get_world", { roomId, password }),
  getFolderView: ({ boxId, directoryId = null, page = 0 }: { boxId: string; directoryId?: string | null; page?: number }) =>
    call<FolderViewDto>("get_folder_view", { boxId, directoryId, page }),
  getInternetFolderView: ({
    sessionId,
    objectId,
    directoryId,
    page = 0,
  }: { sessionId: string; objectId: string; directoryId: string | null; page?: number }) =>
    call<FolderViewDto>("get_internet_folder_view", { sessionId, objectId, directoryId, page }),
  createManagedFile: ({ boxId, directoryId, name }: { boxId: string; directoryId: string | null; name: string }) =>
    call<void>("create_managed_file", { boxId, directoryId, name, content: "" }),
  createManagedFolderBox: (args: { roomId: string; gridX: number; gridY: number; gridZ: number; name?: string }) =>
    call<BoxDto>("create_managed_folder_box", withOptionalName(args)),
  createManagedFileBox: (args: { roomId: string; gridX: number; gridY: number; gridZ: number; name?: string }) =>
    call<BoxDto>("create_managed_file_box", withOptionalName(args)),
  /** The command is not in the undo-relevant set: only a created world changes what can be undone. */
  createWorldFromFolder: async () => {
    const result = await call<WorldFromFolderResult | null>("choose_and_create_world_from_folder");
    if (result !== null && result !== undefined) announceUndoStateChanged();
    return result;
  },
  /** The bytes as an array of numbers (typed text is encoded as UTF-8 first by the caller). */
  writeTerminal: (sessionId: string, data: Uint8Array | readonly number[]) =>
    call<void>("terminal_write", { sessionId, data: Array.from(data) }),
  openTerminal,
  subscribeExternalDrops,
  subscribeWorkspaceSync: (handler: (payload: PortableSyncResultDto) => void) =>
    listen("vantarel:workspace-sync", handler),
  subscribeManagedSync: (handler: (payload: ManagedSyncResultDto) => void) => listen("vantarel:managed-sync", handler),
};

function withOptionalName<T extends { name?: string }>(args: T): T {
  const { name, ...rest } = args;
  return (name === undefined || name === "" ? rest : { ...rest, name }) as T;
}

export type Client = typeof client;
