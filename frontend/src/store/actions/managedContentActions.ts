// Work inside an opened managed box (busy tag "managed-content"): real files and folders on disk.

import type { CreatedEntryDto, ManagedEntrySelectionDto } from "../records";
import type { ActionContext } from "./context";
import { withoutRemovedObjects } from "./merge";
import type { ManagedContentActions } from "../actionInterfaces";

const CREATED_INSIDE = "{{name}} was created inside the open Vantarel box.";

export function managedContentActions(ctx: ActionContext): ManagedContentActions {
  const { get, set, services, notice, cue } = ctx;
  const inside = <T>(refused: T, run: () => Promise<T>) => ctx.guarded("managed-content", refused, run);
  const selected = (selections: ManagedEntrySelectionDto[]) => selections.map(({ id, kind }) => ({ id, kind }));

  // Entries that boxes still show go to the Trash only with those boxes, once the user has confirmed
  // them by name; a cancelled question moves nothing.
  async function deleteWithTheBoxesShowingThem(
    boxId: string,
    selections: ManagedEntrySelectionDto[],
    only: string | undefined,
  ): Promise<boolean> {
    const boxes = await services.client.listBoxesShowingManagedEntries({ boxId, selections: selected(selections) });
    if (boxes.length === 0) {
      set({
        notice: notice("Nothing was moved to Vantarel Trash because the selected item is still displayed in Vantarel."),
      });
      return false;
    }
    const state = get();
    const named = boxes
      .map((box) => {
        if (box.roomId === state.room?.id) return `“${box.name}”`;
        const world = state.rooms.find((room) => room.id === box.roomId)?.name ?? box.roomId;
        return notice("“{{box}}” in {{world}}", { box: box.name, world });
      })
      .join(", ");
    const item =
      only !== undefined ? `“${only}”` : notice("the {{count}} selected items", { count: selections.length });
    const question =
      boxes.length === 1 ? "confirm.trashEntryWithTheBoxShowingIt" : "confirm.trashEntryWithTheBoxesShowingIt";
    if (!(await services.confirm(question, { boxes: named, item }))) return false;
    const removed = await services.client.deleteManagedEntriesWithBoxes({
      boxId,
      selections: selected(selections),
      boxes: boxes.map(({ id, revision }) => ({ id, revision })),
    });
    cue("delete");
    set((current) => ({
      ...withoutRemovedObjects(current, removed.removedBoxIds, removed.removedWallPosterIds),
      selectedId: null,
      notice:
        only !== undefined
          ? notice(
              "“{{name}}” was moved to Vantarel Trash and the boxes that showed it left their worlds. Press Ctrl+Z to put all back.",
              {
                name: only,
              },
            )
          : notice(
              "{{count}} real items were moved to Vantarel Trash and the boxes that showed them left their worlds. Press Ctrl+Z to put all back.",
              { count: selections.length },
            ),
    }));
    return true;
  }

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
        const only = selections.length === 1 ? selections[0]?.name : undefined;
        const count = await services.client.deleteManagedEntries({ boxId, selections: selected(selections) });
        if (count === 0) return deleteWithTheBoxesShowingThem(boxId, selections, only);
        cue("delete");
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
