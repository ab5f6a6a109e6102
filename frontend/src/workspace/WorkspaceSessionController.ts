// The interface's side of the shown world's workspace session: the open items in memory, every change
// saved back behind a short debounce with one conflict recovery, the render budget, focus, the terminal
// that takes the keyboard, and the open-items list. A plain class behind a command port, so that the
// view and tests drive it alike; the view subscribes to its state.

import { isCommandError, type CommandError } from "../client/errors";
import { computeRenderBudget } from "./renderBudget";
import { byRecentUse, cycleSelection } from "./switcherOrder";
import type {
  WorkspaceItemCreateInput,
  WorkspaceItemDto,
  WorkspaceItemUpdateInput,
  WorkspacePresentationMode,
  WorkspaceSessionDto,
  WorkspaceTransformDto,
  WorkspaceTransformUpdateInput,
  WorkspaceViewerState,
} from "../client/workspaceRecords";

export const SAVE_DEBOUNCE_MS = 500;

export const RESTORE_FAILED = "Vantarel could not restore the local workspace session.";
export const SAVE_FAILED = "Vantarel could not save this workspace item yet.";
export const CLOSE_FAILED = "Vantarel could not close this item.";
export const OPEN_FAILED = "Vantarel could not open this item.";
export const DISCARD_QUESTION = "Discard the unsaved document changes?";
export const STOP_TERMINAL_QUESTION = "Stop this running terminal and close it?";

/** The commands the controller sends. */
export interface WorkspaceSessionPort {
  loadWorkspaceSession(args: { worldId: string }): Promise<WorkspaceSessionDto>;
  createWorkspaceItem(args: { input: WorkspaceItemCreateInput }): Promise<WorkspaceItemDto>;
  updateWorkspaceItem(args: { input: WorkspaceItemUpdateInput }): Promise<WorkspaceItemDto>;
  updateWorkspaceTransform(args: { input: WorkspaceTransformUpdateInput }): Promise<WorkspaceItemDto>;
  focusWorkspaceItem(args: { worldId: string; itemId: string | null }): Promise<void>;
  closeWorkspaceItem(args: { itemId: string; expectedRevision: number }): Promise<void>;
  resumePortableWorkspaceSession(args: { sessionRef: string; worldId: string }): Promise<WorkspaceSessionDto>;
}

/** What the room registers for a terminal item. */
export interface TerminalHandle {
  running(): boolean;
  hasKeyboardFocus(): boolean;
  focus(): void;
  blur(): void;
}

export interface WorkspaceSessionHooks {
  /** A notice for the user (a system text or the core's message). */
  notify(text: string): void;
  /** Asks a question with OK and Cancel. */
  confirm(question: string): Promise<boolean>;
  /** Ends the pointer look, so that the keyboard reaches what is focused. */
  releaseLook(): void;
  /** The view's follow-up when an item is activated from the list. */
  onActivated?(item: WorkspaceItemDto): void;
}

export interface WorkspaceSessionState {
  worldId: string | null;
  items: ReadonlyMap<string, WorkspaceItemDto>;
  focusedItemId: string | null;
  renderedItemIds: ReadonlySet<string>;
  pausedVideoItemIds: ReadonlySet<string>;
  switcherOpen: boolean;
  switcherSelectionId: string | null;
  loading: boolean;
  limitReached: boolean;
  skippedInvalidRecords: number;
  terminalInputItemId: string | null;
}

/** The state with no world loaded and nothing open. */
export const emptySessionState = (): WorkspaceSessionState => ({
  worldId: null,
  items: new Map(),
  focusedItemId: null,
  renderedItemIds: new Set(),
  pausedVideoItemIds: new Set(),
  switcherOpen: false,
  switcherSelectionId: null,
  loading: false,
  limitReached: false,
  skippedInvalidRecords: 0,
  terminalInputItemId: null,
});

interface SaveSlot {
  pending: WorkspaceItemUpdateInput | null;
  timer: ReturnType<typeof setTimeout> | null;
  chain: Promise<void>;
}

