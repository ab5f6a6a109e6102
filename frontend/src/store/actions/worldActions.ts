// Creating, copying, restoring, deleting, exporting and protecting worlds (busy tag "world").

import { normaliseStoreError } from "../errors";
import type { WorldDto, WorldSwitchDto } from "../records";
import type { ActionContext } from "./context";
import { replaceById } from "./merge";
import type { WorldActions } from "../actionInterfaces";

export function protectionNotice(ctx: ActionContext, world: WorldDto): string {
  return world.passwordProtected
    ? ctx.notice("{{name}} is now password protected.", { name: world.name })
    : ctx.notice("{{name}} is no longer password protected.", { name: world.name });
}

// A world record the core returned replaces the shown one (when it is shown) and its entry of the list.
export function withWorld(ctx: ActionContext, world: WorldDto) {
  const { room, rooms } = ctx.get();
  return { room: room?.id === world.id ? world : room, rooms: replaceById(rooms, world) };
}

export function worldActions(ctx: ActionContext): WorldActions {
  const { get, set, services, guarded, notice } = ctx;

  const switchBy = (send: () => Promise<WorldSwitchDto>, template: string, name: string) =>
    guarded("world", false, async () => {
      const result = await send();
      set({ ...ctx.worldSwitch(result), notice: notice(template, { name: result.bootstrap.room.name || name }) });
      return true;
    });

  return {
    createWorld(name, gridWidth, gridDepth) {
      return switchBy(
        () => services.client.createWorld({ name, gridWidth, gridDepth }),
        "{{name}} was created and opened.",
        name,
      );
    },

    createWorldFromFolder() {
      return guarded("world", false, async () => {
        const result = await services.client.createWorldFromFolder();
        if (result === null || result === undefined) return false;
        const bootstrap = result.world.bootstrap;
        const rooms = result.interiorRoomCount;
        const objects = result.placedObjectCount;
        const skipped =
          result.skippedItemCount > 0
            ? notice(" {{count}} unsafe or unreadable items were skipped safely.", { count: result.skippedItemCount })
            : "";
        set({
          ...ctx.worldSwitch(result.world),
          notice: notice(
            "{{name}} was built and opened with {{rooms}} interior rooms and {{objects}} placed objects.{{skipped}}",
            { name: bootstrap.room.name, rooms, objects, skipped },
          ),
        });
        return true;
      });
    },

    copyWorld(roomId, name, password = null) {
      if (!get().rooms.some((room) => room.id === roomId)) return Promise.resolve(false);
      return switchBy(
        () => services.client.copyWorld({ roomId, name, password }),
        "{{name}} was copied and opened.",
        name,
      );
    },

    async refreshWorldBackups() {
      try {
        set({ worldBackups: await services.client.listWorldBackups() });
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
      }
    },

    restoreWorldBackup(backupId, name, password = null) {
      if (!get().worldBackups.some((backup) => backup.id === backupId)) return Promise.resolve(false);
      return switchBy(
        () => services.client.restoreWorldBackup({ backupId, name, password }),
        "{{name}} was restored from an automatic backup and opened.",
        name,
      );
    },

    deleteWorld(roomId, password = null) {
      const target = get().rooms.find((room) => room.id === roomId);
      if (!target) return Promise.resolve(false);
      return guarded("world", false, async () => {
        const result = await services.client.deleteWorld({
          roomId,
          password,
          revision: target.revision,
        });
        ctx.cue("success");
        const current = get();
        const shown = current.room?.id === roomId || current.lockedRoomId === roomId;
        const changes = shown
          ? {
              ...ctx.wholeWorldState(result),
              ...(result.workspace ? { workspace: result.workspace } : {}),
              selectedId: null,
            }
          : { rooms: result.rooms, preferences: result.preferences, backupWarning: result.backupWarning ?? null };
        set({
          ...changes,
          availableWorlds: current.availableWorlds.filter((entry) => entry.id !== roomId),
          notice: notice("{{name}} was deleted from Vantarel. Real files and folders were not changed.", {
            name: target.name,
          }),
        });
        return true;
      });
    },

    exportWorldPackage(roomId, password, includeSources, includeGuide) {
      const target = get().rooms.find((room) => room.id === roomId);
      if (!target) return Promise.resolve(false);
      return guarded("world", false, async () => {
        const summary = await services.client.exportWorldPackage({
          roomId,
          password,
          includeSources,
          includeGuide,
        });
        if (summary === null || summary === undefined) {
          set({ notice: notice("World export was canceled.") });
          return false;
        }
        ctx.cue("success");
        const contents = summary.contentIncluded
          ? notice(
              " It contains {{sourceCount}} source objects, {{directoryCount}} folders, and {{fileCount}} files.",
              {
                sourceCount: summary.sourceCount,
                directoryCount: summary.directoryCount,
                fileCount: summary.fileCount,
              },
            )
          : notice(" It contains the world layout without folder or file objects.");
        const head = notice("{{name}} was exported as {{fileName}}.", {
          name: target.name,
          fileName: summary.fileName,
        });
        const warnings = summary.warnings.map((warning) => services.translateMessage(warning));
        set({ notice: [head + contents, ...warnings].join(" ") });
        return true;
      });
    },

    setWorldPasswordForRoom(roomId, currentPassword, newPassword) {
      const target = get().rooms.find((room) => room.id === roomId);
      if (!target) return Promise.resolve(false);
      return guarded("world", false, async () => {
        const world = await services.client.setWorldPassword({
          roomId,
          currentPassword,
          newPassword,
          revision: target.revision,
        });
        ctx.cue("success");
        set({ ...withWorld(ctx, world), notice: protectionNotice(ctx, world) });
        return true;
      });
    },
  };
}
