// The application view's transient state (never stored) and the one reducer that changes it. At most one
// dialog, one context overlay and one panel are open at a time; help and settings count as panels for
// the panel keys.

import type { CommandError } from "./records";

export type Placement = { gridX: number; gridY: number; gridZ: number };

export type ContextOverlay =
  | { kind: "menu"; target: "floor"; placement: Placement }
  | { kind: "menu"; target: "box"; boxId: string }
  | { kind: "menu"; target: "cabinet"; cabinetId: string }
  | { kind: "inspector"; boxId: string }
  | { kind: "renameManaged"; boxId: string };

export type Dialog =
  | { kind: "settings" }
  | { kind: "help"; compact: boolean }
  | { kind: "worldPassword"; worldId: string; viaPortal: boolean }
  | { kind: "doorUnlock"; segmentId: string }
  | { kind: "doorSettings"; segmentId: string }
  | { kind: "wallSettings"; segmentId: string; side: string }
  | { kind: "ceiling" }
  | { kind: "managedCreation"; placement: Placement; itemKind: "directory" | "file" };

/** The full-page views the panel keys switch between. */
export type PanelKey = "quickSearch" | "help" | "helpCompact" | "settings" | "floorPlan" | "worldSelector";

export type Panel = "quickSearch" | "floorPlan" | "worldSelector";

export interface SourceRelation {
  parentBoxId: string;
  childBoxId: string;
}

export interface ViewState {
  selectedCabinetId: string | null;
  cleanupIds: readonly string[];
  carryBoxId: string | null;
  carryCabinetId: string | null;
  overlay: ContextOverlay | null;
  dialog: Dialog | null;
  panel: Panel | null;
  dropRequest: { dropId: string; clientX: number; clientY: number } | null;
  dropError: CommandError | null;
  relationsError: CommandError | null;
  relationsShown: boolean;
  relations: readonly SourceRelation[];
  /** Advanced by every toggle, undo and world change; a relations answer of an older number is dropped. */
  relationsRequest: number;
  localNotice: string;
  /** The local notice tells of a failure: it stays until closed or replaced. */
  localNoticeFailure: boolean;
  /** A file the user opened that no program took, with the offer to show it in the file manager; it stays
   *  until closed or replaced by the next notice. */
  openRefusal: OpenRefusal | null;
  /** Incremented to ask the room to take the pointer look back. */
  lookResume: number;
}

export const initialViewState: ViewState = {
  selectedCabinetId: null,
  cleanupIds: [],
  carryBoxId: null,
  carryCabinetId: null,
  overlay: null,
  dialog: null,
  panel: null,
  dropRequest: null,
  dropError: null,
  relationsError: null,
  relationsShown: false,
  relations: [],
  relationsRequest: 0,
  localNotice: "",
  localNoticeFailure: false,
  openRefusal: null,
  lookResume: 0,
};

/** A file no program opened: what to say, and the box (and the entry of its folder, if any) to show. */
export interface OpenRefusal {
  text: string;
  boxId: string;
  fileId: string | null;
}

export type ViewAction =
  | { type: "boxSelected" }
  | { type: "cabinetSelected"; cabinetId: string | null }
  | { type: "openOverlay"; overlay: ContextOverlay }
  | { type: "closeOverlay" }
  | { type: "openDialog"; dialog: Dialog }
  | { type: "closeDialog" }
  | { type: "togglePanel"; panel: PanelKey }
  /** `keepLook` leaves the pointer look released: a teleport takes it back itself once the player moves. */
  | { type: "closePanel"; keepLook?: boolean }
  | { type: "carryBox"; boxId: string }
  | { type: "carryCabinet"; cabinetId: string }
  | { type: "carryComplete" }
  | { type: "toggleCleanup"; boxId: string; loose: boolean }
  | { type: "setCleanup"; boxIds: readonly string[] }
  | { type: "clearCleanup" }
  | { type: "worldChanged" }
  | { type: "dataChanged"; boxIds: ReadonlySet<string>; cabinetIds: ReadonlySet<string>; looseIds: ReadonlySet<string> }
  | { type: "undone" }
  | { type: "dropRequested"; dropId: string; clientX: number; clientY: number }
  | { type: "dropSettled" }
  | { type: "dropFailed"; error: CommandError }
  | { type: "clearDropError" }
  | { type: "relationsRequested" }
  | { type: "relationsArrived"; request: number; relations: readonly SourceRelation[] }
  | { type: "relationsFailed"; request: number; error: CommandError }
  | { type: "hideRelations" }
  | { type: "clearRelationsError" }
  | { type: "localNotice"; text: string; failure?: boolean }
  | { type: "localNoticeFailed" }
  | { type: "openRefused"; refusal: OpenRefusal | null }
  | { type: "resumeLook" };