const failureText = (failure: unknown, fallback: string) =>
  isCommandError(failure) && failure.message ? failure.message : fallback;
const isConflict = (failure: unknown): failure is CommandError =>
  isCommandError(failure) && failure.code === "conflict";

/** A restored item starts afresh: terminals need a restart, programs a resume, videos stay paused. */
function freshStart(item: WorkspaceItemDto): WorkspaceItemDto {
  const state = item.viewerState;
  switch (state.kind) {
    case "terminal":
      return { ...item, viewerState: { ...state, needsRestart: true } };
    case "native_app":
      return { ...item, viewerState: { ...state, needsResume: true } };
    case "local_video":
    case "youtube":
      return { ...item, viewerState: { ...state, paused: true } };
    default:
      return item;
  }
}

const sameTransform = (a: WorkspaceTransformDto | null, b: WorkspaceTransformDto | null) =>
  JSON.stringify(a) === JSON.stringify(b);

function updateInputOf(item: WorkspaceItemDto): WorkspaceItemUpdateInput {
  return {
    id: item.id,
    worldId: item.worldId,
    presentationMode: item.presentationMode,
    lifecycleStatus: item.lifecycleStatus,
    pinned: item.pinned,
    transform: item.transform,
    viewerState: item.viewerState,
    expectedRevision: item.revision,
  };
}

export class WorkspaceSessionController {
  private current: WorkspaceSessionState = emptySessionState();
  private readonly listeners = new Set<() => void>();
  private readonly saves = new Map<string, SaveSlot>();
  private readonly terminals = new Map<string, TerminalHandle>();
  private readonly terminalWasRunning = new Set<string>();
  private draggedItemId: string | null = null;
  private dragTookKeyboardFrom: string | null = null;
  private loadSequence = 0;
  private disposed = false;

  constructor(
    private readonly port: WorkspaceSessionPort,
    private readonly hooks: WorkspaceSessionHooks,
  ) {}

  // ---- State for the view ---------------------------------------------------------------------------

  get state(): WorkspaceSessionState {
    return this.current;
  }

  get items(): WorkspaceItemDto[] {
    return [...this.current.items.values()];
  }

  get focusedItem(): WorkspaceItemDto | null {
    const id = this.current.focusedItemId;
    return id ? (this.current.items.get(id) ?? null) : null;
  }

  get terminalInputItemId(): string | null {
    return this.current.terminalInputItemId;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): WorkspaceSessionState => this.current;

  private set(change: Partial<WorkspaceSessionState>) {
    const next = { ...this.current, ...change };
    if (change.items !== undefined || change.focusedItemId !== undefined) {
      const budget = computeRenderBudget([...next.items.values()], next.focusedItemId);
      next.renderedItemIds = budget.rendered;
      next.pausedVideoItemIds = budget.pausedVideos;
    }
    this.current = next;
    for (const listener of [...this.listeners]) listener();
  }

  private withItem(item: WorkspaceItemDto): Map<string, WorkspaceItemDto> {
    const items = new Map(this.current.items);
    items.set(item.id, item);
    return items;
  }

  // ---- Loading --------------------------------------------------------------------------------------

  /** The shown world changed: the previous world's changes are saved first, then this world's session is
   *  taken from `delivered` when it belongs to it, else loaded. */
  async showWorld(worldId: string | null, delivered: WorkspaceSessionDto | null = null): Promise<void> {
    const sequence = ++this.loadSequence;
    if (worldId === null) {
      this.forgetSaves();
      this.terminals.clear();
      this.terminalWasRunning.clear();
      this.set(emptySessionState());
      return;
    }
    await this.flush();
    if (sequence !== this.loadSequence || this.disposed) return;
    this.forgetSaves();
    this.terminals.clear();
    this.terminalWasRunning.clear();
    this.set({ ...emptySessionState(), worldId, loading: true });
    let session: WorkspaceSessionDto;
    if (delivered && delivered.worldId === worldId) {
      session = delivered;
    } else {
      try {
        session = await this.port.loadWorkspaceSession({ worldId });
      } catch (failure) {
        if (sequence !== this.loadSequence) return;
        this.hooks.notify(failureText(failure, RESTORE_FAILED));
        session = { worldId, activeItemId: null, items: [], skippedInvalidRecords: 0, revision: 0 };
      }
    }
    if (sequence !== this.loadSequence || this.disposed) return;
    const items = new Map<string, WorkspaceItemDto>();
    for (const item of session.items ?? []) items.set(item.id, freshStart(item));
    const active = session.activeItemId && items.has(session.activeItemId) ? session.activeItemId : null;
    this.set({
      items,
      focusedItemId: active,
      loading: false,
      skippedInvalidRecords: session.skippedInvalidRecords ?? 0,
    });
  }

