// Fixtures and a fake core for the store's tests.

import type {
  BootstrapDto,
  BoxDto,
  PreferencesDto,
  StartupIndexDto,
  WorldDto,
  WorldStateDto,
  WorldSwitchDto,
} from "./store/records";
import { vi } from "vitest";

import type { OverRoom } from "./app/roomCover";
import { clientOver } from "./client/commands";
import { firstRoomFrameShown } from "./common/afterFirstFrame";
import type { StoreCommands, StoreServices } from "./store/services";
import { DEFAULT_GRAPHICS } from "./room/graphicsPresets";

/** Nothing open over the room, as the view tells the room's layers. */
export const NOTHING_OVER_ROOM: OverRoom = {
  card: false,
  dialog: false,
  panel: false,
  password: false,
  unlock: false,
  switcher: false,
  pageDialog: false,
  managedEntry: false,
  openedBox: false,
  readerShown: false,
  readerOverRoom: false,
  programPortal: null,
};

export function preferences(overrides: Partial<PreferencesDto> = {}): PreferencesDto {
  return {
    language: "en",
    appearanceTheme: "light",
    walkSpeed: 8.5,
    keyboardLookSpeed: 1.8,
    fieldOfView: 72,
    soundEnabled: true,
    lightingMode: "manual",
    lightBrightness: 1,
    locationName: "Amsterdam",
    latitude: 52.3676,
    longitude: 4.9041,
    masterPasswordConfigured: false,
    pauseVideosOutOfView: true,
    pauseVideosOutsideActiveRoom: true,
    maxActiveVideos: 3,
    maxOpenWorkspaceItems: 32,
    graphics: { ...DEFAULT_GRAPHICS },
    graphicsChosen: false,
    ...overrides,
  };
}

export function world(id: string, name: string, overrides: Partial<WorldDto> = {}): WorldDto {
  return {
    id,
    name,
    gridWidth: 40,
    gridDepth: 30,
    ceilingColor: "#f4f1ea",
    ceilingStyle: "smooth",
    floorColor: "#b9a27e",
    floorMaterial: "solid",
    boundaryNorthColor: "#e8e4da",
    boundarySouthColor: "#e8e4da",
    boundaryWestColor: "#e8e4da",
    boundaryEastColor: "#e8e4da",
    passwordProtected: false,
    entryX: 0,
    entryZ: 4,
    entryYaw: 0,
    playerX: 1,
    playerZ: 2,
    playerYaw: 0.5,
    revision: 1,
    createdAt: Date.UTC(2026, 0, 5, 9, 30),
    updatedAt: Date.UTC(2026, 0, 6, 14, 15),
    ...overrides,
  };
}

export function box(overrides: Partial<BoxDto> = {}): BoxDto {
  return {
    id: "b1",
    roomId: "w1",
    name: "Documents",
    color: "#4f7cac",
    size: "normal",
    gridX: 3,
    gridY: 0,
    gridZ: 4,
    rotationQuarterTurns: 0,
    revision: 1,
    sourceKind: "directory",
    managed: false,
    status: "available",
    ...overrides,
  };
}

export function bootstrap(room: WorldDto, rooms: WorldDto[] = [room]): BootstrapDto {
  return {
    rooms,
    room,
    boxes: [box({ id: `${room.id}-box`, roomId: room.id })],
    floorPlan: {
      roomId: room.id,
      gridWidth: room.gridWidth,
      gridDepth: room.gridDepth,
      segments: [],
      floorLines: [],
      lights: [],
      doorLocks: [],
      wallPosters: [],
    },
    preferences: preferences(),
  };
}

export function worldSwitch(room: WorldDto, rooms: WorldDto[] = [room]): WorldSwitchDto {
  return { bootstrap: bootstrap(room, rooms), workspaceSession: { worldId: room.id, items: [] } };
}

