// Fixtures and a fake core for the store's tests.

import type {
  BootstrapDto,
  PreferencesDto,
  StartupIndexDto,
  WorldDto,
  WorldStateDto,
  WorldSwitchDto,
} from "./records";
import type { StoreCommands, StoreServices } from "./services";

export function preferences(overrides: Partial<PreferencesDto> = {}): PreferencesDto {
  return {
    language: "en",
    appearanceTheme: "light",
    walkSpeed: 8.5,
    keyboardLookSpeed: 1.8,
    fieldOfView: 72,
    soundEnabled: true,
    graphics: {
      renderDistanceChunks: 3,
      maxRenderedObjects: null,
      frameRateLimit: null,
      resolutionScalePercent: 100,
      antiAliasing: true,
      maxShadowLights: 4,
      shadowResolution: 512,
      labelsEnabled: true,
      postersEnabled: true,
      transparencyEnabled: true,
      decorationsEnabled: true,
      floorLinesEnabled: true,
    },
    ...overrides,
  };
}

export function world(id: string, name: string, overrides: Partial<WorldDto> = {}): WorldDto {
  return {
    id,
    name,
    gridWidth: 40,
    gridDepth: 30,
    passwordProtected: false,
    entryX: 0,
    entryZ: 4,
    entryYaw: 0,
    playerX: 1,
    playerZ: 2,
    playerYaw: 0.5,
    revision: 1,
    ...overrides,
  };
}

export function bootstrap(room: WorldDto, rooms: WorldDto[] = [room]): BootstrapDto {
  return {
    rooms,
    room,
    boxes: [{ id: `${room.id}-box`, roomId: room.id, name: "Documents", gridX: 3, gridY: 0, gridZ: 4, rotationQuarterTurns: 0, revision: 1 }],
    floorPlan: { roomId: room.id, gridWidth: room.gridWidth, gridDepth: room.gridDepth, segments: [] },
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

type Calls = { command: keyof StoreCommands; args: unknown[] }[];

// A fake core whose answers the test sets per command; every call is recorded.
export function fakeServices(answers: Partial<{ [K in keyof StoreCommands]: StoreCommands[K] }> = {}) {
  const calls: Calls = [];
  const cues: string[] = [];
  const languages: string[] = [];
  const sound: boolean[] = [];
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
  return { services, calls, cues, languages, sound };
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