  // ---- Opening, focus and lifecycle -------------------------------------------------------------------

  /** Creates and focuses an item; null when it was refused. `handOver` may take a refusal on itself (it
   *  answers true), which then is not shown. */
  async openItem(
    input: WorkspaceItemCreateInput,
    handOver?: (failure: unknown) => boolean,
  ): Promise<WorkspaceItemDto | null> {
    let item: WorkspaceItemDto;
    try {
      item = await this.port.createWorkspaceItem({ input });
    } catch (failure) {
      if (handOver?.(failure)) return null;
      if (isConflict(failure)) {
        this.set({ limitReached: true, switcherOpen: true, switcherSelectionId: this.current.focusedItemId });
      }
      this.hooks.notify(failureText(failure, OPEN_FAILED));
      return null;
    }
    if (item.worldId !== this.current.worldId) return item;
    this.set({
      items: this.withItem(item),
      focusedItemId: item.id,
      limitReached: false,
      switcherOpen: false,
      switcherSelectionId: null,
    });
    await this.port.focusWorkspaceItem({ worldId: item.worldId, itemId: item.id }).catch(() => undefined);
    return item;
  }

  focusItem(itemId: string): void {
    const item = this.current.items.get(itemId);
    if (!item) return;
    const previous = this.current.focusedItemId;
    if (previous && previous !== itemId) this.takeKeyboard(previous);
    this.set({
      items: this.withItem({ ...item, lastUsedAt: Math.max(Date.now(), item.lastUsedAt) }),
      focusedItemId: itemId,
      switcherOpen: false,
      switcherSelectionId: null,
    });
    void this.port.focusWorkspaceItem({ worldId: item.worldId, itemId }).catch(() => undefined);
  }

  activateItem(itemId: string): void {
    const item = this.current.items.get(itemId);
    if (!item) return;
    if (item.lifecycleStatus === "minimized" || item.lifecycleStatus === "suspended")
      this.change(itemId, { lifecycleStatus: "open" }, true);
    this.focusItem(itemId);
    const now = this.current.items.get(itemId);
    if (now) this.hooks.onActivated?.(now);
  }

  minimizeItem(itemId: string): void {
    this.takeKeyboard(itemId);
    this.change(itemId, { lifecycleStatus: "minimized" }, true);
  }

  suspendItem(itemId: string): void {
    this.takeKeyboard(itemId);
    this.change(itemId, { lifecycleStatus: "suspended" }, true);
  }

  resumeItem(itemId: string): void {
    this.change(itemId, { lifecycleStatus: "open" }, true);
    this.focusItem(itemId);
  }

  markUnavailable(itemId: string): void {
    this.change(itemId, { lifecycleStatus: "unavailable" }, true);
  }

  presentItem(itemId: string, presentationMode: WorkspacePresentationMode): void {
    this.change(itemId, { presentationMode, lifecycleStatus: "open" }, true);
    this.focusItem(itemId);
  }

  updateViewerState(itemId: string, viewerState: WorkspaceViewerState, immediate = false): void {
    this.change(itemId, { viewerState }, immediate);
  }