export function startupIndex(overrides: Partial<StartupIndexDto> = {}): StartupIndexDto {
  return {
    worlds: [
      { id: "w1", name: "My room", passwordProtected: false, loadable: true },
      { id: "w2", name: "Vault", passwordProtected: true, loadable: true },
    ],
    preferences: preferences(),
    lastOpenedWorldId: "w1",
    appVersion: "0.1.207+1a2b3c4d",
    appVersionDate: "2026-12-31",
    ...overrides,
  };
}

export function worldState(room: WorldDto | null, overrides: Partial<WorldStateDto> = {}): WorldStateDto {
  return {
    rooms: room ? [room] : [],
    preferences: preferences(),
    activeRoomId: room?.id ?? "",
    bootstrap: room ? bootstrap(room) : null,
    ...overrides,
  };
}

type Calls = { command: string; args: unknown[] }[];

// Answers by the core's command name, for actions that call a command by name.
export type CommandAnswers = Record<string, (args: Record<string, unknown> | undefined) => Promise<unknown>>;

// A fake core whose answers the test sets per command; every call is recorded.
export function fakeServices(
  answers: Partial<{ [K in keyof StoreCommands]: StoreCommands[K] }> = {},
  commandAnswers: CommandAnswers = {},
) {
  const calls: Calls = [];
  const cues: string[] = [];
  const languages: string[] = [];
  const sound: boolean[] = [];
  const reports: { origin: string; context: string }[] = [];
  const confirmations: string[] = [];
  let confirmAnswer = true;
  const unanswered = (name: string) => () => Promise.reject(new Error(`no answer for ${name}`));
  const defaults: StoreCommands = {
    getStartupIndex: () => Promise.resolve(startupIndex()),
    getBootstrap: unanswered("getBootstrap"),
    getUndoStatus: () => Promise.resolve({ canUndo: false, label: null }),
    getWorld: unanswered("getWorld"),
    importWorldPackage: unanswered("importWorldPackage"),
    setLanguage: unanswered("setLanguage"),
    savePlayerPose: () => Promise.resolve(undefined),
    publishPortableWorkspaceSession: () => Promise.resolve(undefined),
    closeApplicationWindow: () => Promise.resolve(undefined),
  };
  const commands = {} as StoreCommands;
  for (const name of Object.keys(defaults) as (keyof StoreCommands)[]) {
    const answer = (answers[name] ?? defaults[name]) as (...args: unknown[]) => Promise<unknown>;
    (commands as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      calls.push({ command: name, args });
      return answer(...args);
    };
  }
  const dutch: Record<string, string> = {
    "You are now in {{name}}.": "Je bent nu in {{name}}.",
    "The interface language was saved.": "De interfacetaal is opgeslagen.",
  };
  let current = "en";
  const services: StoreServices = {
    commands,
    client: clientOver((command, args) => {
      const sent = args as Record<string, unknown> | undefined;
      calls.push({ command, args: sent === undefined ? [] : [sent] });
      const answer = commandAnswers[command];
      return answer ? answer(sent) : Promise.reject(new Error(`no answer for ${command}`));
    }),
    confirm: (message) => {
      confirmations.push(message);
      return Promise.resolve(confirmAnswer);
    },
    report: (origin, context) => reports.push({ origin, context }),
    loadLanguage: (language) => {
      languages.push(language);
      current = language === "nl" ? "nl" : "en";
      return Promise.resolve(current);
    },
    translateMessage: (message) => (current === "nl" ? (dutch[message] ?? message) : message),
    translate: (key) => key,
    enableSoundCues: (enabled) => sound.push(enabled),
    playCue: (cue) => cues.push(cue),
  };
  const answerConfirmations = (answer: boolean) => {
    confirmAnswer = answer;
  };
  return { services, calls, cues, languages, sound, reports, confirmations, answerConfirmations };
}

// A promise with its settle functions, for answers that arrive when the test says so.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** The room's first frame is on the screen, and the store's actions that load behind it have loaded (a
 *  test of what a user does in a shown room starts here). */
export async function roomFrameShown(): Promise<void> {
  firstRoomFrameShown();
  await vi.dynamicImportSettled();
}