const panelOf = (state: ViewState): PanelKey | null => {
  if (state.panel) return state.panel;
  if (state.dialog?.kind === "settings") return "settings";
  if (state.dialog?.kind === "help") return state.dialog.compact ? "helpCompact" : "help";
  return null;
};

/** The panel key whose view is open now (quick search, help, settings, floor plan or world selector). */
export function openPanelKey(state: ViewState): PanelKey | null {
  return panelOf(state);
}

const overRoom = { overlay: null, carryBoxId: null, carryCabinetId: null } as const;

function withPanel(state: ViewState, panel: PanelKey | null): ViewState {
  const cleared = {
    ...state,
    panel: null,
    dialog: state.dialog && (state.dialog.kind === "help" || state.dialog.kind === "settings") ? null : state.dialog,
  };
  switch (panel) {
    case null:
      return cleared;
    // These take over the room: the menu closes and nothing stays carried.
    case "help":
    case "helpCompact":
      return { ...cleared, ...overRoom, dialog: { kind: "help", compact: panel === "helpCompact" } };
    case "settings":
      return { ...cleared, ...overRoom, dialog: { kind: "settings" } };
    case "floorPlan":
    case "worldSelector":
      return { ...cleared, ...overRoom, panel };
    default:
      return { ...cleared, panel };
  }
}

