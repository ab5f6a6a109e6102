// Source statuses and managed-root scans: opening a world runs both (undo and the portable workspace are
// workspaceSyncActions.ts).

import { normaliseStoreError } from "../errors";
import type { ManagedSyncResultDto, WallPosterDto } from "../records";
import type { ActionContext } from "./context";
import { applySourceStatuses, planList, upsertById, withPlanList, withoutIds } from "./merge";
import type { SyncActions } from "../actionInterfaces";

// The application view still names the scan result by this name.

export const CONFLICT_NOTICE = "Workspace synchronization preserved a conflict that requires attention in Settings.";
export const INVALID_METADATA_NOTICE =
  "Invalid workspace metadata was skipped. The last valid local world remains intact.";

// The problem a workspace status announces, or null when it announces none.
export function workspaceProblem(status: string | undefined): string | null {
  if (status === "conflict_requires_attention") return CONFLICT_NOTICE;
  if (status === "workspace_metadata_is_invalid") return INVALID_METADATA_NOTICE;
  return null;
}

const nextPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function syncActions(ctx: ActionContext): SyncActions {
  const { get, set, services, notice } = ctx;
  let managedScan: Promise<boolean> | null = null;

  const refreshSourceStatuses = async () => {
    const state = get();
    if (!state.room || state.loading || state.busyId !== null) return;
    const roomId = state.room.id;
    const posterIds = state.floorPlan
      ? planList<WallPosterDto>(state.floorPlan, "wallPosters")
          .filter((p) => p.sourceBox)
          .map((p) => p.id)
      : [];
    const referenceIds = [...state.boxes.map((box) => box.id), ...posterIds];
    if (referenceIds.length === 0) return;
    try {
      const statuses = await services.client.refreshSourceStatuses({ referenceIds });
      set((current) =>
        current.room?.id === roomId ? applySourceStatuses(current.boxes, current.floorPlan, statuses) : {},
      );
    } catch (failure) {
      const current = get();
      if (current.room?.id === roomId && current.busyId === null) set({ error: normaliseStoreError(failure) });
    }
  };

  const applyManagedSyncResult = (result: ManagedSyncResultDto) => {
    ctx.noteMerge();
    set((state) => {
      const base = {
        managedSync: result.config ?? null,
        managedSyncQueued: result.queuedEntries,
        managedSyncLastScanAt: result.scannedAt ?? null,
      };
      if (!state.room) return base;
      const roomId = state.room.id;
      const removed = result.removedBoxIds ?? [];
      const boxes = upsertById(
        withoutIds(state.boxes, removed),
        (result.boxes ?? []).filter((box) => box.roomId === roomId),
      );
      const posters = state.floorPlan ? planList<WallPosterDto>(state.floorPlan, "wallPosters") : [];
      const keptPosters = withoutIds(posters, result.removedWallPosterIds ?? []);
      const floorPlan =
        state.floorPlan && keptPosters !== posters
          ? withPlanList(state.floorPlan, "wallPosters", keptPosters)
          : state.floorPlan;
      const selectedId = state.selectedId !== null && removed.includes(state.selectedId) ? null : state.selectedId;
      return { ...base, boxes, floorPlan, selectedId };
    });
  };

  const scanSummary = (totals: {
    created: number;
    preserved: number;
    nested: number;
    removed: number;
    skipped: number;
  }) => {
    const skipped =
      totals.skipped > 0
        ? notice(" {{count}} unsafe or unreadable entries were skipped.", { count: totals.skipped })
        : "";
    const parts = [
      totals.created > 0 ? notice("{{count}} new objects", { count: totals.created }) : "",
      totals.preserved > 0 ? notice("{{count}} renamed or moved objects preserved", { count: totals.preserved }) : "",
      totals.nested > 0 ? notice("{{count}} new nested items", { count: totals.nested }) : "",
      totals.removed > 0 ? notice("{{count}} removed representations", { count: totals.removed }) : "",
    ].filter((part) => part !== "");
    return parts.length === 0
      ? notice("The Vantarel workspace is up to date.{{skipped}}", { skipped })
      : notice("Vantarel workspace scan complete: {{summary}}.{{skipped}}", { summary: parts.join(", "), skipped });
  };

  const synchronizeManagedRoot = (userRequested = false) => {
    if (managedScan) return managedScan;
    managedScan = (async () => {
      if (userRequested) set({ managedSyncBusy: true, error: null, notice: "" });
      const totals = { created: 0, preserved: 0, nested: 0, removed: 0, skipped: 0 };
      try {
        let forceRescan = true;
        for (;;) {
          const page = await services.client.synchronizeManagedRoot({ forceRescan });
          applyManagedSyncResult(page);
          totals.created += page.createdObjects;
          totals.preserved += page.preservedObjects;
          totals.nested += page.newNestedItems;
          totals.removed += (page.removedBoxIds?.length ?? 0) + (page.removedWallPosterIds?.length ?? 0);
          totals.skipped = Math.max(totals.skipped, page.skippedEntries);
          if (!page.hasMore) break;
          forceRescan = false;
          await nextPage();
        }
        if (userRequested) set({ notice: scanSummary(totals) });
        return true;
      } catch (failure) {
        if (userRequested) set({ error: normaliseStoreError(failure) });
        return false;
      } finally {
        if (userRequested) set({ managedSyncBusy: false });
        managedScan = null;
      }
    })();
    return managedScan;
  };

  return { refreshSourceStatuses, applyManagedSyncResult, synchronizeManagedRoot };
}
