// The store's reactions to what the core announces on its own: portable-workspace synchronisations,
// managed-root results and a full data disk. A workspace problem is told once; its notice goes when the
// problem is gone. A failed background pass stays shown while the passes keep failing. The core tells of
// a full data disk once a run, when a read went ahead without recording what it would have.

import type { ManagedSyncResultDto, WorkspaceStatusDto } from "./records";
import type { InterfaceStore } from "./interfaceState";
import { workspaceProblem } from "./actions/syncActions";

export interface WorkspaceSyncEvent {
  workspace: WorkspaceStatusDto;
  appliedOperations: number;
  /** Present when the pass failed (a full disk, a folder gone): the status it left and this error. */
  failure?: { code: string; message: string; retryable: boolean };
  [member: string]: unknown;
}

type Unlisten = () => unknown;

export interface CoreEventSource {
  subscribeWorkspaceSync(handler: (payload: WorkspaceSyncEvent) => void): Promise<Unlisten>;
  subscribeManagedSync(handler: (payload: ManagedSyncResultDto) => void): Promise<Unlisten>;
  subscribeDataDiskFull?(handler: () => void): Promise<Unlisten>;
}

// Announces workspace problems from the store's `workspace`, whichever way it changed.
export function watchWorkspaceProblems(store: InterfaceStore, translateMessage: (text: string) => string): () => void {
  let announced: { status: string; message: string } | null = null;
  const check = (workspace: WorkspaceStatusDto | null) => {
    const status = workspace?.status ?? "";
    const problem = workspaceProblem(status);
    if (problem) {
      if (announced?.status !== status) {
        announced = { status, message: translateMessage(problem) };
        store.setState({ notice: announced.message });
      }
      return;
    }
    if (announced && store.getState().notice === announced.message) store.setState({ notice: "" });
    announced = null;
  };
  check(store.getState().workspace);
  return store.subscribe((state, previous) => {
    if (state.workspace !== previous.workspace) check(state.workspace);
  });
}

// Subscribes to the core's events for as long as the returned function is not called.
export function connectCoreEvents(
  store: InterfaceStore,
  source: CoreEventSource,
  translateMessage: (text: string) => string,
  report: (origin: string, context: string, failure: unknown) => void,
): () => void {
  const stopWatching = watchWorkspaceProblems(store, translateMessage);
  let ended = false;
  const unlisteners: Unlisten[] = [];
  const keep = (subscription: Promise<Unlisten>, context: string) =>
    subscription.then(
      (unlisten) => (ended ? void unlisten() : void unlisteners.push(unlisten)),
      (failure: unknown) => report("frontend.ipc", context, failure),
    );
  // The core tells a failed pass once per cause, and the passes after it go on failing unheard: the
  // failure stays shown (not as a notice that fades while the user looks elsewhere) until a pass gets
  // through.
  void keep(
    source.subscribeWorkspaceSync((payload) => {
      store.setState({ workspace: payload.workspace, publicationFailure: payload.failure?.message ?? null });
      if (payload.appliedOperations > 0) void store.getState().refreshAfterWorkspaceSync();
    }),
    "subscribe_workspace_sync",
  );
  void keep(
    source.subscribeManagedSync((payload) => store.getState().applyManagedSyncResult(payload)),
    "subscribe_managed_sync",
  );
  if (source.subscribeDataDiskFull)
    void keep(
      source.subscribeDataDiskFull(() => store.setState({ notice: translateMessage("workspace.dataDiskFullNotice") })),
      "subscribe_data_disk_full",
    );
  return () => {
    ended = true;
    stopWatching();
    for (const unlisten of unlisteners.splice(0)) void unlisten();
  };
}
