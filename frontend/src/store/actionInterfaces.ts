// What each group of the store's actions offers: the contracts the state composes (interfaceState.ts) and
// the action modules (actions/) fulfil, kept apart from both so that neither imports the other back.

import type {
  BoxSelectionDto,
  CreatedEntryDto,
  GraphicsPreferencesDto,
  ManagedEntrySelectionDto,
  ManagedSyncResultDto,
  WallPosterDto,
} from "./records";

// An entry of a selection with, where the caller knows it, the name the notice shows.
type NamedSelection = ManagedEntrySelectionDto & { name?: string };

export type WorkspaceMode = "open_existing" | "create_new";

export type PosterInput = Record<string, unknown> & { kind?: string };

export interface BoxActions {
  addFolder(gridX: number, gridY: number, gridZ: number): Promise<boolean>;
  addFile(gridX: number, gridY: number, gridZ: number): Promise<boolean>;
  addExternalDrop(dropId: string, gridX: number, gridY: number, gridZ: number): Promise<boolean>;
  relinkSource(boxId: string): Promise<boolean>;
  relinkExternalDrop(dropId: string, boxId: string): Promise<boolean>;
  addManagedFolder(name: string | null, gridX: number, gridY: number, gridZ: number): Promise<boolean>;
  addManagedFile(name: string | null, gridX: number, gridY: number, gridZ: number): Promise<boolean>;
  moveBox(
    id: string,
    gridX: number,
    gridY: number,
    gridZ: number,
    rotationQuarterTurns: number,
    revision: number,
  ): Promise<boolean>;
  updateAppearance(id: string, name: string, color: string, size: string, revision: number): Promise<void>;
  updateManagedProperties(id: string, name: string, color: string, size: string, revision: number): Promise<boolean>;
  duplicateBoxReference(id: string, revision: number): Promise<boolean>;
  copyManagedBox(id: string, revision: number): Promise<boolean>;
  copyExternalBoxToManaged(id: string, revision: number): Promise<boolean>;
  extractZipToManagedBox(id: string, revision: number): Promise<boolean>;
  createZipFromManagedBox(id: string, revision: number): Promise<boolean>;
  moveManagedBoxesIntoBox(selections: BoxSelectionDto[], destinationBoxId: string): Promise<boolean>;
  unpackBoxPermanently(id: string, revision: number): Promise<boolean>;
  openSource(id: string): Promise<boolean>;
  removeBox(id: string, revision: number): Promise<boolean>;
}

export interface ManagedContentActions {
  createManagedFolder(boxId: string, directoryId: string, name: string): Promise<boolean>;
  createManagedFile(boxId: string, directoryId: string, name: string): Promise<boolean>;
  createNumberedManagedEntry(boxId: string, directoryId: string, kind: string): Promise<CreatedEntryDto | null>;
  renameManagedEntry(boxId: string, entryId: string, kind: string, newName: string): Promise<boolean>;
  moveManagedEntry(boxId: string, entryId: string, kind: string, destinationDirectoryId: string): Promise<boolean>;
  copyManagedEntries(boxId: string, selections: ManagedEntrySelectionDto[]): Promise<boolean>;
  extractManagedEntries(boxId: string, selections: ManagedEntrySelectionDto[]): Promise<boolean>;
  deleteManagedEntries(boxId: string, selections: NamedSelection[]): Promise<boolean>;
}

