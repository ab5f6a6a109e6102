// What every group of store actions shares: the state, the services and the one guarded-action contract.

import type { StoreApi } from "zustand/vanilla";

import { normaliseStoreError } from "../errors";
import type { BoxDto, FloorPlanDto, WorldDto, WorldStateDto, WorldSwitchDto } from "../records";
import type { SoundCue, StoreServices } from "../services";
import type { BusyTag, InterfaceState } from "../interfaceState";

export type Placeholders = Record<string, string | number>;

export interface ActionContext {
  get: StoreApi<InterfaceState>["getState"];
  set: StoreApi<InterfaceState>["setState"];
  services: StoreServices;
  // Refuses while loading or busy; sets and always releases the busy marker; stores a failure.
  guarded<T>(tag: BusyTag, refused: T, run: () => Promise<T>): Promise<T>;
  // A notice template in the current language with its placeholders filled.
  notice(template: string, values?: Placeholders): string;
  cue(cue: SoundCue): void;
  // The state after a world switch, with the returned sound setting applied.
  worldSwitch(result: Pick<WorldSwitchDto, "bootstrap" | "workspaceSession">): Partial<InterfaceState>;
  // The state after the core delivered its whole world state, with the sound setting applied.
  wholeWorldState(state: WorldStateDto): Partial<InterfaceState>;
  refreshSourceStatuses(): Promise<void>;
  // Counts a result merged into the shown world piecewise (a managed-root scan's), which a whole world
  // state asked for before it may lack.
  noteMerge(): void;
}

export function boxById(boxes: BoxDto[], id: string): BoxDto | undefined {
  return boxes.find((box) => box.id === id);
}

// The shown world and its floor plan, or null when no floor plan is shown.
export function shownPlan(state: InterfaceState): { room: WorldDto; floorPlan: FloorPlanDto } | null {
  return state.room && state.floorPlan ? { room: state.room, floorPlan: state.floorPlan } : null;
}

// A failed change may still have touched sources: release the busy marker, let the objects show their
// new availability, then store the failure.
export async function failAfterStatusRefresh(ctx: ActionContext, failure: unknown): Promise<false> {
  ctx.set({ busyId: null });
  await ctx.refreshSourceStatuses();
  ctx.set({ error: normaliseStoreError(failure) });
  return false;
}
