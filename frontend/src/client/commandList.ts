// The one description of every command of the core: its name, its arguments (each key with the type the
// interface sends and whether the core accepts null for it), the answer the interface reads, and whether a
// successful call may change what can be undone. The client's operations, the call routine's undo events
// and the check against the core's own command table all read this list.
//
// This module holds no code of the client at run time, only the list, so that it can be loaded on its own.

import type { Channel } from "./bridge";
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
  FloorLineDto,
  FolderListingDto,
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

/** One argument: the type of the value sent under its key, and whether the core takes null (or the key
 *  left out) for it. */
export interface ArgumentType<T> {
  readonly nullable: boolean;
  /** Carries the value type only; never set. */
  readonly value?: T;
}

/** The answer a command resolves with, as a type only. */
export interface AnswerType<R> {
  readonly answer?: R;
}

export interface CommandDescription<A extends object = object, R = unknown> {
  readonly name: string;
  readonly arguments: { readonly [K in keyof A]: ArgumentType<A[K]> };
  readonly answers: AnswerType<R>;
  readonly undoable: boolean;
}

type ArgumentsOf<S> = { -readonly [K in keyof S]: S[K] extends ArgumentType<infer T> ? T : never };

const required = <T>(): ArgumentType<T> => ({ nullable: false });
const nullable = <T>(): ArgumentType<T | null> => ({ nullable: true });
const answers = <R>(): AnswerType<R> => ({});

const text = required<string>();
const texts = required<string[]>();
const number = required<number>();
const flag = required<boolean>();
const maybeText = nullable<string>();
const maybeNumber = nullable<number>();
const channel = required<Channel>();

const undoable = true;

function command<const S extends Record<string, ArgumentType<unknown>>, R>(
  name: string,
  args: S,
  answer: AnswerType<R>,
  changesUndo = false,
): CommandDescription<ArgumentsOf<S>, R> {
  return {
    name,
    arguments: args as CommandDescription<ArgumentsOf<S>, R>["arguments"],
    answers: answer,
    undoable: changesUndo,
  };
}

