// Work inside an opened managed box (busy tag "managed-content"): real files and folders on disk.

import type { CreatedEntryDto, ManagedEntrySelectionDto } from "../records";
import type { ActionContext } from "./context";
import type { ManagedContentActions } from "../actionInterfaces";

const CREATED_INSIDE = "{{name}} was created inside the open Vantarel box.";

export function managedContentActions(ctx: ActionContext): ManagedContentActions {
  const { set, services, notice, cue } = ctx;
  const inside = <T>(refused: T, run: () => Promise<T>) => ctx.guarded("managed-content", refused, run);
  const selected = (selections: ManagedEntrySelectionDto[]) => selections.map(({ id, kind }) => ({ id, kind }));

  return {
    createManagedFolder(boxId, directoryId, name) {
      return inside(false, async () => {
        await services.client.createManagedFolder({ boxId, directoryId, name });
        cue("boxCreate");
        set({ notice: notice(CREATED_INSIDE, { name }) });
        return true;
      });
    },
    createManagedFile(boxId, directoryId, name) {
      return inside(false, async () => {
        await services.client.createManagedFile({ boxId, directoryId, name });
        cue("boxCreate");
        set({ notice: notice(CREATED_INSIDE, { name }) });
        return true;
      });
    },
    createNumberedManagedEntry(boxId, directoryId, kind) {
      return inside<CreatedEntryDto | null>(null, async () => {
        const created = await services.client.createNumberedManagedEntry({ boxId, directoryId, kind });
        cue("boxCreate");
        set({ notice: notice(CREATED_INSIDE, { name: created.name }) });
        return created;
      });
    },
    renameManagedEntry(boxId, entryId, kind, newName) {
      return inside(false, async () => {
        await services.client.renameManagedEntry({ boxId, entryId, kind, newName });
        cue("success");
        set({ notice: notice("{{name}} is now the real item name.", { name: newName }) });
        return true;
      });
    },
    moveManagedEntry(boxId, entryId, kind, destinationDirectoryId) {
      return inside(false, async () => {
        await services.client.moveManagedEntry({ boxId, entryId, kind, destinationDirectoryId });
        cue("boxMove");
        const label = services.translateMessage(kind === "file" ? "file" : "folder");
        set({ notice: notice("The real {{label}} was moved into the selected managed folder.", { label }) });
        return true;
      });
    },
    copyManagedEntries(boxId, selections) {
      if (selections.length === 0) return Promise.resolve(false);
      return inside(false, async () => {
        const count = await services.client.copyManagedEntries({ boxId, selections: selected(selections) });
        cue("boxCreate");
        set({ notice: notice("{{count}} real items were copied with the next available numbered name.", { count }) });
        return true;
      });
    },
    extractManagedEntries(boxId, selections) {
      if (selections.length === 0) return Promise.resolve(false);
      return inside(false, async () => {
        const change = await services.client.extractManagedEntriesToWorld({
          boxId,
          selections: selected(selections),
        });
        cue("boxCreate");
        set((state) => ({
          boxes: [...state.boxes, ...change.boxes],
          selectedId: change.boxes[0]?.id ?? state.selectedId,
          notice: notice("{{count}} real items were taken out into the 3D world.", { count: change.affectedCount }),
        }));
        return true;
      });
    },
    deleteManagedEntries(boxId, selections) {
      if (selections.length === 0) return Promise.resolve(false);
      return inside(false, async () => {
        const count = await services.client.deleteManagedEntries({ boxId, selections: selected(selections) });
        if (count === 0) {
          set({
            notice: notice(
              "Nothing was moved to Vantarel Trash because the selected item is still displayed in Vantarel.",
            ),
          });
          return false;
        }
        cue("delete");
        const only = selections.length === 1 ? selections[0]?.name : undefined;
        set({
          selectedId: null,
          notice:
            count === 1 && only !== undefined
              ? notice("“{{name}}” was moved to Vantarel Trash. Press Ctrl+Z to put it back.", { name: only })
              : notice("{{count}} real items were moved to Vantarel Trash. Press Ctrl+Z to put them back.", { count }),
        });
        return true;
      });
    },
  };
}
