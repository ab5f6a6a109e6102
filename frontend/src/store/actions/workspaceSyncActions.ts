// Undo, the portable workspace's synchronisation and folder, the managed root's landing place and the
// acknowledgement of a box's new items: none runs before the user asks.

import { normaliseStoreError } from "../errors";
import type { UndoResultDto } from "../records";
import type { WorkspaceSyncActions } from "../actionInterfaces";
import type { ActionContext } from "./context";
import { replaceById } from "./merge";
import { workspaceProblem } from "./syncActions";

export function workspaceSyncActions(ctx: ActionContext): WorkspaceSyncActions {
  const { get, set, services, notice, cue } = ctx;
  const refreshAfterWorkspaceSync = () => get().refreshAfterWorkspaceSync();

  const undoneNotice = (result: UndoResultDto) => {
    const label = services.translateMessage(result.label);
    const kept = result.keptInTrash ?? [];
    if (kept.length === 0) return notice("Undid: {{label}}.", { label });
    return notice(
      "Undid: {{label}}. Not put back, because it changed in Vantarel Trash, is no longer there, or its old place is taken: {{names}}.",
      { label, names: kept.map((name) => `“${name}”`).join(", ") },
    );
  };

  return {
    undoLastAction() {
      if (!get().undoStatus.canUndo) return Promise.resolve(false);
      return ctx.guarded("undo", false, async () => {
        const result = await services.client.undoLastAction();
        cue("success");
        set((current) => ({
          ...ctx.wholeWorldState(result.startup),
          workspace: result.startup.workspace ?? current.workspace,
          selectedId: null,
          undoStatus: { canUndo: false, label: null },
          notice: undoneNotice(result),
        }));
        return true;
      });
    },

    async synchronizeWorkspace() {
      if (get().workspaceBusy) return false;
      set({ workspaceBusy: true, error: null, notice: "" });
      try {
        const result = await services.client.synchronizeWorkspace();
        const problem = workspaceProblem(result.workspace?.status);
        set({
          workspace: result.workspace,
          publicationFailure: null,
          notice: problem
            ? notice(problem)
            : notice("Workspace synchronization completed: {{published}} published, {{applied}} applied.", {
                published: result.publishedOperations,
                applied: result.appliedOperations,
              }),
        });
        if (result.appliedOperations > 0) await refreshAfterWorkspaceSync();
        return true;
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return false;
      } finally {
        set({ workspaceBusy: false });
      }
    },

    async chooseWorkspace(mode) {
      if (get().workspaceBusy) return false;
      set({ workspaceBusy: true, error: null, notice: "" });
      try {
        const title =
          mode === "open_existing"
            ? "Open an existing Vantarel workspace"
            : "Create a Vantarel workspace in this folder";
        const choice = await services.client.chooseWorkspaceFolder({ mode, title: services.translateMessage(title) });
        if (choice === null || choice === undefined) return false;
        if (
          mode === "create_new" &&
          choice.nonEmpty &&
          !(await services.confirm(
            "Initialize the non-empty folder ‘{{name}}’ as a Vantarel workspace? Existing files remain where they are.",
            { name: choice.displayName },
          ))
        ) {
          return false;
        }
        await services.client.activateWorkspaceSelection({
          selectionId: choice.selectionId,
          confirmNonEmpty: choice.nonEmpty,
        });
        return true;
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return false;
      } finally {
        set({ workspaceBusy: false });
      }
    },

    async openWorkspaceFolder() {
      try {
        await services.client.openWorkspaceFolder();
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
      }
    },

    setManagedSyncConfig(homeRoomId, landingGridX, landingGridZ) {
      const config = get().managedSync;
      if (!config) return Promise.resolve(false);
      return ctx.guarded("settings", false, async () => {
        const managedSync = await services.client.setManagedSyncConfig({
          homeRoomId,
          landingGridX,
          landingGridZ,
          revision: config.revision,
        });
        set({ managedSync, notice: notice("Incoming landing place and Vantarel home world were saved.") });
        return true;
      });
    },

    async acknowledgeManagedNewItems(boxId) {
      const box = get().boxes.find((candidate) => candidate.id === boxId);
      const count = typeof box?.newItemCount === "number" ? box.newItemCount : 0;
      if (!box || count <= 0) return;
      try {
        const updated = await services.client.acknowledgeManagedNewItems({ boxId, acknowledgedCount: count });
        set((state) => ({ boxes: replaceById(state.boxes, updated) }));
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
      }
    },
  };
}
