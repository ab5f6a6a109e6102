// The shape of the interface's store: its data, its actions and the busy marker. The action groups and
// the store itself share these types from here, so an action group never imports the store that
// assembles every group.

import type { StoreApi } from "zustand/vanilla";

import type {
  BoxActions,
  ManagedContentActions,
  PlanActions,
  PreferenceActions,
  SyncActions,
  WorkspaceSyncActions,
  WorldActions,
} from "./actionInterfaces";
import type { CommandError, UndoStatusDto, WorldBackupSummary } from "./records";
import type { WorldContents } from "./worldState";

export type BusyTag = "world" | "settings" | "undo" | (string & {});

export interface InterfaceData extends WorldContents {
  worldBackups: WorldBackupSummary[];
  workspaceBusy: boolean;
  // The error the background publication last failed with (a full disk, a folder gone), shown for as
  // long as its passes keep failing and cleared by the first pass that gets through.
  publicationFailure: string | null;
  managedSyncBusy: boolean;
  managedSyncQueued: number;
  // Milliseconds since the epoch.
  managedSyncLastScanAt: number | null;
  busyId: BusyTag | null;
  loading: boolean;
  error: CommandError | null;
  notice: string;
  undoStatus: UndoStatusDto;
  // The program's version and the day of its commit, as the start-up index gave them (null before it).
  appVersion: string | null;
  appVersionDate: string | null;
}

export interface InterfaceActions
  extends
    WorldActions,
    BoxActions,
    ManagedContentActions,
    PlanActions,
    PreferenceActions,
    SyncActions,
    WorkspaceSyncActions {
  initialize(): Promise<void>;
  refreshAfterWorkspaceSync(): Promise<void>;
  refreshUndoStatus(): Promise<void>;
  switchWorld(roomId: string, password?: string | null): Promise<boolean>;
  importWorldPackage(): Promise<boolean>;
  setLanguage(language: string): Promise<boolean>;
  selectBox(id: string | null): void;
  clearError(): void;
  clearNotice(): void;
}

export type InterfaceState = InterfaceData & InterfaceActions;
export type InterfaceStore = StoreApi<InterfaceState>;
