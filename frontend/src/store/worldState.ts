// Pure reducers that turn the core's world records into store state.

import type {
  BootstrapDto,
  BoxDto,
  FloorPlanDto,
  ManagedSyncConfigDto,
  PreferencesDto,
  StartupWorldDto,
  WorkspaceSessionDto,
  WorkspaceStatusDto,
  WorldDto,
  WorldStateDto,
  WorldSwitchDto,
} from "./records";

export interface WorldContents {
  availableWorlds: StartupWorldDto[];
  lastOpenedWorldId: string | null;
  rooms: WorldDto[];
  room: WorldDto | null;
  lockedRoomId: string | null;
  boxes: BoxDto[];
  floorPlan: FloorPlanDto | null;
  preferences: PreferencesDto | null;
  managedSync: ManagedSyncConfigDto | null;
  backupWarning: string | null;
  workspace: WorkspaceStatusDto | null;
  loadedWorkspaceSession: WorkspaceSessionDto | null;
  selectedId: string | null;
}

// A loaded world as an entry of the light list.
function availableEntry(room: WorldDto): StartupWorldDto {
  const { id, name, passwordProtected, gridWidth, gridDepth, createdAt, updatedAt } = room;
  return { id, name, passwordProtected, loadable: true, gridWidth, gridDepth, createdAt, updatedAt };
}

// Worlds the switch returned become loadable entries with their current name, protection, size and times;
// worlds not listed yet are appended in the returned order.
export function mergeAvailableWorlds(available: StartupWorldDto[], rooms: WorldDto[]): StartupWorldDto[] {
  const byId = new Map(rooms.map((room) => [room.id, room]));
  const merged = available.map((entry) => {
    const room = byId.get(entry.id);
    return room ? availableEntry(room) : entry;
  });
  const listed = new Set(available.map((entry) => entry.id));
  for (const room of rooms) {
    if (!listed.has(room.id)) merged.push(availableEntry(room));
  }
  return merged;
}

// The state after a world switch (opening, creating, copying, restoring or importing a world).
export function worldSwitchState(
  current: Pick<WorldContents, "availableWorlds" | "managedSync">,
  result: Pick<WorldSwitchDto, "bootstrap" | "workspaceSession">,
): Partial<WorldContents> {
  const bootstrap = result.bootstrap;
  return {
    availableWorlds: mergeAvailableWorlds(current.availableWorlds, bootstrap.rooms),
    lastOpenedWorldId: bootstrap.room.id,
    rooms: bootstrap.rooms,
    room: bootstrap.room,
    lockedRoomId: null,
    boxes: bootstrap.boxes,
    floorPlan: bootstrap.floorPlan,
    preferences: bootstrap.preferences,
    managedSync: bootstrap.managedSync ?? current.managedSync,
    loadedWorkspaceSession: result.workspaceSession,
    selectedId: null,
  };
}

// The state after the core delivered its whole world state (a refresh, an undo, a deletion of the shown
// world): its active world, or the lock of a protected active world whose contents it withheld.
export function worldStateContents(state: WorldStateDto, selectedId: string | null): Partial<WorldContents> {
  const bootstrap: BootstrapDto | null = state.bootstrap;
  const boxes = bootstrap?.boxes ?? [];
  return {
    rooms: state.rooms,
    room: bootstrap?.room ?? null,
    lockedRoomId: bootstrap ? null : state.activeRoomId || null,
    boxes,
    floorPlan: bootstrap?.floorPlan ?? null,
    preferences: state.preferences,
    backupWarning: state.backupWarning ?? null,
    managedSync: state.managedSync ?? bootstrap?.managedSync ?? null,
    selectedId: selectedId !== null && boxes.some((box) => box.id === selectedId) ? selectedId : null,
  };
}