export interface PlanActions {
  addWalls(segments: Record<string, unknown>[]): Promise<boolean>;
  addStorageContainer(gridX: number, gridZ: number, kind: string): Promise<boolean>;
  organizeBoxes(selections: BoxSelectionDto[], kind: string): Promise<boolean>;
  moveCabinet(
    id: string,
    gridX: number,
    gridZ: number,
    rotationQuarterTurns: number,
    revision: number,
  ): Promise<boolean>;
  removeCabinet(id: string, revision: number): Promise<boolean>;
  convertWallToDoor(id: string, revision: number): Promise<boolean>;
  toggleWallWindow(id: string, revision: number): Promise<boolean>;
  updateWallColor(id: string, side: string, color: string): Promise<boolean>;
  updateWallColors(id: string, negativeColor: string, positiveColor: string): Promise<boolean>;
  updateDoorLabel(id: string, label: string | null, revision: number): Promise<boolean>;
  setDoorPortal(
    id: string,
    targetRoomId: string | null,
    internetTargetUrl: string | null,
    revision: number,
  ): Promise<boolean>;
  configureDoorLock(
    segmentId: string,
    lockedSide: string,
    question: string,
    answer: string,
    timeoutSeconds: number,
    masterPassword: string,
  ): Promise<boolean>;
  verifyDoorAnswer(segmentId: string, answer: string): Promise<unknown>;
  revealDoorAnswer(segmentId: string, masterPassword: string): Promise<unknown>;
  removeDoorLock(segmentId: string, masterPassword: string): Promise<boolean>;
  removeSegment(id: string, revision: number): Promise<boolean>;
  moveSegment(id: string, gridX: number, gridZ: number, revision: number): Promise<boolean>;
  clearFloorPlanDrawing(): Promise<boolean>;
  addLight(gridX: number, gridZ: number): Promise<boolean>;
  removeLight(id: string, revision: number): Promise<boolean>;
  moveLight(id: string, gridX: number, gridZ: number, revision: number): Promise<boolean>;
  addFloorLine(
    startGridX: number,
    startGridZ: number,
    endGridX: number,
    endGridZ: number,
    color: string,
  ): Promise<boolean>;
  removeFloorLine(id: string, revision: number): Promise<boolean>;
  setWorldEntryPose(x: number, z: number, yaw: number): Promise<boolean>;
  saveWallPoster(input: PosterInput): Promise<WallPosterDto | null>;
  updateSourceWallPosterAppearance(input: PosterInput & { posterId: string }): Promise<WallPosterDto | null>;
  choosePosterArtwork(posterId: string, expectedRevision: number): Promise<WallPosterDto | null>;
  removePosterArtwork(posterId: string, expectedRevision: number): Promise<boolean>;
  removeWallPoster(poster: { id: string; revision: number }): Promise<boolean>;
  launchWallPoster(id: string): Promise<boolean>;
  saveWallPosterDocumentScroll(posterId: string, ratio: number): Promise<boolean>;
  mountBoxOnWall(
    boxId: string,
    segmentId: string,
    side: string,
    rotationQuarterTurns: number,
    revision: number,
  ): Promise<boolean>;
  restoreSourceWallPoster(
    posterId: string,
    gridX: number,
    gridY: number,
    gridZ: number,
    revision: number,
  ): Promise<boolean>;
}

export interface PreferenceActions {
  setMasterPassword(currentPassword: string | null, newPassword: string): Promise<boolean>;
  setAppearanceTheme(appearanceTheme: "light" | "dark"): Promise<boolean>;
  setGraphicsPreferences(graphics: GraphicsPreferencesDto): Promise<boolean>;
  /** The level fitted to the renderer, stored as the program's choice, with what to tell the user. */
  fitGraphicsPreferences(graphics: GraphicsPreferencesDto, told: string | null): Promise<boolean>;
  setWalkSpeed(walkSpeed: number): Promise<boolean>;
  setKeyboardLookSpeed(keyboardLookSpeed: number): Promise<boolean>;
  setFieldOfView(fieldOfView: number): Promise<boolean>;
  setSoundEnabled(soundEnabled: boolean): Promise<boolean>;
  setLightingPreferences(
    lightingMode: string,
    lightBrightness: number,
    locationName: string,
    latitude: number,
    longitude: number,
  ): Promise<boolean>;
  setVideoPlaybackPreferences(
    pauseVideosOutOfView: boolean,
    pauseVideosOutsideActiveRoom: boolean,
    maxActiveVideos: number,
  ): Promise<boolean>;
  setMaxOpenWorkspaceItems(maxOpenItems: number): Promise<boolean>;
  setCeilingSurface(color: string, ceilingStyle: string): Promise<boolean>;
  setFloorSurface(color: string, floorMaterial: string): Promise<boolean>;
  setBoundaryWallColors(northColor: string, southColor: string, westColor: string, eastColor: string): Promise<boolean>;
  setWorldPassword(currentPassword: string | null, newPassword: string): Promise<boolean>;
}

export interface SyncActions {
  refreshSourceStatuses(): Promise<void>;
  applyManagedSyncResult(result: ManagedSyncResultDto): void;
  synchronizeManagedRoot(userRequested?: boolean): Promise<boolean>;
}

export interface WorkspaceSyncActions {
  undoLastAction(): Promise<boolean>;
  synchronizeWorkspace(): Promise<boolean>;
  chooseWorkspace(mode: WorkspaceMode): Promise<boolean>;
  openWorkspaceFolder(): Promise<void>;
  setManagedSyncConfig(homeRoomId: string, landingGridX: number, landingGridZ: number): Promise<boolean>;
  acknowledgeManagedNewItems(boxId: string): Promise<void>;
}

