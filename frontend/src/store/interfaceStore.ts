// The interface's one application store: what the interface knows of the worlds, the preferences and
// the undo status, one busy marker, one error and one notice, with the actions that change them. Every
// change of world data is made by the core; the store only applies the records the core returns.

import { createStore } from "zustand/vanilla";

import { normaliseStoreError } from "./errors";
import type { PackageImportResultDto, PreferencesDto, WorldSwitchDto } from "./records";
import type { StoreServices } from "./services";
import { worldStateContents, worldSwitchState } from "./worldState";
import type { ActionContext } from "./actions/context";
import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import {
  BOX_ACTIONS,
  MANAGED_CONTENT_ACTIONS,
  PLAN_ACTIONS,
  PREFERENCE_ACTIONS,
  WORKSPACE_SYNC_ACTIONS,
  WORLD_ACTIONS,
} from "./actionInterfaces";
import { actionCode, deferredActions } from "./actions/deferred";
import type { OnDemandActions } from "./actions/onDemand";
import { syncActions } from "./actions/syncActions";
import type { BusyTag, InterfaceData, InterfaceState, InterfaceStore } from "./interfaceState";

export const initialInterfaceData: InterfaceData = {
  availableWorlds: [],
  lastOpenedWorldId: null,
  rooms: [],
  room: null,
  lockedRoomId: null,
  boxes: [],
  floorPlan: null,
  preferences: null,
  managedSync: null,
  backupWarning: null,
  workspace: null,
  appVersion: null,
  appVersionDate: null,
  loadedWorkspaceSession: null,
  selectedId: null,
  worldBackups: [],
  workspaceBusy: false,
  publicationFailure: null,
  managedSyncBusy: false,
  managedSyncQueued: 0,
  managedSyncLastScanAt: null,
  busyId: null,
  loading: true,
  error: null,
  notice: "",
  undoStatus: { canUndo: false, label: null },
};