  async retryItem(itemId: string): Promise<void> {
    const worldId = this.current.worldId;
    if (!worldId) return;
    try {
      const session = await this.port.loadWorkspaceSession({ worldId });
      if (this.current.worldId !== worldId) return;
      const core = session.items.find((item) => item.id === itemId);
      if (core) this.set({ items: this.withItem(core) });
    } catch (failure) {
      this.hooks.notify(failureText(failure, RESTORE_FAILED));
    }
  }

  // ---- Closing ----------------------------------------------------------------------------------------

  async closeItem(itemId: string): Promise<boolean> {
    const item = this.current.items.get(itemId);
    if (!item) return false;
    const state = item.viewerState;
    if (state.kind === "text" && state.dirty && !(await this.hooks.confirm(DISCARD_QUESTION))) return false;
    if (item.itemKind === "terminal") {
      const handle = this.terminals.get(itemId);
      const running = handle ? handle.running() : this.terminalWasRunning.has(itemId);
      if (running && !(await this.hooks.confirm(STOP_TERMINAL_QUESTION))) return false;
    }
    try {
      await this.flushItem(itemId);
      const session = await this.port.loadWorkspaceSession({ worldId: item.worldId });
      const core = session.items.find((candidate) => candidate.id === itemId);
      if (core) {
        this.takeKeyboard(itemId);
        await this.port.closeWorkspaceItem({ itemId, expectedRevision: core.revision });
      }
    } catch (failure) {
      this.hooks.notify(failureText(failure, CLOSE_FAILED));
      return false;
    }
    this.terminalWasRunning.delete(itemId);
    this.terminals.delete(itemId);
    this.saves.delete(itemId);
    this.removeItem(itemId);
    return true;
  }

  private removeItem(itemId: string) {
    const items = new Map(this.current.items);
    items.delete(itemId);
    let { focusedItemId, switcherSelectionId } = this.current;
    if (focusedItemId === itemId) focusedItemId = byRecentUse([...items.values()])[0]?.id ?? null;
    if (switcherSelectionId === itemId) switcherSelectionId = focusedItemId;
    this.set({
      items,
      focusedItemId,
      switcherSelectionId,
      terminalInputItemId: this.current.terminalInputItemId === itemId ? null : this.current.terminalInputItemId,
    });
  }

  // ---- Saving -----------------------------------------------------------------------------------------

  /** Applies a change locally at once and saves it: at once when immediate, else after the debounce. */
  private change(itemId: string, change: Partial<WorkspaceItemDto>, immediate: boolean) {
    const item = this.current.items.get(itemId);
    if (!item) return;
    const next = { ...item, ...change };
    this.set({ items: this.withItem(next) });
    const slot = this.slot(itemId);
    slot.pending = updateInputOf(next);
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    if (immediate) this.startSave(itemId);
    else slot.timer = setTimeout(() => this.startSave(itemId), SAVE_DEBOUNCE_MS);
  }

  private slot(itemId: string): SaveSlot {
    let slot = this.saves.get(itemId);
    if (!slot) {
      slot = { pending: null, timer: null, chain: Promise.resolve() };
      this.saves.set(itemId, slot);
    }
    return slot;
  }

  private startSave(itemId: string) {
    const slot = this.slot(itemId);
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    slot.chain = slot.chain.then(() => this.runSave(itemId, slot));
  }

  private async runSave(itemId: string, slot: SaveSlot): Promise<void> {
    const input = slot.pending;
    if (!input) return;
    slot.pending = null;
    let saved: WorkspaceItemDto | null;
    try {
      saved = await this.port.updateWorkspaceItem({ input });
    } catch (failure) {
      if (!isConflict(failure)) {
        this.hooks.notify(failureText(failure, SAVE_FAILED));
        return;
      }
      try {
        const session = await this.port.loadWorkspaceSession({ worldId: input.worldId });
        const core = session.items.find((item) => item.id === itemId);
        if (!core) {
          this.hooks.notify(SAVE_FAILED);
          return;
        }
        saved = await this.port.updateWorkspaceItem({
          input: { ...input, transform: core.transform, expectedRevision: core.revision },
        });
      } catch (retryFailure) {
        this.hooks.notify(failureText(retryFailure, SAVE_FAILED));
        return;
      }
    }
    if (saved) this.takeSaved(saved, slot);
  }