export interface WorldActions {
  createWorld(name: string, gridWidth: number, gridDepth: number): Promise<boolean>;
  createWorldFromFolder(): Promise<boolean>;
  copyWorld(roomId: string, name: string, password?: string | null): Promise<boolean>;
  refreshWorldBackups(): Promise<void>;
  restoreWorldBackup(backupId: string, name: string, password?: string | null): Promise<boolean>;
  deleteWorld(roomId: string, password?: string | null): Promise<boolean>;
  exportWorldPackage(
    roomId: string,
    password: string | null,
    includeSources: boolean,
    includeGuide: boolean,
  ): Promise<boolean>;
  setWorldPasswordForRoom(roomId: string, currentPassword: string | null, newPassword: string | null): Promise<boolean>;
}

// Each group's actions by name, so that the store can offer a group whose code loads on demand
// (actions/onDemand.ts) before that code is there; a missing or extra name fails the type check.
export const BOX_ACTIONS: Record<keyof BoxActions, true> = {
  addFolder: true,
  addFile: true,
  addExternalDrop: true,
  relinkSource: true,
  relinkExternalDrop: true,
  addManagedFolder: true,
  addManagedFile: true,
  moveBox: true,
  updateAppearance: true,
  updateManagedProperties: true,
  duplicateBoxReference: true,
  copyManagedBox: true,
  copyExternalBoxToManaged: true,
  extractZipToManagedBox: true,
  createZipFromManagedBox: true,
  moveManagedBoxesIntoBox: true,
  unpackBoxPermanently: true,
  openSource: true,
  removeBox: true,
};
export const MANAGED_CONTENT_ACTIONS: Record<keyof ManagedContentActions, true> = {
  createManagedFolder: true,
  createManagedFile: true,
  createNumberedManagedEntry: true,
  renameManagedEntry: true,
  moveManagedEntry: true,
  copyManagedEntries: true,
  extractManagedEntries: true,
  deleteManagedEntries: true,
};
export const PLAN_ACTIONS: Record<keyof PlanActions, true> = {
  addWalls: true,
  addStorageContainer: true,
  organizeBoxes: true,
  moveCabinet: true,
  removeCabinet: true,
  convertWallToDoor: true,
  toggleWallWindow: true,
  updateWallColor: true,
  updateWallColors: true,
  updateDoorLabel: true,
  setDoorPortal: true,
  configureDoorLock: true,
  verifyDoorAnswer: true,
  revealDoorAnswer: true,
  removeDoorLock: true,
  removeSegment: true,
  moveSegment: true,
  clearFloorPlanDrawing: true,
  addLight: true,
  removeLight: true,
  moveLight: true,
  addFloorLine: true,
  removeFloorLine: true,
  setWorldEntryPose: true,
  saveWallPoster: true,
  updateSourceWallPosterAppearance: true,
  choosePosterArtwork: true,
  removePosterArtwork: true,
  removeWallPoster: true,
  launchWallPoster: true,
  saveWallPosterDocumentScroll: true,
  mountBoxOnWall: true,
  restoreSourceWallPoster: true,
};
export const PREFERENCE_ACTIONS: Record<keyof PreferenceActions, true> = {
  setMasterPassword: true,
  setAppearanceTheme: true,
  setGraphicsPreferences: true,
  fitGraphicsPreferences: true,
  setWalkSpeed: true,
  setKeyboardLookSpeed: true,
  setFieldOfView: true,
  setSoundEnabled: true,
  setLightingPreferences: true,
  setVideoPlaybackPreferences: true,
  setMaxOpenWorkspaceItems: true,
  setCeilingSurface: true,
  setFloorSurface: true,
  setBoundaryWallColors: true,
  setWorldPassword: true,
};
export const WORLD_ACTIONS: Record<keyof WorldActions, true> = {
  createWorld: true,
  createWorldFromFolder: true,
  copyWorld: true,
  refreshWorldBackups: true,
  restoreWorldBackup: true,
  deleteWorld: true,
  exportWorldPackage: true,
  setWorldPasswordForRoom: true,
};
export const WORKSPACE_SYNC_ACTIONS: Record<keyof WorkspaceSyncActions, true> = {
  undoLastAction: true,
  synchronizeWorkspace: true,
  chooseWorkspace: true,
  openWorkspaceFolder: true,
  setManagedSyncConfig: true,
  acknowledgeManagedNewItems: true,
};
