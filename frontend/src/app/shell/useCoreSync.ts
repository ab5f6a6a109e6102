// The view keeps the store in step with the core: the core's own announcements, a fresh scan and source
// statuses for each newly shown world, the statuses again when the window comes back, and the undo
// control after every change that may be undone.

import { useEffect, useRef } from "react";
import { useStore } from "zustand";

import { client, report, translateMessage, UNDO_STATE_CHANGED_EVENT } from "../../client";
import { connectCoreEvents, type CoreEventSource, type WorkspaceSyncEvent } from "../../store/coreEvents";
import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewStore } from "./viewStore";

/** The command client's subscriptions, the core events a view listens to unless a test gives others. */
export const clientCoreEvents: CoreEventSource = {
  subscribeWorkspaceSync: (handler) =>
    client.subscribeWorkspaceSync((payload) => handler(payload as unknown as WorkspaceSyncEvent)),
  subscribeManagedSync: (handler) => client.subscribeManagedSync(handler),
  subscribeDataDiskFull: (handler) => client.subscribeDataDiskFull(handler),
};

export function useCoreSync(
  store: InterfaceStore,
  coreEvents: CoreEventSource,
  shownWorldId: string | null,
  views: ViewStore,
): void {
  const busyId = useStore(store, (s) => s.busyId);

  useEffect(
    () =>
      connectCoreEvents(
        store,
        coreEvents,
        (text) => translateMessage(text),
        (origin, context, failure) => report(origin, context, failure),
      ),
    [store, coreEvents],
  );

  // Each newly shown world gets a silent scan of the managed root and fresh source statuses, once the
  // switch that showed it has released the busy marker.
  const refreshedWorldId = useRef<string | null>(null);
  useEffect(() => {
    if (!shownWorldId) refreshedWorldId.current = null;
    if (!shownWorldId || busyId !== null || refreshedWorldId.current === shownWorldId) return;
    refreshedWorldId.current = shownWorldId;
    void store.getState().synchronizeManagedRoot();
    void store.getState().refreshSourceStatuses();
  }, [shownWorldId, busyId, store]);

  // Back from another window: a source may have been moved or deleted meanwhile.
  useEffect(() => {
    const onFocus = () => {
      const s = store.getState();
      if (s.room && !views.getState().parts.internetShown) void s.refreshSourceStatuses();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [store, views]);

  // A change that may be undone refreshes what the undo control offers.
  useEffect(() => {
    const refresh = () => void store.getState().refreshUndoStatus();
    window.addEventListener(UNDO_STATE_CHANGED_EVENT, refresh);
    return () => window.removeEventListener(UNDO_STATE_CHANGED_EVENT, refresh);
  }, [store]);
}
