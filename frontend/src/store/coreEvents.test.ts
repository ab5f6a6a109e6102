import { describe, expect, it } from "vitest";

import { connectCoreEvents, type CoreEventSource, type WorkspaceSyncEvent } from "./coreEvents";
import { createInterfaceStore } from "./interfaceStore";
import { fakeServices, world, worldState, worldSwitch } from "../testStore";
import type { ManagedSyncResultDto } from "./records";

const CONFLICT = "Workspace synchronization preserved a conflict that requires attention in Settings.";

async function connected(options: { failSubscription?: boolean } = {}) {
  const room = world("w1", "My room");
  const fake = fakeServices({
    getWorld: () => Promise.resolve(worldSwitch(room)),
    getBootstrap: () => Promise.resolve(worldState(room)),
  });
  const store = createInterfaceStore(fake.services);
  await store.getState().initialize();
  await store.getState().switchWorld("w1");
  store.setState({ notice: "" });
  let workspaceHandler: (payload: WorkspaceSyncEvent) => void = () => undefined;
  let managedHandler: (payload: ManagedSyncResultDto) => void = () => undefined;
  let diskFullHandler: () => void = () => undefined;
  const reports: string[] = [];
  const source: CoreEventSource = {
    subscribeWorkspaceSync: (handler) => {
      workspaceHandler = handler;
      return options.failSubscription ? Promise.reject(new Error("no host")) : Promise.resolve(() => undefined);
    },
    subscribeManagedSync: (handler) => {
      managedHandler = handler;
      return Promise.resolve(() => undefined);
    },
    subscribeDataDiskFull: (handler) => {
      diskFullHandler = handler;
      return Promise.resolve(() => undefined);
    },
  };
  const disconnect = connectCoreEvents(
    store,
    source,
    (text) => text,
    (origin, context) => reports.push(`${origin} ${context}`),
  );
  await Promise.resolve();
  const event = (status: string, appliedOperations = 0) =>
    workspaceHandler({ workspace: { status, workspaceIdShort: "ab12" }, appliedOperations });
  return {
    ...fake,
    store,
    event,
    workspaceEvent: (payload: WorkspaceSyncEvent) => workspaceHandler(payload),
    managed: (p: ManagedSyncResultDto) => managedHandler(p),
    dataDiskFull: () => diskFullHandler(),
    reports,
    disconnect,
  };
}

describe("the data-disk-full event", () => {
  it("shows why changes are refused while worlds still open", async () => {
    const { store, dataDiskFull } = await connected();
    dataDiskFull();
    expect(store.getState().notice).toBe("workspace.dataDiskFullNotice");
  });
});

describe("workspace-sync events", () => {
  it("tell a repeated conflict once and clear its notice when it is gone", async () => {
    const { store, event } = await connected();
    event("conflict_requires_attention");
    expect(store.getState().notice).toBe(CONFLICT);
    store.setState({ notice: "" });
    event("conflict_requires_attention");
    expect(store.getState().notice).toBe("");
    event("conflict_requires_attention");
    store.setState({ notice: CONFLICT });
    event("up_to_date");
    expect(store.getState().notice).toBe("");
    expect(store.getState().workspace?.status).toBe("up_to_date");
  });

  it("keep a failed pass's error until a pass gets through, beside the notices", async () => {
    const { store, event, workspaceEvent } = await connected();
    const full = "There is not enough free disk space to finish this operation.";
    store.setState({ notice: "You are now in My room." });
    workspaceEvent({
      workspace: { status: "publishing_changes", workspaceIdShort: "ab12" },
      appliedOperations: 0,
      failure: { code: "io", message: full, retryable: false },
    });
    expect(store.getState().workspace?.status).toBe("publishing_changes");
    expect(store.getState().publicationFailure).toBe(full);
    expect(store.getState().notice).toBe("You are now in My room.");
    store.getState().clearNotice();
    expect(store.getState().publicationFailure).toBe(full);
    event("up_to_date");
    expect(store.getState().publicationFailure).toBeNull();
    expect(store.getState().workspace?.status).toBe("up_to_date");
  });

  it("leave another notice standing when the problem goes", async () => {
    const { store, event } = await connected();
    event("workspace_metadata_is_invalid");
    store.setState({ notice: "You are now in My room." });
    event("up_to_date");
    expect(store.getState().notice).toBe("You are now in My room.");
  });

  it("reload the world only when operations were applied", async () => {
    const { calls, event } = await connected();
    const reloads = () => calls.filter((c) => c.command === "getBootstrap").length;
    event("up_to_date", 0);
    expect(reloads()).toBe(0);
    event("up_to_date", 3);
    await Promise.resolve();
    expect(reloads()).toBe(1);
  });

  it("a problem already known at start-up is announced once", async () => {
    const fake = fakeServices({
      getStartupIndex: () =>
        Promise.resolve({
          worlds: [],
          preferences: worldState(null).preferences,
          lastOpenedWorldId: "",
          appVersion: "0.1.207",
          appVersionDate: "",
          workspace: { status: "conflict_requires_attention", workspaceIdShort: "ab12" },
        }),
    });
    const store = createInterfaceStore(fake.services);
    const source: CoreEventSource = {
      subscribeWorkspaceSync: () => Promise.resolve(() => undefined),
      subscribeManagedSync: () => Promise.resolve(() => undefined),
    };
    connectCoreEvents(
      store,
      source,
      (text) => text,
      () => undefined,
    );
    await store.getState().initialize();
    expect(store.getState().notice).toBe(CONFLICT);
  });

  it("a failed subscription is only reported", async () => {
    const { reports } = await connected({ failSubscription: true });
    await Promise.resolve();
    expect(reports).toEqual(["frontend.ipc subscribe_workspace_sync"]);
  });
});

describe("managed-sync events", () => {
  it("apply the result to the shown world", async () => {
    const { store, managed } = await connected();
    managed({
      config: { homeRoomId: "w1", landingGridX: 0, landingGridZ: 0, revision: 2 },
      processedEntries: 0,
      queuedEntries: 5,
      createdObjects: 0,
      preservedObjects: 0,
      newNestedItems: 0,
      skippedEntries: 0,
      scannedAt: 0,
      hasMore: false,
      boxes: [],
      removedBoxIds: ["w1-box"],
      removedWallPosterIds: [],
    });
    expect(store.getState().boxes).toEqual([]);
    expect(store.getState().managedSyncQueued).toBe(5);
  });
});