/** Every command, under the name of the client operation that sends it. */
export const COMMANDS = {
  closeApplicationWindow: command("close_application_window", {}, answers<void>()),
  setNativeLookMode: command("set_native_look_mode", { active: flag }, answers<void>()),
  listFolder: command("list_folder", { path: maybeText, showHidden: flag }, answers<FolderListingDto>()),
  answerDialog: command("answer_dialog", { requestId: text, path: maybeText, button: maybeText }, answers<void>()),
  recenterNativeLook: command("recenter_native_look", {}, answers<void>()),
  getStartupIndex: command("get_startup_index", {}, answers<StartupIndexDto>()),
  getBootstrap: command("get_bootstrap", {}, answers<WorldStateDto>()),
  loadWorkspaceSession: command("load_workspace_session", { worldId: text }, answers<WorkspaceSessionDto>()),
  getDevicePresenceSettings: command("get_device_presence_settings", {}, answers<DevicePresenceSettingsDto>()),
  updateDevicePresenceSettings: command(
    "update_device_presence_settings",
    { deviceName: text, sharePresence: flag },
    answers<DevicePresenceSettingsDto>(),
  ),
  updateDevicePresence: command(
    "update_device_presence",
    { input: required<DevicePresenceUpdateInput>() },
    answers<void>(),
  ),
  listDevicePresence: command("list_device_presence", {}, answers<DevicePresenceListDto>()),
  listPortableSessions: command("list_portable_sessions", { worldId: text }, answers<PortableSessionListDto>()),
  publishPortableWorkspaceSession: command("publish_portable_workspace_session", { worldId: text }, answers<void>()),
  resumePortableWorkspaceSession: command(
    "resume_portable_workspace_session",
    { sessionRef: text, worldId: text },
    answers<WorkspaceSessionDto>(),
  ),
  createWorkspaceItem: command(
    "create_workspace_item",
    { input: required<WorkspaceItemCreateInput>() },
    answers<WorkspaceItemDto>(),
  ),
  updateWorkspaceItem: command(
    "update_workspace_item",
    { input: required<WorkspaceItemUpdateInput>() },
    answers<WorkspaceItemDto>(),
  ),
  updateWorkspaceTransform: command(
    "update_workspace_transform",
    { input: required<WorkspaceTransformUpdateInput>() },
    answers<WorkspaceItemDto>(),
  ),
  focusWorkspaceItem: command("focus_workspace_item", { worldId: text, itemId: maybeText }, answers<void>()),
  closeWorkspaceItem: command("close_workspace_item", { itemId: text, expectedRevision: number }, answers<void>()),
  setMaxOpenWorkspaceItems: command(
    "set_max_open_workspace_items",
    { maxOpenItems: number },
    answers<PreferencesDto>(),
  ),
  saveWorkspaceRecoveryDraft: command(
    "save_workspace_recovery_draft",
    { workspaceItemId: text, editSessionId: text, content: text },
    answers<RecoveryDraftDto>(),
  ),
  loadWorkspaceRecoveryDrafts: command(
    "load_workspace_recovery_drafts",
    { worldId: text },
    answers<RecoveryDraftDto[]>(),
  ),
  discardWorkspaceRecoveryDraft: command(
    "discard_workspace_recovery_draft",
    { workspaceItemId: text },
    answers<void>(),
  ),
  saveWorkspaceRecoveryDraftAs: command(
    "save_workspace_recovery_draft_as",
    { workspaceItemId: text },
    answers<boolean>(),
  ),
  readWorkspaceTextDocument: command("read_workspace_text_document", { itemId: text }, answers<TextDocumentDto>()),
  prepareWorkspacePdf: command("prepare_workspace_pdf", { itemId: text }, answers<PreparedMediaDto>()),
  openWorkspaceItemWithDefaultProgram: command(
    "open_workspace_item_with_default_program",
    { itemId: text },
    answers<void>(),
  ),
  synchronizeWorkspace: command("synchronize_portable_workspace", {}, answers<PortableSyncResultDto>()),
  chooseWorkspaceFolder: command(
    "choose_workspace_folder",
    { mode: text, title: text },
    answers<WorkspaceFolderChoice | null>(),
  ),
  activateWorkspaceSelection: command(
    "activate_workspace_selection",
    { selectionId: text, confirmNonEmpty: flag },
    answers<void>(),
  ),
  openWorkspaceFolder: command("open_workspace_folder", {}, answers<void>()),
  locateWorkspaceSource: command(
    "locate_workspace_source",
    { boxId: text, sourceKind: text, title: text },
    answers<BoxDto | null>(),
  ),
  synchronizeManagedRoot: command(
    "synchronize_managed_root",
    { forceRescan: flag },
    answers<ManagedSyncResultDto>(),
    undoable,
  ),
  setManagedSyncConfig: command(
    "set_managed_sync_config",
    { homeRoomId: text, landingGridX: number, landingGridZ: number, revision: number },
    answers<ManagedSyncConfigDto>(),
  ),
  acknowledgeManagedNewItems: command(
    "acknowledge_managed_new_items",
    { boxId: text, acknowledgedCount: number },
    answers<BoxDto>(),
  ),
  getUndoStatus: command("get_undo_status", {}, answers<UndoStatusDto>()),
  undoLastAction: command("undo_last_action", {}, answers<UndoResultDto>(), undoable),
  createWorld: command(
    "create_world",
    { name: text, gridWidth: number, gridDepth: number },
    answers<WorldSwitchDto>(),
    undoable,
  ),
  copyWorld: command(
    "copy_world",
    { roomId: text, name: text, password: maybeText },
    answers<WorldSwitchDto>(),
    undoable,
  ),
  listWorldBackups: command("list_world_backups", {}, answers<WorldBackupSummary[]>()),
  restoreWorldBackup: command(
    "restore_world_backup",
    { backupId: text, name: text, password: maybeText },
    answers<WorldSwitchDto>(),
    undoable,
  ),
  deleteWorld: command(
    "delete_world",
    { roomId: text, password: maybeText, revision: number },
    answers<WorldStateDto>(),
    undoable,
  ),
  exportWorldPackage: command(
    "choose_and_export_world_package",
    { roomId: text, password: maybeText, includeSources: flag, includeGuide: flag },
    answers<WorldExportSummary | null>(),
  ),
  importWorldPackage: command(
    "choose_and_import_world_package",
    {},
    answers<PackageImportResultDto | null>(),
    undoable,
  ),
  loadInternetWorld: command("load_internet_world", { requestId: text, url: text }, answers<InternetWorldSessionDto>()),
  cancelInternetWorldLoad: command("cancel_internet_world_load", { requestId: text }, answers<void>()),
  closeInternetWorld: command("close_internet_world", { sessionId: text }, answers<void>()),
  openInternetWebsitePage: command("open_internet_website_page", { sessionId: text }, answers<void>()),
  downloadInternetWebsiteSource: command(
    "choose_and_download_internet_website_source",
    { sessionId: text },
    answers<DownloadResult | null>(),
  ),
  downloadInternetWebsiteWorld: command(
    "choose_and_download_internet_website_world",
    { sessionId: text },
    answers<DownloadResult | null>(),
  ),
  loadInternetWorldChunks: command(
    "load_internet_world_chunks",
    { sessionId: text, chunkIds: texts },
    answers<InternetWorldChunksDto>(),
  ),
  getInternetContent: command(
    "get_internet_content",
    { sessionId: text, objectId: text, entryId: text },
    answers<InternetContentDto>(),
  ),
  downloadInternetContent: command(
    "choose_and_download_internet_content",
    { sessionId: text, objectId: text, entryId: text },
    answers<DownloadResult | null>(),
  ),
  savePlayerPose: command("save_player_pose", { roomId: text, x: number, z: number, yaw: number }, answers<void>()),
  setWorldEntryPose: command(
    "set_world_entry_pose",
    { roomId: text, x: number, z: number, yaw: number, revision: number },
    answers<WorldDto>(),
    undoable,
  ),
  upsertWallPoster: command(
    "upsert_wall_poster",
    { input: required<UpsertWallPosterInput>() },
    answers<WallPosterDto>(),
    undoable,
  ),
  chooseProgramWallPoster: command(
    "choose_program_wall_poster",
    { input: required<UpsertWallPosterInput>() },
    answers<WallPosterDto | null>(),
    undoable,
  ),
  updateSourceWallPosterAppearance: command(
    "update_wall_poster_appearance",
    { input: required<UpdateWallPosterAppearanceInput>() },
    answers<WallPosterDto>(),
    undoable,
  ),
  choosePosterArtwork: command(
    "choose_wall_poster_artwork",
    { posterId: text, expectedRevision: number },
    answers<WallPosterDto | null>(),
    undoable,
  ),
  removePosterArtwork: command(
    "remove_wall_poster_artwork",
    { posterId: text, expectedRevision: number },
    answers<WallPosterDto>(),
    undoable,
  ),
  getPosterArtwork: command("get_wall_poster_artwork_data_url", { posterId: text }, answers<string | null>()),
  prepareWallPosterMedia: command("prepare_wall_poster_media", { posterId: text }, answers<PosterMediaDto>()),
  releaseWallPosterMedia: command("release_wall_poster_media", { mediaId: text }, answers<void>()),
  prepareSourcePdf: command("prepare_source_pdf", { id: text }, answers<PreparedMediaDto>()),
  prepareFolderPdf: command("prepare_folder_pdf", { boxId: text, fileId: text }, answers<PreparedMediaDto>()),
  releaseSourceMedia: command("release_source_media", { mediaId: text }, answers<void>()),
  saveWallPosterDocumentScroll: command(
    "save_wall_poster_document_scroll",
    { posterId: text, scrollRatio: number },
    answers<void>(),
  ),
  openDocumentLink: command("open_document_link", { url: text }, answers<void>()),
  removeWallPoster: command("remove_wall_poster", { id: text, revision: number }, answers<void>(), undoable),
  resizeTerminal: command("terminal_resize", { sessionId: text, cols: number, rows: number }, answers<void>()),
  restartTerminal: command(
    "terminal_restart",
    { sessionId: text, cols: number, rows: number },
    answers<TerminalSessionDto>(),
  ),
  stopTerminal: command("terminal_stop", { sessionId: text }, answers<void>()),
  openAppPortal: command(
    "native_app_portal_open",
    { posterId: text, bounds: required<AppPortalBoundsDto>() },
    answers<string>(),
  ),
  redockAppPortal: command(
    "native_app_portal_redock",
    { sessionId: text, bounds: required<AppPortalBoundsDto>() },
    answers<void>(),
  ),
  resumeAppPortal: command(
    "native_app_portal_resume",
    { sessionId: text, bounds: required<AppPortalBoundsDto>() },
    answers<void>(),
  ),
  returnFromAppPortal: command("native_app_portal_return_to_world", { sessionId: text }, answers<PreviewImageDto>()),
  detachAppPortal: command("native_app_portal_detach", { sessionId: text }, answers<PreviewImageDto>()),
  closeAppPortalProgram: command("native_app_portal_close_program", { sessionId: text }, answers<PreviewImageDto>()),
  abandonAppPortal: command("native_app_portal_abandon", { sessionId: text }, answers<void>()),
  launchWallPoster: command("launch_wall_poster", { id: text }, answers<void>()),
  mountBoxOnWall: command(
    "mount_box_on_wall",
    { boxId: text, segmentId: text, side: text, rotationQuarterTurns: number, revision: number },
    answers<WallPosterDto>(),
    undoable,
  ),
  restoreSourceWallPoster: command(
    "restore_source_wall_poster",
    { posterId: text, gridX: number, gridY: number, gridZ: number, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  cancelExternalDrop: command("cancel_external_drop", { dropId: text }, answers<void>()),
  registerExternalDrop: command(
    "register_external_drop",
    { dropId: text, roomId: text, gridX: number, gridY: number, gridZ: number },
    answers<BoxDto>(),
    undoable,
  ),
  chooseAndRegisterFolder: command(
    "choose_and_register_folder",
    { roomId: text, gridX: number, gridY: number, gridZ: number },
    answers<BoxDto | null>(),
    undoable,
  ),
  chooseAndRegisterFile: command(
    "choose_and_register_file",
    { roomId: text, gridX: number, gridY: number, gridZ: number },
    answers<BoxDto | null>(),
    undoable,
  ),
  chooseAndRelinkSource: command("choose_and_relink_source", { id: text }, answers<unknown>(), undoable),
  relinkExternalDrop: command("relink_external_drop", { dropId: text, id: text }, answers<BoxDto>(), undoable),
  moveBox: command(
    "move_box",
    { id: text, gridX: number, gridY: number, gridZ: number, rotationQuarterTurns: number, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  addWallSegments: command(
    "add_wall_segments",
    { roomId: text, segments: required<PlanSegmentInput[]>() },
    answers<PlanSegmentDto[]>(),
    undoable,
  ),
  addStorageContainer: command(
    "add_storage_container",
    { roomId: text, gridX: number, gridZ: number, kind: text },
    answers<StorageContainerDto>(),
    undoable,
  ),
  organizeBoxes: command(
    "organize_boxes",
    { selections: required<BoxSelectionDto[]>(), kind: text },
    answers<ContainerBoxesDto>(),
    undoable,
  ),
  moveCabinet: command(
    "move_cabinet",
    { id: text, gridX: number, gridZ: number, rotationQuarterTurns: number, revision: number },
    answers<ContainerBoxesDto>(),
    undoable,
  ),
  removeCabinet: command("remove_cabinet", { id: text, revision: number }, answers<void>(), undoable),
  convertWallToDoor: command(
    "convert_wall_to_door",
    { id: text, revision: number },
    answers<SegmentConversionDto>(),
    undoable,
  ),
  toggleWallWindow: command("toggle_wall_window", { id: text, revision: number }, answers<PlanSegmentDto>(), undoable),
  updateStraightWallColor: command(
    "update_straight_wall_color",
    { id: text, side: text, color: text },
    answers<PlanSegmentDto[]>(),
    undoable,
  ),
  updateStraightWallColors: command(
    "update_straight_wall_colors",
    { id: text, negativeColor: text, positiveColor: text },
    answers<PlanSegmentDto[]>(),
    undoable,
  ),
  updateDoorLabel: command(
    "update_door_label",
    { id: text, label: maybeText, revision: number },
    answers<PlanSegmentDto>(),
    undoable,
  ),
  setDoorPortal: command(
    "set_door_portal",
    { id: text, targetRoomId: maybeText, internetTargetUrl: maybeText, revision: number },
    answers<PlanSegmentDto>(),
    undoable,
  ),
  configureDoorLock: command(
    "configure_door_lock",
    { segmentId: text, lockedSide: text, question: text, answer: text, timeoutSeconds: number, masterPassword: text },
    answers<DoorLockDto>(),
    undoable,
  ),
  verifyDoorAnswer: command("verify_door_answer", { segmentId: text, answer: text }, answers<boolean>()),
  revealDoorAnswer: command("reveal_door_answer", { segmentId: text, masterPassword: text }, answers<string>()),
  removeDoorLock: command("remove_door_lock", { segmentId: text, masterPassword: text }, answers<void>(), undoable),
  setMasterPassword: command(
    "set_master_password",
    { currentPassword: maybeText, newPassword: text },
    answers<PreferencesDto>(),
    undoable,
  ),
  setLanguage: command("set_language", { language: text }, answers<PreferencesDto>()),
  setAppearanceTheme: command("set_appearance_theme", { appearanceTheme: text }, answers<PreferencesDto>()),
  setGraphicsPreferences: command(
    "set_graphics_preferences",
    { graphics: required<GraphicsPreferencesDto>() },
    answers<PreferencesDto>(),
  ),
  fitGraphicsPreferences: command(
    "fit_graphics_preferences",
    { graphics: required<GraphicsPreferencesDto>() },
    answers<PreferencesDto>(),
  ),
  setWalkSpeed: command("set_walk_speed", { walkSpeed: number }, answers<PreferencesDto>(), undoable),
  setKeyboardLookSpeed: command(
    "set_keyboard_look_speed",
    { keyboardLookSpeed: number },
    answers<PreferencesDto>(),
    undoable,
  ),
  setFieldOfView: command("set_field_of_view", { fieldOfView: number }, answers<PreferencesDto>(), undoable),
  setSoundEnabled: command("set_sound_enabled", { soundEnabled: flag }, answers<PreferencesDto>(), undoable),
  setLightingPreferences: command(
    "set_lighting_preferences",
    { lightingMode: text, lightBrightness: number, locationName: text, latitude: number, longitude: number },
    answers<PreferencesDto>(),
    undoable,
  ),
  setVideoPlaybackPreferences: command(
    "set_video_playback_preferences",
    { pauseVideosOutOfView: flag, pauseVideosOutsideActiveRoom: flag, maxActiveVideos: number },
    answers<PreferencesDto>(),
    undoable,
  ),
  setCeilingSurface: command(
    "set_ceiling_surface",
    { roomId: text, color: text, ceilingStyle: text, revision: number },
    answers<WorldDto>(),
    undoable,
  ),
  setFloorSurface: command(
    "set_floor_surface",
    { roomId: text, color: text, floorMaterial: text, revision: number },
    answers<WorldDto>(),
    undoable,
  ),
  setBoundaryWallColors: command(
    "set_boundary_wall_colors",
    { roomId: text, northColor: text, southColor: text, westColor: text, eastColor: text, revision: number },
    answers<WorldDto>(),
    undoable,
  ),
  setWorldPassword: command(
    "set_world_password",
    { roomId: text, currentPassword: maybeText, newPassword: maybeText, revision: number },
    answers<WorldDto>(),
    undoable,
  ),
  removePlanSegment: command("remove_plan_segment", { id: text, revision: number }, answers<void>(), undoable),
  movePlanSegment: command(
    "move_plan_segment",
    { id: text, gridX: number, gridZ: number, revision: number },
    answers<PlanSegmentDto>(),
    undoable,
  ),
  clearFloorPlanDrawing: command(
    "clear_floor_plan_drawing",
    {
      roomId: text,
      segments: required<PlanElementSelectionDto[]>(),
      lights: required<PlanElementSelectionDto[]>(),
      floorLines: required<PlanElementSelectionDto[]>(),
    },
    answers<void>(),
    undoable,
  ),
  addPlanLight: command(
    "add_plan_light",
    { roomId: text, gridX: number, gridZ: number },
    answers<PlanLightDto>(),
    undoable,
  ),
  removePlanLight: command("remove_plan_light", { id: text, revision: number }, answers<void>(), undoable),
  movePlanLight: command(
    "move_plan_light",
    { id: text, gridX: number, gridZ: number, revision: number },
    answers<PlanLightDto>(),
    undoable,
  ),
  addFloorLine: command(
    "add_floor_line",
    { roomId: text, startGridX: number, startGridZ: number, endGridX: number, endGridZ: number, color: text },
    answers<FloorLineDto>(),
    undoable,
  ),
  removeFloorLine: command("remove_floor_line", { id: text, revision: number }, answers<void>(), undoable),
  updateBoxAppearance: command(
    "update_box_appearance",
    { id: text, name: text, color: text, size: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  openSource: command("open_source", { id: text }, answers<void>()),
  openSourceInExplorer: command("open_source_in_explorer", { id: text }, answers<void>(), undoable),
  showSourceLocation: command(
    "show_source_location",
    { id: text, title: text, copyLabel: text, closeLabel: text },
    answers<boolean>(),
  ),
  refreshSourceStatuses: command("refresh_source_statuses", { referenceIds: texts }, answers<SourceStatusDto[]>()),
  getSourceRelations: command("get_source_relations", { referenceIds: texts }, answers<SourceRelationDto[]>()),
  readSourceDocument: command("read_source_document", { id: text }, answers<TextDocumentDto>()),
  saveTextDocument: command("save_text_document", { editSessionId: text, content: text }, answers<TextDocumentDto>()),
  readFolderDocument: command("read_folder_document", { boxId: text, fileId: text }, answers<TextDocumentDto>()),
  unpackBoxPermanently: command(
    "unpack_box_permanently",
    { id: text, revision: number },
    answers<UnpackResultDto>(),
    undoable,
  ),
  openFile: command("open_file", { boxId: text, fileId: text }, answers<void>()),
  revealFile: command("reveal_file", { boxId: text, fileId: text }, answers<void>()),
  openDirectoryInExplorer: command("open_directory_in_explorer", { boxId: text, directoryId: text }, answers<void>()),
  createManagedFolder: command(
    "create_managed_folder",
    { boxId: text, directoryId: text, name: text },
    answers<void>(),
    undoable,
  ),
  createNumberedManagedEntry: command(
    "create_numbered_managed_entry",
    { boxId: text, directoryId: text, kind: text },
    answers<CreatedEntryDto>(),
  ),
  renameManagedEntry: command(
    "rename_managed_entry",
    { boxId: text, entryId: text, kind: text, newName: text },
    answers<void>(),
    undoable,
  ),
  moveManagedEntry: command(
    "move_managed_entry",
    { boxId: text, entryId: text, kind: text, destinationDirectoryId: text },
    answers<void>(),
    undoable,
  ),
  getManagedBoxProperties: command("get_managed_box_properties", { boxId: text }, answers<EntryPropertiesDto>()),
  getSourceBoxProperties: command("get_source_box_properties", { boxId: text }, answers<EntryPropertiesDto>()),
  getManagedEntryProperties: command(
    "get_managed_entry_properties",
    { boxId: text, entryId: text, kind: text },
    answers<EntryPropertiesDto>(),
  ),
  updateManagedBoxProperties: command(
    "update_managed_box_properties",
    { id: text, name: text, color: text, size: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  copyManagedBox: command("copy_managed_box", { id: text, revision: number }, answers<BoxDto>(), undoable),
  duplicateBoxReference: command(
    "duplicate_box_reference",
    { id: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  copyExternalBoxToManaged: command(
    "copy_external_box_to_managed",
    { id: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  extractZipToManagedBox: command(
    "extract_zip_to_managed_box",
    { id: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  createZipFromManagedBox: command(
    "create_zip_from_managed_box",
    { id: text, revision: number },
    answers<BoxDto>(),
    undoable,
  ),
  copyManagedEntries: command(
    "copy_managed_entries",
    { boxId: text, selections: required<ManagedEntrySelectionDto[]>() },
    answers<number>(),
    undoable,
  ),
  moveManagedBoxesIntoBox: command(
    "move_managed_boxes_into_box",
    { selections: required<BoxSelectionDto[]>(), destinationBoxId: text },
    answers<BoxChangeDto>(),
    undoable,
  ),
  extractManagedEntriesToWorld: command(
    "extract_managed_entries_to_world",
    { boxId: text, selections: required<ManagedEntrySelectionDto[]>() },
    answers<BoxChangeDto>(),
    undoable,
  ),
  deleteManagedEntries: command(
    "delete_managed_entries",
    { boxId: text, selections: required<ManagedEntrySelectionDto[]>() },
    answers<number>(),
    undoable,
  ),
  listBoxesShowingManagedEntries: command(
    "list_boxes_showing_managed_entries",
    { boxId: text, selections: required<ManagedEntrySelectionDto[]>() },
    answers<BoxDto[]>(),
  ),
  deleteManagedEntriesWithBoxes: command(
    "delete_managed_entries_with_boxes",
    { boxId: text, selections: required<ManagedEntrySelectionDto[]>(), boxes: required<BoxSelectionDto[]>() },
    answers<RemovedObjectsDto>(),
    undoable,
  ),
  deleteManagedBox: command(
    "delete_managed_box",
    { id: text, revision: number },
    answers<RemovedObjectsDto>(),
    undoable,
  ),
  removeBoxReference: command("remove_box_reference", { id: text, revision: number }, answers<void>(), undoable),
  getWorld: command("get_world", { roomId: text, password: maybeText }, answers<WorldSwitchDto>()),
  getFolderView: command(
    "get_folder_view",
    { boxId: text, directoryId: maybeText, page: maybeNumber },
    answers<FolderViewDto>(),
  ),
  getInternetFolderView: command(
    "get_internet_folder_view",
    { sessionId: text, objectId: text, directoryId: text, page: number },
    answers<FolderViewDto>(),
  ),
  createManagedFile: command(
    "create_managed_file",
    { boxId: text, directoryId: text, name: text, content: text },
    answers<void>(),
    undoable,
  ),
  createManagedFolderBox: command(
    "create_managed_folder_box",
    { name: maybeText, roomId: text, gridX: number, gridY: number, gridZ: number },
    answers<BoxDto>(),
    undoable,
  ),
  createManagedFileBox: command(
    "create_managed_file_box",
    { name: maybeText, roomId: text, gridX: number, gridY: number, gridZ: number },
    answers<BoxDto>(),
    undoable,
  ),
  createWorldFromFolder: command("choose_and_create_world_from_folder", {}, answers<WorldFromFolderResult | null>()),
  writeTerminal: command("terminal_write", { sessionId: text, data: required<number[]>() }, answers<void>()),
  openTerminal: command(
    "terminal_open",
    { posterId: text, cols: number, rows: number, confirmSafety: flag, channel },
    answers<TerminalSessionDto>(),
  ),
  subscribeExternalDrops: command("subscribe_external_drops", { channel }, answers<string>()),
  unsubscribeExternalDrops: command("unsubscribe_external_drops", { subscriptionId: text }, answers<void>()),
  recordFrontendDiagnostic: command(
    "record_frontend_diagnostic",
    { origin: text, context: text, message: text, details: maybeText, backtrace: maybeText },
    answers<void>(),
  ),
} as const;

export type CommandOperation = keyof typeof COMMANDS;
export type CommandArguments<K extends CommandOperation> =
  (typeof COMMANDS)[K] extends CommandDescription<infer A, unknown> ? A : never;
export type CommandAnswer<K extends CommandOperation> =
  (typeof COMMANDS)[K] extends CommandDescription<object, infer R> ? R : never;

/** The names of the commands after whose success what can be undone may have changed. */
export const UNDOABLE_COMMANDS: ReadonlySet<string> = new Set(
  Object.values(COMMANDS as Record<string, CommandDescription>)
    .filter((description) => description.undoable)
    .map((description) => description.name),
);