// Fills {{name}} placeholders of a text.
export function fillPlaceholders(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

// The action groups the room's first frame runs none of: their code loads on first use, or once that frame
// is on the screen.
const onDemandCode = actionCode(() => import("./actions/onDemand").then((module) => module.onDemandActions));
afterFirstRoomFrame(() => void onDemandCode.load().catch(() => undefined));

export function createInterfaceStore(services: StoreServices): InterfaceStore {
  const { commands } = services;
  let initializing: Promise<void> | null = null;
  let refreshing: Promise<void> | null = null;
  // The managed-root scans' results are merged into the shown world as they come, and one may be newer
  // than a whole world state that was already on its way (an undo's, a switch's, a refresh's): applied
  // after it, that state would drop what the result added. So a whole state applied after a merge that
  // came while it was asked for is read again.
  let merges = 0;
  let wholeStateApplied = false;

  // A notice in the current language: the English template goes through the catalog before its
  // placeholders are filled, so a filled-in notice still reaches the user translated.
  const notice = (template: string, values: Record<string, string | number> = {}) =>
    fillPlaceholders(services.translateMessage(template), values);

  const applyPreferences = async (preferences: PreferencesDto) => {
    await services.loadLanguage(preferences.language);
    services.enableSoundCues(preferences.soundEnabled);
  };

  return createStore<InterfaceState>()((set, get) => {
    // The one contract of guarded actions: refused while loading or while another runs; the busy
    // marker is always released; every failure ends as the one stored error.
    async function guarded<T>(tag: BusyTag, refused: T, run: () => Promise<T>): Promise<T> {
      const state = get();
      if (state.loading || state.busyId !== null) return refused;
      set({ busyId: tag, error: null, notice: "" });
      const mark = merges;
      wholeStateApplied = false;
      try {
        return await run();
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return refused;
      } finally {
        set({ busyId: null });
        if (wholeStateApplied && merges !== mark) void get().refreshAfterWorkspaceSync();
      }
    }

    const applyWorldSwitch = (result: Pick<WorldSwitchDto, "bootstrap" | "workspaceSession">) => {
      wholeStateApplied = true;
      services.enableSoundCues(result.bootstrap.preferences.soundEnabled);
      return worldSwitchState(get(), result);
    };

    const context: ActionContext = {
      get,
      set,
      services,
      guarded,
      notice,
      cue: (cue) => services.playCue(cue),
      worldSwitch: (result) => applyWorldSwitch(result),
      wholeWorldState: (state) => {
        wholeStateApplied = true;
        services.enableSoundCues(state.preferences.soundEnabled);
        return worldStateContents(state, null);
      },
      refreshSourceStatuses: () => get().refreshSourceStatuses(),
      noteMerge: () => void (merges += 1),
    };

    return {
      ...initialInterfaceData,
      ...deferredActions<OnDemandActions>(
        context,
        {
          ...WORLD_ACTIONS,
          ...BOX_ACTIONS,
          ...MANAGED_CONTENT_ACTIONS,
          ...PLAN_ACTIONS,
          ...PREFERENCE_ACTIONS,
          ...WORKSPACE_SYNC_ACTIONS,
        },
        onDemandCode,
      ),
      ...syncActions(context),

      initialize() {
        if (initializing) return initializing;
        set({ loading: true, error: null });
        initializing = (async () => {
          try {
            const [index, undoStatus] = await Promise.all([commands.getStartupIndex(), commands.getUndoStatus()]);
            await applyPreferences(index.preferences);
            set({
              availableWorlds: index.worlds,
              lastOpenedWorldId: index.lastOpenedWorldId || null,
              preferences: index.preferences,
              backupWarning: index.backupWarning ?? null,
              managedSync: index.managedSync ?? null,
              workspace: index.workspace ?? null,
              appVersion: index.appVersion,
              appVersionDate: index.appVersionDate || null,
              undoStatus,
              rooms: [],
              room: null,
              lockedRoomId: null,
              boxes: [],
              floorPlan: null,
              loadedWorkspaceSession: null,
              selectedId: null,
              loading: false,
            });
          } catch (failure) {
            set({ error: normaliseStoreError(failure), loading: false });
          } finally {
            initializing = null;
          }
        })();
        return initializing;
      },

      refreshAfterWorkspaceSync() {
        if (refreshing) return refreshing;
        refreshing = (async () => {
          try {
            if (initializing) await initializing;
            for (let mark = -1; mark !== merges;) {
              mark = merges;
              const [state, undoStatus] = await Promise.all([commands.getBootstrap(), commands.getUndoStatus()]);
              await applyPreferences(state.preferences);
              set((current) => ({ ...worldStateContents(state, current.selectedId), undoStatus }));
            }
          } catch (failure) {
            set({ error: normaliseStoreError(failure) });
          } finally {
            refreshing = null;
          }
        })();
        return refreshing;
      },

      async refreshUndoStatus() {
        try {
          set({ undoStatus: await commands.getUndoStatus() });
        } catch (failure) {
          set({ error: normaliseStoreError(failure) });
        }
      },

      async switchWorld(roomId, password = null) {
        if (get().room?.id === roomId) return true;
        return guarded("world", false, async () => {
          const result = await commands.getWorld(roomId, password);
          set({
            ...applyWorldSwitch(result),
            notice: notice("You are now in {{name}}.", { name: result.bootstrap.room.name }),
          });
          return true;
        });
      },

      importWorldPackage() {
        return guarded("world", false, async () => {
          const result: PackageImportResultDto | null = await commands.importWorldPackage();
          if (result === null) {
            set({ notice: notice("World import was canceled.") });
            return false;
          }
          services.playCue("success");
          const parts = [
            notice("{{name}} was imported and opened.", { name: result.bootstrap.room.name }),
            result.sourceCount > 0
              ? notice(" {{sourceCount}} managed source objects were restored from included folders and files.", {
                  sourceCount: result.sourceCount,
                })
              : notice(" This package contained the world layout only."),
          ];
          const warnings = result.warnings.map((warning) => services.translateMessage(warning));
          set({ ...applyWorldSwitch(result), notice: [parts.join(""), ...warnings].join(" ") });
          return true;
        });
      },

      setLanguage(language) {
        return guarded("settings", false, async () => {
          const preferences = await commands.setLanguage(language);
          await services.loadLanguage(preferences.language);
          set({ preferences, notice: notice("The interface language was saved.") });
          return true;
        });
      },

      selectBox(id) {
        set({ selectedId: id });
      },
      clearError() {
        set({ error: null });
      },
      clearNotice() {
        set({ notice: "" });
      },
    };
  });
}