export function viewReducer(state: ViewState, action: ViewAction): ViewState {
  switch (action.type) {
    case "boxSelected":
      return state.selectedCabinetId === null ? state : { ...state, selectedCabinetId: null };
    case "cabinetSelected":
      return { ...state, selectedCabinetId: action.cabinetId };
    case "openOverlay":
      // Opening a card ends any carrying.
      return { ...state, overlay: action.overlay, carryBoxId: null, carryCabinetId: null };
    case "closeOverlay":
      return state.overlay === null ? state : { ...state, overlay: null, lookResume: state.lookResume + 1 };
    case "openDialog":
      return { ...state, dialog: action.dialog, overlay: null };
    case "closeDialog":
      return state.dialog === null ? state : { ...state, dialog: null, lookResume: state.lookResume + 1 };
    case "togglePanel": {
      const open = panelOf(state);
      if (open === action.panel) return { ...withPanel(state, null), lookResume: state.lookResume + 1 };
      return withPanel(state, action.panel);
    }
    case "closePanel":
      if (panelOf(state) === null) return state;
      return { ...withPanel(state, null), lookResume: state.lookResume + (action.keepLook ? 0 : 1) };
    case "carryBox":
      return {
        ...state,
        carryBoxId: action.boxId,
        carryCabinetId: null,
        overlay: null,
        lookResume: state.lookResume + 1,
      };
    case "carryCabinet":
      return {
        ...state,
        carryCabinetId: action.cabinetId,
        carryBoxId: null,
        overlay: null,
        lookResume: state.lookResume + 1,
      };
    case "carryComplete":
      return { ...state, carryBoxId: null, carryCabinetId: null };
    case "toggleCleanup": {
      if (state.cleanupIds.includes(action.boxId))
        return { ...state, cleanupIds: state.cleanupIds.filter((id) => id !== action.boxId) };
      return action.loose ? { ...state, cleanupIds: [...state.cleanupIds, action.boxId] } : state;
    }
    case "setCleanup":
      return { ...state, cleanupIds: [...action.boxIds] };
    case "clearCleanup":
      return state.cleanupIds.length === 0 ? state : { ...state, cleanupIds: [] };
    case "worldChanged":
      return {
        ...state,
        cleanupIds: [],
        selectedCabinetId: null,
        carryBoxId: null,
        carryCabinetId: null,
        overlay: null,
        relationsShown: false,
        relations: [],
        relationsRequest: state.relationsRequest + 1,
      };
    case "dataChanged": {
      const { boxIds, cabinetIds, looseIds } = action;
      const cleanupIds = state.cleanupIds.filter((id) => looseIds.has(id));
      const overlayGone =
        (state.overlay?.kind === "menu" && state.overlay.target === "box" && !boxIds.has(state.overlay.boxId)) ||
        (state.overlay?.kind === "menu" &&
          state.overlay.target === "cabinet" &&
          !cabinetIds.has(state.overlay.cabinetId)) ||
        ((state.overlay?.kind === "inspector" || state.overlay?.kind === "renameManaged") &&
          !boxIds.has(state.overlay.boxId));
      const next: ViewState = {
        ...state,
        cleanupIds: cleanupIds.length === state.cleanupIds.length ? state.cleanupIds : cleanupIds,
        selectedCabinetId:
          state.selectedCabinetId && !cabinetIds.has(state.selectedCabinetId) ? null : state.selectedCabinetId,
        carryBoxId: state.carryBoxId && !boxIds.has(state.carryBoxId) ? null : state.carryBoxId,
        carryCabinetId: state.carryCabinetId && !cabinetIds.has(state.carryCabinetId) ? null : state.carryCabinetId,
        overlay: overlayGone ? null : state.overlay,
      };
      const same = (Object.keys(next) as (keyof ViewState)[]).every((key) => next[key] === state[key]);
      return same ? state : next;
    }
    case "undone":
      return {
        ...state,
        overlay: null,
        cleanupIds: [],
        carryBoxId: null,
        carryCabinetId: null,
        dropRequest: null,
        panel: state.panel === "worldSelector" ? null : state.panel,
        dialog: null,
        relationsShown: false,
        relations: [],
        relationsRequest: state.relationsRequest + 1,
      };
    case "dropRequested":
      return {
        ...state,
        dropError: null,
        dropRequest: { dropId: action.dropId, clientX: action.clientX, clientY: action.clientY },
      };
    case "dropSettled":
      return { ...state, dropRequest: null };
    case "dropFailed":
      return { ...state, dropRequest: null, dropError: action.error };
    case "clearDropError":
      return { ...state, dropError: null };
    case "relationsRequested":
      return {
        ...state,
        relationsShown: true,
        relations: [],
        relationsError: null,
        relationsRequest: state.relationsRequest + 1,
      };
    case "relationsArrived":
      return action.request !== state.relationsRequest ? state : { ...state, relations: action.relations };
    case "relationsFailed":
      return action.request !== state.relationsRequest
        ? state
        : { ...state, relationsShown: false, relations: [], relationsError: action.error };
    case "hideRelations":
      return { ...state, relationsShown: false, relations: [], relationsRequest: state.relationsRequest + 1 };
    case "clearRelationsError":
      return { ...state, relationsError: null };
    case "localNotice":
      return {
        ...state,
        localNotice: action.text,
        localNoticeFailure: action.failure === true && action.text !== "",
        openRefusal: null,
      };
    case "localNoticeFailed":
      return state.localNotice ? { ...state, localNoticeFailure: true } : state;
    case "openRefused":
      return { ...state, localNotice: "", localNoticeFailure: false, openRefusal: action.refusal };
    case "resumeLook":
      return { ...state, lookResume: state.lookResume + 1 };
  }
}

/** The most objects one new organizer box or cabinet takes. */
export const CLEANUP_LIMIT = 16;

/** Whether the selection may go into a new organizer box or cabinet. */
export function organizeAllowed(kind: "box" | "cabinet", selected: readonly { size: string }[]): boolean {
  if (selected.length === 0 || selected.length > CLEANUP_LIMIT) return false;
  return kind === "box" || selected.every((box) => box.size === "normal");
}

/** The notice after selecting every loose box (a template and its count). */
export function cleanupSelectionNotice(count: number): { template: string; count: number } {
  if (count === 0) return { template: "There are no loose floor objects to select for cleanup.", count };
  if (count > CLEANUP_LIMIT)
    return {
      template:
        "{{count}} loose objects selected. One new box or cabinet can hold at most 16; Shift-click objects to narrow the selection.",
      count,
    };
  return {
    template:
      count === 1 ? "{{count}} loose object selected for cleanup." : "{{count}} loose objects selected for cleanup.",
    count,
  };
}
