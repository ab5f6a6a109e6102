// Boxes and their sources: adding, moving, changing, copying, unpacking, opening and removing.

import { normaliseStoreError } from "../errors";
import type { BoxDto } from "../records";
import type { SoundCue } from "../services";
import { boxById, failAfterStatusRefresh, type ActionContext } from "./context";
import { replaceById, withoutIds, withoutRemovedObjects } from "./merge";
import type { BoxActions } from "../actionInterfaces";

// Where a new box goes: the shown world and a grid cell.
type GridPlace = { roomId: string; gridX: number; gridY: number; gridZ: number };

const isManaged = (box: BoxDto | undefined) => box?.managed === true;
const isFile = (box: BoxDto | undefined) => box?.sourceKind === "file";

export function boxActions(ctx: ActionContext): BoxActions {
  const { get, set, services, guarded, notice, cue } = ctx;

  const appendAndSelect = (box: BoxDto, message: string, sound: SoundCue = "boxCreate") => {
    cue(sound);
    set((state) => ({ boxes: [...state.boxes, box], selectedId: box.id, notice: message }));
  };
  const replaceBox = (box: BoxDto, message: string) =>
    set((state) => ({ boxes: replaceById(state.boxes, box), notice: message }));
  const at = (box: BoxDto) => ({ gridX: box.gridX + 1, gridZ: box.gridZ + 1 });
  // A grid position alone tells a user little: the notice names the object the new box stands beside
  // too (the nearest other box), after the sentence that gives the position.
  const placedNotice = (template: string, box: BoxDto) => {
    const text = notice(template, { name: box.name, ...at(box) });
    let nearest: BoxDto | undefined;
    let distance = Infinity;
    for (const other of get().boxes) {
      if (other.id === box.id) continue;
      const d = Math.hypot(other.gridX - box.gridX, other.gridZ - box.gridZ);
      if (d < distance) [nearest, distance] = [other, d];
    }
    return nearest ? `${text} ${notice("It stands beside {{name}}.", { name: nearest.name })}` : text;
  };

  // Adding needs a shown world; a cancelled picker adds nothing.
  const addBy = (
    send: (at: GridPlace) => Promise<BoxDto | null>,
    grid: Omit<GridPlace, "roomId">,
    template: string,
  ) => {
    const roomId = get().room?.id;
    if (!roomId) return Promise.resolve(false);
    return guarded("add", false, async () => {
      const box = await send({ roomId, ...grid });
      if (box === null || box === undefined) return false;
      appendAndSelect(box, placedNotice(template, box));
      return true;
    });
  };

  // One box changed on disk or copied; the precondition is checked on the box before anything runs.
  const onBox = (
    id: string,
    revision: number,
    admits: (box: BoxDto | undefined) => boolean,
    send: (target: { id: string; revision: number }) => Promise<BoxDto>,
    apply: (result: BoxDto, before: BoxDto | undefined) => void,
  ) => {
    const before = boxById(get().boxes, id);
    if (!admits(before)) return Promise.resolve(false);
    return guarded(id, false, async () => {
      apply(await send({ id, revision }), before);
      return true;
    });
  };

  const afterRelink = async (done: Promise<boolean>) => {
    const relinked = await done;
    if (relinked) await ctx.refreshSourceStatuses();
    return relinked;
  };

  return {
    addFolder(gridX, gridY, gridZ) {
      return addBy(
        services.client.chooseAndRegisterFolder,
        { gridX, gridY, gridZ },
        "{{name}} was added at grid position {{gridX}}, {{gridZ}}.",
      );
    },
    addFile(gridX, gridY, gridZ) {
      return addBy(
        services.client.chooseAndRegisterFile,
        { gridX, gridY, gridZ },
        "{{name}} was added as a file at grid position {{gridX}}, {{gridZ}}.",
      );
    },
    addExternalDrop(dropId, gridX, gridY, gridZ) {
      const roomId = get().room?.id;
      if (!roomId) return Promise.resolve(false);
      return guarded("add", false, async () => {
        const box = await services.client.registerExternalDrop({ dropId, roomId, gridX, gridY, gridZ });
        const template = isFile(box)
          ? "{{name}} was added from the file manager as a file at grid position {{gridX}}, {{gridZ}}."
          : "{{name}} was added from the file manager at grid position {{gridX}}, {{gridZ}}.";
        appendAndSelect(box, placedNotice(template, box));
        return true;
      });
    },
    relinkSource(boxId) {
      const box = boxById(get().boxes, boxId);
      if (!box) return Promise.resolve(false);
      const title = isFile(box)
        ? "Locate this workspace file on this device"
        : "Locate this workspace source on this device";
      return afterRelink(
        guarded(boxId, false, async () => {
          const relinked = await services.client.locateWorkspaceSource({
            boxId,
            sourceKind: box.sourceKind,
            title: services.translateMessage(title),
          });
          if (relinked === null || relinked === undefined) return false;
          replaceBox(
            relinked,
            notice("The source was linked on this device only. No real file or folder was changed."),
          );
          return true;
        }),
      );
    },
    relinkExternalDrop(dropId, boxId) {
      return afterRelink(
        guarded(boxId, false, async () => {
          const box = await services.client.relinkExternalDrop({ dropId, id: boxId });
          replaceBox(
            box,
            notice("The dropped item now backs this Vantarel ghost. No real file or folder was changed."),
          );
          return true;
        }),
      );
    },
    addManagedFolder(name, gridX, gridY, gridZ) {
      return addBy(
        (at) => services.client.createManagedFolderBox({ ...at, name }),
        { gridX, gridY, gridZ },
        "{{name}} was created in the active Vantarel workspace and placed at grid position {{gridX}}, {{gridZ}}.",
      );
    },
    addManagedFile(name, gridX, gridY, gridZ) {
      return addBy(
        (at) => services.client.createManagedFileBox({ ...at, name }),
        { gridX, gridY, gridZ },
        "{{name}} was created in the active Vantarel workspace and placed at grid position {{gridX}}, {{gridZ}}.",
      );
    },

    async moveBox(id, gridX, gridY, gridZ, rotationQuarterTurns, revision) {
      const state = get();
      const before = boxById(state.boxes, id);
      if (!before || state.loading || state.busyId !== null) return false;
      const moved = { ...before, gridX, gridY, gridZ, rotationQuarterTurns };
      set((current) => ({ busyId: id, error: null, notice: "", boxes: replaceById(current.boxes, moved) }));
      try {
        const box = await services.client.moveBox({ id, gridX, gridY, gridZ, rotationQuarterTurns, revision });
        cue("boxMove");
        replaceBox(box, notice("{{name}} was placed on the grid.", { name: box.name }));
        return true;
      } catch (failure) {
        // The answer may be lost while the change was made: the core's own record decides.
        let confirmed: BoxDto = before;
        try {
          const core = await services.client.getBootstrap();
          confirmed = core.bootstrap?.boxes.find((box) => box.id === id) ?? before;
        } catch {
          confirmed = before;
        }
        const saved =
          confirmed.gridX === gridX &&
          confirmed.gridY === gridY &&
          confirmed.gridZ === gridZ &&
          confirmed.rotationQuarterTurns === rotationQuarterTurns &&
          confirmed.revision > before.revision;
        set((current) => ({
          boxes: replaceById(current.boxes, confirmed),
          ...(saved
            ? {
                error: null,
                notice: notice(
                  "Vantarel verified that the change to {{name}} was saved despite an interrupted response.",
                  {
                    name: confirmed.name,
                  },
                ),
              }
            : {
                error: normaliseStoreError(failure),
                notice: notice("The change to {{name}} was not saved. The last confirmed position was restored.", {
                  name: confirmed.name,
                }),
              }),
        }));
        return saved;
      } finally {
        set({ busyId: null });
      }
    },

    async updateAppearance(id, name, color, size, revision) {
      await guarded(id, false, async () => {
        const box = await services.client.updateBoxAppearance({ id, name, color, size, revision });
        cue("success");
        replaceBox(box, notice("The appearance of {{name}} was saved.", { name: box.name }));
        return true;
      });
    },
    updateManagedProperties(id, name, color, size, revision) {
      if (!isManaged(boxById(get().boxes, id))) return Promise.resolve(false);
      return guarded(id, false, async () => {
        const box = await services.client.updateManagedBoxProperties({ id, name, color, size, revision });
        cue("success");
        replaceBox(
          box,
          notice("{{name}} was renamed on disk and its Vantarel appearance was saved.", { name: box.name }),
        );
        return true;
      });
    },
    duplicateBoxReference(id, revision) {
      return onBox(
        id,
        revision,
        (box) => box !== undefined,
        services.client.duplicateBoxReference,
        (box) =>
          appendAndSelect(
            box,
            notice("Another spatial reference to {{name}} was placed in this world.", { name: box.name }),
          ),
      );
    },
    copyManagedBox(id, revision) {
      return onBox(id, revision, isManaged, services.client.copyManagedBox, (box) =>
        appendAndSelect(box, notice("{{name}} was copied on disk and added to this world.", { name: box.name })),
      );
    },
    copyExternalBoxToManaged(id, revision) {
      return onBox(
        id,
        revision,
        (box) => box !== undefined && !isManaged(box),
        services.client.copyExternalBoxToManaged,
        (box) =>
          appendAndSelect(
            box,
            notice("{{name}} was copied into the managed Vantarel folder and added to this world.", { name: box.name }),
          ),
      );
    },
    extractZipToManagedBox(id, revision) {
      return onBox(id, revision, isFile, services.client.extractZipToManagedBox, (box, source) =>
        appendAndSelect(
          box,
          notice(
            "{{sourceName}} was safely extracted to {{destinationName}} in the active Vantarel workspace. The original ZIP remains unchanged.",
            { sourceName: source?.name ?? "", destinationName: box.name },
          ),
        ),
      );
    },
    createZipFromManagedBox(id, revision) {
      return onBox(
        id,
        revision,
        (box) => isManaged(box) && !isFile(box),
        services.client.createZipFromManagedBox,
        (box, source) =>
          appendAndSelect(
            box,
            notice(
              "{{sourceName}} was safely packed into {{archiveName}} in the active Vantarel workspace. The original folder remains unchanged.",
              { sourceName: source?.name ?? "", archiveName: box.name },
            ),
          ),
      );
    },
    moveManagedBoxesIntoBox(selections, destinationBoxId) {
      if (selections.length === 0) return Promise.resolve(false);
      return guarded("managed-move", false, async () => {
        const change = await services.client.moveManagedBoxesIntoBox({
          selections: selections.map(({ id, revision }) => ({ id, revision })),
          destinationBoxId,
        });
        cue("boxMove");
        set((state) => ({
          boxes: withoutIds(state.boxes, change.removedBoxIds),
          selectedId:
            state.selectedId !== null && change.removedBoxIds.includes(state.selectedId) ? null : state.selectedId,
          notice: notice("{{count}} real items were put inside the opened managed box.", {
            count: change.affectedCount,
          }),
        }));
        return true;
      });
    },
    unpackBoxPermanently(id, revision) {
      const box = boxById(get().boxes, id);
      if (!box || isFile(box)) return Promise.resolve(false);
      return guarded(id, false, async () => {
        const result = await services.client.unpackBoxPermanently({ id, revision });
        cue("build");
        const skipped =
          result.skippedEntries === 1
            ? notice(" {{count}} unsupported reference was skipped safely.", { count: 1 })
            : result.skippedEntries > 1
              ? notice(" {{count}} unsupported references were skipped safely.", { count: result.skippedEntries })
              : "";
        set((state) => ({
          boxes: [...withoutIds(state.boxes, [id]), ...result.boxes],
          selectedId: result.boxes[0]?.id ?? null,
          notice:
            notice("{{name}} was permanently unpacked by one layer into {{count}} objects.", {
              name: box.name,
              count: result.boxes.length,
            }) + skipped,
        }));
        return true;
      });
    },
    async openSource(id) {
      const box = boxById(get().boxes, id);
      const state = get();
      if (!box || state.loading || state.busyId !== null) return false;
      set({ busyId: id, error: null, notice: "" });
      try {
        await services.client.openSource({ id });
        cue(isFile(box) ? "fileOpen" : "folderOpen");
        set({
          notice: isFile(box)
            ? notice("The file was opened with its default program.")
            : notice("The folder was opened in the file manager."),
        });
        return true;
      } catch (failure) {
        return await failAfterStatusRefresh(ctx, failure);
      } finally {
        set({ busyId: null });
      }
    },
    removeBox(id, revision) {
      const box = boxById(get().boxes, id);
      if (!box) return Promise.resolve(false);
      return guarded(id, false, async () => {
        let removedBoxIds = [id];
        let removedPosterIds: string[] = [];
        let message = "";
        if (isManaged(box)) {
          const removed = await services.client.deleteManagedBox({ id, revision });
          if (removed?.removedBoxIds?.length) removedBoxIds = removed.removedBoxIds;
          removedPosterIds = removed?.removedWallPosterIds ?? [];
          message = notice(
            removed?.movedToTrash
              ? "“{{name}}” was moved to Vantarel Trash. Press Ctrl+Z to put it back."
              : "“{{name}}” was removed from this world; the real item stays where it is. Press Ctrl+Z to put it back.",
            { name: box.name },
          );
        } else {
          await services.client.removeBoxReference({ id, revision });
        }
        cue("delete");
        // Nothing is selected afterwards, so that the next Delete cannot land on an unrelated box.
        set((state) => ({
          ...withoutRemovedObjects(state, removedBoxIds, removedPosterIds),
          selectedId: null,
          notice: message,
        }));
        return true;
      });
    },
  };
}