  /** The core's answer replaces the local item; a newer unsaved change stays on top of it and will be
   *  sent with the answer's revision. */
  private takeSaved(saved: WorkspaceItemDto, slot: SaveSlot) {
    if (!this.current.items.has(saved.id) || saved.worldId !== this.current.worldId) return;
    const pending = slot.pending;
    if (pending) {
      pending.expectedRevision = saved.revision;
      this.set({
        items: this.withItem({
          ...saved,
          presentationMode: pending.presentationMode,
          lifecycleStatus: pending.lifecycleStatus,
          pinned: pending.pinned,
          transform: pending.transform,
          viewerState: pending.viewerState,
        }),
      });
    } else {
      this.set({ items: this.withItem(saved) });
    }
  }

  private async flushItem(itemId: string): Promise<void> {
    const slot = this.saves.get(itemId);
    if (!slot) return;
    while (slot.pending !== null || slot.timer !== null) {
      if (slot.timer !== null || slot.pending !== null) this.startSave(itemId);
      await slot.chain;
    }
    await slot.chain;
  }

  /** Waits until every unsaved change and running save has finished. */
  async flush(): Promise<void> {
    await Promise.all([...this.saves.keys()].map((id) => this.flushItem(id)));
  }

  private forgetSaves() {
    for (const slot of this.saves.values()) if (slot.timer !== null) clearTimeout(slot.timer);
    this.saves.clear();
  }

  // ---- Placing on the grid ----------------------------------------------------------------------------

  async updateWorkspaceTransform(
    itemId: string,
    gridX: number,
    gridZ: number,
    rotationQuarterTurns: number,
  ): Promise<boolean> {
    await this.flushItem(itemId);
    const item = this.current.items.get(itemId);
    if (!item) return false;
    const send = (expectedRevision: number) =>
      this.port.updateWorkspaceTransform({
        input: { workspaceItemId: itemId, gridX, gridZ, rotationQuarterTurns, expectedRevision },
      });
    let placed: WorkspaceItemDto;
    try {
      placed = await send(item.revision);
    } catch (failure) {
      if (!isConflict(failure)) {
        this.hooks.notify(failureText(failure, SAVE_FAILED));
        return false;
      }
      try {
        const session = await this.port.loadWorkspaceSession({ worldId: item.worldId });
        const core = session.items.find((candidate) => candidate.id === itemId);
        if (!core) {
          this.hooks.notify(SAVE_FAILED);
          return false;
        }
        if (this.current.items.has(itemId)) this.set({ items: this.withItem(core) });
        if (!sameTransform(core.transform, item.transform)) return false;
        placed = await send(core.revision);
      } catch (retryFailure) {
        this.hooks.notify(failureText(retryFailure, SAVE_FAILED));
        return false;
      }
    }
    const slot = this.saves.get(itemId);
    if (slot?.pending) {
      slot.pending.transform = placed.transform;
      slot.pending.expectedRevision = placed.revision;
    }
    if (this.current.items.has(itemId)) {
      const local = this.current.items.get(itemId)!;
      this.set({
        items: this.withItem(
          slot?.pending ? { ...local, transform: placed.transform, revision: placed.revision } : placed,
        ),
      });
    }
    return true;
  }

  // ---- Terminals and the keyboard ---------------------------------------------------------------------

  registerTerminal(itemId: string, handle: TerminalHandle | null): void {
    if (handle) {
      this.terminals.set(itemId, handle);
      if (handle.running()) this.terminalWasRunning.add(itemId);
      else this.terminalWasRunning.delete(itemId);
    } else {
      const old = this.terminals.get(itemId);
      if (old?.running()) this.terminalWasRunning.add(itemId);
      this.terminals.delete(itemId);
    }
  }

