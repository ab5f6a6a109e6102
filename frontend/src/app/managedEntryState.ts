// The managed-entry overlay's target and the file selection of an opened managed box's current folder:
// one pure reducer, so the view and its tests share the rules (at most 24 selected entries; an action
// on a selected entry acts on the whole selection).

export type ManagedEntryKind = "file" | "directory";

export interface ManagedEntry {
  id: string;
  kind: ManagedEntryKind;
  name: string;
}

export type ManagedEntryView = "menu" | "move" | "rename" | "properties";

export interface ManagedEntryTarget {
  boxId: string;
  entry: ManagedEntry;
  /** The view the card opens in; `properties` when the user asked for the properties directly. */
  initialView: "menu" | "properties";
  /** Advanced on every opening, so a card opened again for the same entry starts afresh. */
  opening: number;
  /** The card's view now. */
  view: ManagedEntryView;
}

export interface ManagedEntryState {
  target: ManagedEntryTarget | null;
  selection: readonly ManagedEntry[];
}

export const MANAGED_SELECTION_LIMIT = 24;

export const initialManagedEntryState: ManagedEntryState = { target: null, selection: [] };

export type ManagedEntryAction =
  | { type: "open"; boxId: string; entry: ManagedEntry; initialView?: "menu" | "properties" }
  | { type: "close" }
  | { type: "showView"; view: ManagedEntryView }
  /** Escape: back to the menu from the other views, else closed. */
  | { type: "back" }
  | { type: "toggle"; entry: ManagedEntry }
  | { type: "clearSelection" }
  /** The folder focus moved: onto an entry, which becomes the selection alone, or onto the box (null). */
  | { type: "focusEntry"; entry: ManagedEntry | null }
  /** Another folder is shown (or none): the old folder's selection and card go. */
  | { type: "folderChanged" };

const sameEntry = (a: ManagedEntry, b: ManagedEntry) => a.id === b.id && a.kind === b.kind;

export function managedEntryReducer(state: ManagedEntryState, action: ManagedEntryAction): ManagedEntryState {
  switch (action.type) {
    case "open":
      return {
        ...state,
        target: {
          boxId: action.boxId,
          entry: action.entry,
          initialView: action.initialView ?? "menu",
          opening: (state.target?.opening ?? 0) + 1,
          view: action.initialView ?? "menu",
        },
      };
    case "close":
      return state.target === null ? state : { ...state, target: null };
    case "showView":
      return state.target === null ? state : { ...state, target: { ...state.target, view: action.view } };
    case "back":
      if (state.target === null) return state;
      return state.target.view === "menu"
        ? { ...state, target: null }
        : { ...state, target: { ...state.target, view: "menu" } };
    case "toggle": {
      if (state.selection.some((e) => sameEntry(e, action.entry)))
        return { ...state, selection: state.selection.filter((e) => !sameEntry(e, action.entry)) };
      if (state.selection.length >= MANAGED_SELECTION_LIMIT) return state;
      return { ...state, selection: [...state.selection, action.entry] };
    }
    case "clearSelection":
      return state.selection.length === 0 ? state : { ...state, selection: [] };
    case "focusEntry":
      if (action.entry === null) return state.selection.length === 0 ? state : { ...state, selection: [] };
      if (state.selection.length === 1 && sameEntry(state.selection[0]!, action.entry)) return state;
      return { ...state, selection: [action.entry] };
    case "folderChanged":
      return state.target === null && state.selection.length === 0 ? state : initialManagedEntryState;
  }
}

export function isSelected(state: ManagedEntryState, entry: ManagedEntry): boolean {
  return state.selection.some((e) => sameEntry(e, entry));
}

/** What an action on this entry acts on: the whole selection when the entry is part of it. */
export function actedOn(selection: readonly ManagedEntry[], entry: ManagedEntry): readonly ManagedEntry[] {
  return selection.some((e) => sameEntry(e, entry)) ? selection : [entry];
}
