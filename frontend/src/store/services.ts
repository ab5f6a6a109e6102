// What the store needs from the rest of the interface: the core's commands (through the command client),
// the catalogs and the sound cues. Passed in at creation so that tests can give fakes.

import type { Client } from "../client/commands";
import type {
  PackageImportResultDto,
  PreferencesDto,
  StartupIndexDto,
  UndoStatusDto,
  WorldStateDto,
  WorldSwitchDto,
} from "./records";

export interface StoreCommands {
  getStartupIndex(): Promise<StartupIndexDto>;
  getBootstrap(): Promise<WorldStateDto>;
  getUndoStatus(): Promise<UndoStatusDto>;
  getWorld(roomId: string, password: string | null): Promise<WorldSwitchDto>;
  importWorldPackage(): Promise<PackageImportResultDto | null>;
  setLanguage(language: string): Promise<PreferencesDto>;
  savePlayerPose(roomId: string, x: number, z: number, yaw: number): Promise<unknown>;
  publishPortableWorkspaceSession(worldId: string): Promise<unknown>;
  closeApplicationWindow(): Promise<unknown>;
}

export type SoundCue =
  | "success"
  | "error"
  | "teleport"
  | "interface"
  | "boxCreate"
  | "boxMove"
  | "build"
  | "delete"
  | "fileOpen"
  | "folderOpen"
  | "zoom"
  // Opening and closing a folder box, a refused place (also the internet world viewer's).
  | "boxOpen"
  | "boxClose"
  | "collision"
  | "doorOpen";

export interface StoreServices {
  commands: StoreCommands;
  // Every command of the core as a typed operation of the command client.
  client: Client;
  // Asks an OK/Cancel question (a catalog text with its placeholders); true only for OK.
  confirm(message: string, values?: Record<string, string | number>): Promise<boolean>;
  // Records a failure that the user is not shown in the diagnostics log.
  report(origin: string, context: string, failure: unknown): void;
  // Switches the interface language (loading the Dutch catalog when needed); resolves with the one in force.
  loadLanguage(language: string): Promise<string>;
  translateMessage(message: string): string;
  translate(key: string, values?: Record<string, string | number>): string;
  enableSoundCues(enabled: boolean): void;
  playCue(cue: SoundCue): void;
}