  setTerminalInput(itemId: string, active: boolean): void {
    if (active) {
      this.hooks.releaseLook();
      this.terminals.get(itemId)?.focus();
      this.set({ terminalInputItemId: itemId });
    } else {
      this.takeKeyboard(itemId);
    }
  }

  /** The item's terminal loses the keyboard, and terminal input ends when it was this item. */
  private takeKeyboard(itemId: string) {
    this.terminals.get(itemId)?.blur();
    if (this.current.terminalInputItemId === itemId) this.set({ terminalInputItemId: null });
  }

  setTransformDragging(itemId: string | null): void {
    if (itemId === this.draggedItemId) return;
    const gaveBack = this.dragTookKeyboardFrom;
    this.dragTookKeyboardFrom = null;
    if (gaveBack) {
      const handle = this.terminals.get(gaveBack);
      if (handle?.running() && this.current.focusedItemId === gaveBack) {
        handle.focus();
        this.set({ terminalInputItemId: gaveBack });
      }
    }
    this.draggedItemId = itemId;
    if (itemId) {
      const handle = this.terminals.get(itemId);
      if (handle?.hasKeyboardFocus()) {
        this.dragTookKeyboardFrom = itemId;
        this.takeKeyboard(itemId);
      }
    }
  }

  // ---- The open-items list ----------------------------------------------------------------------------

  openSwitcher(direction: 1 | -1 = 1): void {
    const selection = cycleSelection(this.items, this.current.focusedItemId, direction);
    this.set({ switcherOpen: true, switcherSelectionId: selection });
  }

  stepSwitcher(direction: 1 | -1): void {
    this.set({ switcherSelectionId: cycleSelection(this.items, this.current.switcherSelectionId, direction) });
  }

  closeSwitcher(): void {
    this.set({ switcherOpen: false, switcherSelectionId: null });
  }

  activateSwitcherSelection(): void {
    const id = this.current.switcherSelectionId;
    if (id && this.current.items.has(id)) this.activateItem(id);
    else this.closeSwitcher();
  }

  /** The list's keys and F6 (capture phase); true when the key was taken. */
  handleKey(event: {
    code: string;
    ctrlKey: boolean;
    shiftKey: boolean;
    repeat: boolean;
    defaultPrevented: boolean;
  }): boolean {
    if (event.defaultPrevented || event.repeat) return false;
    if (event.code === "Tab" && event.ctrlKey) {
      const direction = event.shiftKey ? -1 : 1;
      if (this.current.switcherOpen) this.stepSwitcher(direction);
      else this.openSwitcher(direction);
      return true;
    }
    if (this.current.switcherOpen) {
      if (event.code === "Enter" || event.code === "NumpadEnter") {
        this.activateSwitcherSelection();
        return true;
      }
      if (event.code === "Escape") {
        this.closeSwitcher();
        return true;
      }
      return false;
    }
    if (event.code === "F6") {
      const focused = this.focusedItem;
      const handle = focused?.itemKind === "terminal" ? this.terminals.get(focused.id) : undefined;
      if (!focused || !handle) return false;
      if (handle.hasKeyboardFocus()) this.takeKeyboard(focused.id);
      else if (handle.running()) this.setTerminalInput(focused.id, true);
      return true;
    }
    return false;
  }

  // ---- Portable sessions and the end --------------------------------------------------------------------

  async resumePortableSession(sessionRef: string, worldId: string): Promise<boolean> {
    await this.flush();
    let session: WorkspaceSessionDto;
    try {
      session = await this.port.resumePortableWorkspaceSession({ sessionRef, worldId });
    } catch (failure) {
      this.hooks.notify(failureText(failure, RESTORE_FAILED));
      return false;
    }
    this.terminals.clear();
    this.terminalWasRunning.clear();
    this.set({ terminalInputItemId: null });
    await this.showWorld(worldId, session);
    return true;
  }

  /** The view goes: outstanding changes are still saved. */
  async dispose(): Promise<void> {
    await this.flush();
    this.disposed = true;
    this.listeners.clear();
  }
}
