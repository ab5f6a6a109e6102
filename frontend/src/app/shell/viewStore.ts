// The view's one store: its transient state (cards, dialogs, panels, selections, drops, relations, the
// local notice), the managed-entry card, the floor plan's zoom of each world, the player's latest pose,
// and the latest render of the view's live parts (the open items, the teleports, the way into internet
// worlds, the shown managed folder, the password prompt, what the open items hold off from the keys, the
// program portal). Handlers and frames read it with `getState()`, components through selectors; a hook
// takes the store, not the parts one by one.
//
// The parts are written by the hooks that make them as they render, so they are held apart and tell no
// one: a render that changed the store would have React render the view again. Nothing subscribes to
// them; what a component shows of a part comes from the hook's own result. The pose is held apart in the
// same way: it changes with every frame the player moves in.

import { useLayoutEffect, useRef, useState } from "react";
import { createStore, type StoreApi } from "zustand/vanilla";

import type { PlayerPose } from "../../store/records";
import { initialViewState, viewReducer, type ViewAction, type ViewState } from "../../store/viewState";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { ItemKeyFlags } from "../keys/viewKeyFlags";
import type { ShownManagedFolder } from "../managed/useShownManagedFolder";
import {
  initialManagedEntryState,
  managedEntryReducer,
  type ManagedEntryAction,
  type ManagedEntryState,
} from "../managedEntryState";
import type { InternetTransition } from "../useInternetTransition";
import type { ProgramPortal } from "../useProgramPortal";
import type { useTeleports } from "../useTeleports";

export type OpenItems = ReturnType<typeof useOpenItems>;
export type Teleports = ReturnType<typeof useTeleports>;

/** The view's live parts as of their hook's last render; null before it. */
export interface ViewParts {
  workspace: OpenItems | null;
  teleports: Teleports | null;
  internet: InternetTransition | null;
  /** An internet world is entered or shown: its viewer has the keys. */
  internetShown: boolean;
  shownFolder: ShownManagedFolder | null;
  passwordWorldId: string | null;
  itemKeyFlags: ItemKeyFlags;
  programPortal: { launch(posterId: string): Promise<void>; portal: ProgramPortal | null } | null;
}

export interface ViewStoreState {
  view: ViewState;
  managed: ManagedEntryState;
  /** One object for the view's life, read in handlers; see `publishPart`. */
  parts: ViewParts;
  /** One object for the view's life: the player's pose as the room last reported it or a teleport set
   *  it, null before either; see `notePlayerPose`. */
  player: { pose: PlayerPose | null };
  /** The floor plan's zoom of each world, for as long as the view lives (the program's run), not only
   *  while the editor is open; a world without one yet opens fitted. */
  planZooms: Readonly<Record<string, number>>;
  setPlanZoom(worldId: string, zoom: number): void;
  dispatch(action: ViewAction): void;
  managedDispatch(action: ManagedEntryAction): void;
}

export type ViewStore = StoreApi<ViewStoreState>;

const NO_ITEM_KEYS: ItemKeyFlags = {
  posterOverlay: false,
  wallDocument: false,
  videoPlayer: false,
  focusedTerminal: false,
  documentKeepsEscape: false,
};

export function createViewStore(parts: Partial<ViewParts> = {}) {
  return createStore<ViewStoreState>()((set) => ({
    view: initialViewState,
    managed: initialManagedEntryState,
    parts: {
      workspace: null,
      teleports: null,
      internet: null,
      internetShown: false,
      shownFolder: null,
      passwordWorldId: null,
      itemKeyFlags: NO_ITEM_KEYS,
      programPortal: null,
      ...parts,
    },
    player: { pose: null },
    planZooms: {},
    setPlanZoom: (worldId, zoom) =>
      set((s) => (s.planZooms[worldId] === zoom ? s : { planZooms: { ...s.planZooms, [worldId]: zoom } })),
    // A reducer that leaves its state as it was tells no one.
    dispatch: (action) =>
      set((s) => {
        const view = viewReducer(s.view, action);
        return view === s.view ? s : { view };
      }),
    managedDispatch: (action) =>
      set((s) => {
        const managed = managedEntryReducer(s.managed, action);
        return managed === s.managed ? s : { managed };
      }),
  }));
}

/** What a component shows of the view's store. A change renders it as a state update of its own would (a
 *  key's at once, a timer's or an answer's with the rest of that task's updates), as the view's reducer
 *  always did; `useStore` would render at once each time, out of step with the interface store's updates. */
export function useView<T>(store: ViewStore, select: (s: ViewStoreState) => T): T {
  const [value, setValue] = useState(() => select(store.getState()));
  const selector = useRef(select);
  selector.current = select;
  // Subscribed before the first paint: a change between the render and this subscription (as a child's
  // layout effect makes, the floor plan's fitted zoom) is drawn in that paint, as a state update would be.
  useLayoutEffect(() => {
    const update = () => setValue(selector.current(store.getState()));
    update();
    return store.subscribe(update);
  }, [store]);
  return value;
}

/** Puts a part's latest render in the store, from the render that made it; no listener hears of it. */
export function publishPart<K extends keyof ViewParts>(store: ViewStore, key: K, value: ViewParts[K]): void {
  store.getState().parts[key] = value;
}

/** Notes the player's pose for those who read it (a teleport's start, the place a screen opens before); no
 *  listener hears of it. */
export function notePlayerPose(store: ViewStore, pose: PlayerPose): void {
  store.getState().player.pose = pose;
}

/** The player's pose as last noted, or null before the first. */
export function playerPoseOf(store: ViewStore): PlayerPose | null {
  return store.getState().player.pose;
}
