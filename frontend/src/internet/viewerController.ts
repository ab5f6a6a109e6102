// The internet world viewer's state and everything it does with the core: loading worlds (with cancel
// and the back list), streaming chunks, folder views in place, content, downloads and the website
// actions. Every kind of load has its own sequence number; a result whose number is no longer current,
// or whose session is no longer shown, is dropped.

import { isCommandError } from "../client/errors";
import { actionOfCode, isKeyOf, type ScopeAction } from "../common/keyTable";
import { arrivalPose, type WalkableTest } from "../room/arrival";
import { posterApproachSpot, boxApproachSpot } from "../room/approachSpots";
import type { PlayerPose } from "../room/types";
import type { SoundCue } from "../client/soundCues";
import { doorWalkTarget } from "../room/doorWalk";
import { shownRoomSegments, walkableIn } from "../store/roomBinding";
import { BOX_FOCUS, focusAfterPage, folderFocusStep, type FolderFocus } from "../workspace/folderFocus";
import type {
  CommandError,
  ExitTarget,
  FolderViewDto,
  InternetChunks,
  InternetClient,
  InternetContent,
  InternetPoster,
  InternetSession,
} from "./types";
import { chunkKey, chunkRequest, posterLaunch, posterPlace, type SearchItem } from "./viewerRules";

export const LOAD_FAILED = "Vantarel could not load this public internet world.";
export const CANCELLING_NOTICE = "Cancelling the internet-world transition…";
export const NO_PUBLIC_CONTENT = "This object contains no included public content.";
export const INACTIVE_POSTER = "Website, terminal, and native-program actions stay inactive in public worlds.";
export const NO_PLACE_BEYOND_DOOR = "There is no free place directly beyond this door.";
export const PAGE_OPENED = "The source page opened in your default browser.";
export const FILE_SAVED = "internetWorldViewer.fileWasSavedToChosenLocation";

export type ViewerPanel = "map" | "help" | "helpCompact" | "settings" | "quickSearch";
export type LoadMode = "initial" | "forward" | "back";
type CancelIntent = "none" | "stay" | "exit";

export interface Notice {
  text: string;
  values?: Record<string, string | number>;
}

export interface OpenFolder {
  objectId: string;
  loading: boolean;
  view: FolderViewDto | null;
}

export interface ViewerState {
  session: InternetSession | null;
  backList: readonly string[];
  sourceUrl: string | null;
  loading: boolean;
  cancelling: boolean;
  error: CommandError | null;
  notice: Notice | null;
  folder: OpenFolder | null;
  focus: FolderFocus;
  content: { objectId: string; content: InternetContent } | null;
  saving: boolean;
  panel: ViewerPanel | null;
  poster: InternetPoster | null;
  teleport: { id: number; pose: PlayerPose } | null;
  mapPose: PlayerPose | null;
  lookRequest: number;
  chunkKey: string | null;
  selectedBoxId: string | null;
}

export const initialViewerState: ViewerState = {
  session: null,
  backList: [],
  sourceUrl: null,
  loading: false,
  cancelling: false,
  error: null,
  notice: null,
  folder: null,
  focus: BOX_FOCUS,
  content: null,
  saving: false,
  panel: null,
  poster: null,
  teleport: null,
  mapPose: null,
  lookRequest: 0,
  chunkKey: null,
  selectedBoxId: null,
};

export interface ViewerPorts {
  client: InternetClient;
  playCue(cue: SoundCue): void;
  /** Leaves the viewer (the application view unmounts it). */
  exit(target: ExitTarget): void;
  /** A new request id (a random UUID). */
  randomId(): string;
  /** Waits for the next animation frame or 50 ms, whichever comes first. */
  settle(): Promise<void>;
  /** Leaves the pointer look. */
  leaveLook(): void;
  walkable?(session: InternetSession): WalkableTest;
}

/** The key facts the viewer's keyboard rules look at. */
export interface KeyPress {
  code: string;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  meta: boolean;
  repeat: boolean;
  inTextField: boolean;
  handled: boolean;
}

const PANEL_KEYS: Partial<Record<ScopeAction<"viewer">, ViewerPanel | "worldSelector">> = {
  quickSearch: "quickSearch",
  help: "help",
  helpCompact: "helpCompact",
  settings: "settings",
  map: "map",
  worldSelector: "worldSelector",
};

const asError = (failure: unknown): CommandError =>
  isCommandError(failure) ? failure : ({ code: "io", message: LOAD_FAILED, retryable: true } as CommandError);

const fileNameOf = (result: unknown): string | null =>
  typeof result === "string"
    ? result
    : result && typeof result === "object" && typeof (result as { fileName?: unknown }).fileName === "string"
      ? (result as { fileName: string }).fileName
      : null;

export class InternetViewerController {
  // A viewer exists to load the address it is given: until that load has ended it shows the load under way
  // (its first frame, drawn before the load begins, showed the world blocked).
  private state: ViewerState = { ...initialViewerState, loading: true };
  private readonly listeners = new Set<() => void>();
  private disposed = false;
  private mounts = 0;
  private cancelIntent: CancelIntent = "none";
  private requestId: string | null = null;
  private loadNumber = 0;
  private folderNumber = 0;
  private contentNumber = 0;
  private chunkNumber = 0;
  private teleportId = 0;
  private pose: PlayerPose | null = null;
  private givenAddress: string | null = null;

  constructor(private readonly ports: ViewerPorts) {}

  getState = (): ViewerState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(change: Partial<ViewerState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  private walkable(session: InternetSession): WalkableTest {
    return this.ports.walkable
      ? this.ports.walkable(session)
      : walkableIn(session.room, session.floorPlan, session.boxes);
  }

  private fail(failure: unknown): void {
    this.set({ error: asError(failure) });
    this.ports.playCue("error");
  }

  private refuse(text: string, cue: SoundCue = "error"): void {
    this.set({ notice: { text } });
    this.ports.playCue(cue);
  }

  private shown(sessionId: string): boolean {
    return !this.disposed && this.state.session?.sessionId === sessionId;
  }

  // Mounting: the viewer counts as gone only when it has not come back by the next microtask, so a
  // development double mount never closes the session.
  attach(): void {
    this.mounts += 1;
  }

  detach(): void {
    this.mounts -= 1;
    queueMicrotask(() => {
      if (this.mounts <= 0 && !this.disposed) this.dispose();
    });
  }

  /** The viewer went away: every load is void, a running request is cancelled and the session closed. */
  dispose(): void {
    this.disposed = true;
    this.loadNumber += 1;
    this.folderNumber += 1;
    this.contentNumber += 1;
    this.chunkNumber += 1;
    const { client } = this.ports;
    if (this.requestId) void client.cancelInternetWorldLoad({ requestId: this.requestId }).catch(() => undefined);
    this.requestId = null;
    const session = this.state.session;
    if (session) void client.closeInternetWorld({ sessionId: session.sessionId }).catch(() => undefined);
    this.state = { ...this.state, session: null };
  }

  /** Closes whatever the shown world has open and waits a frame. */
  private async resetView(): Promise<void> {
    this.folderNumber += 1;
    this.contentNumber += 1;
    this.set({
      folder: null,
      focus: BOX_FOCUS,
      content: null,
      panel: null,
      poster: null,
      teleport: null,
      saving: false,
      selectedBoxId: null,
    });
    this.ports.leaveLook();
    await this.ports.settle();
  }

  /** The address the viewer was given: loaded once, and again whenever it changes (a development double
   *  mount gives the same address twice). */
  show(address: string): void {
    if (address === this.givenAddress) return;
    this.givenAddress = address;
    void this.load(address, "initial");
  }

  async load(address: string, mode: LoadMode = "initial", shortened: readonly string[] = []): Promise<void> {
    if (this.disposed) return;
    const mine = ++this.loadNumber;
    const requestId = this.ports.randomId();
    this.requestId = requestId;
    this.chunkNumber += 1;
    this.set({ loading: true, cancelling: false, error: null, chunkKey: null });
    const { client } = this.ports;
    try {
      await this.resetView();
      const session = (await client.loadInternetWorld({ requestId, url: address })) as InternetSession;
      if (this.disposed) {
        void client.closeInternetWorld({ sessionId: session.sessionId }).catch(() => undefined);
        return;
      }
      if (mine !== this.loadNumber) return;
      const intent = this.cancelIntent;
      this.cancelIntent = "none";
      if (intent === "exit") {
        void client.closeInternetWorld({ sessionId: session.sessionId }).catch(() => undefined);
        this.set({ loading: false, cancelling: false });
        this.ports.exit("room");
        return;
      }
      this.showSession(session, mode, shortened);
    } catch (failure) {
      if (this.disposed || mine !== this.loadNumber) return;
      const intent = this.cancelIntent;
      if (intent !== "none") {
        this.cancelIntent = "none";
        this.set({ loading: false, cancelling: false, error: null, notice: null });
        if (intent === "exit") this.ports.exit("room");
        return;
      }
      this.set({ loading: false, cancelling: false });
      this.fail(failure);
    } finally {
      if (this.requestId === requestId) this.requestId = null;
    }
  }

  private showSession(session: InternetSession, mode: LoadMode, shortened: readonly string[]): void {
    const previous = this.state;
    let backList = previous.backList;
    if (mode === "forward" && previous.session && previous.sourceUrl) backList = [...backList, previous.sourceUrl];
    else if (mode === "back") backList = shortened;
    const room = session.room;
    const pose = arrivalPose(
      { x: room.entryX, z: room.entryZ, yaw: room.entryYaw },
      room.gridWidth,
      room.gridDepth,
      this.walkable(session),
    );
    this.pose = pose;
    this.chunkNumber += 1;
    this.teleportId += 1;
    this.set({
      session,
      backList,
      sourceUrl: session.sourceUrl,
      teleport: { id: this.teleportId, pose },
      mapPose: pose,
      chunkKey: null,
      loading: false,
      cancelling: false,
      notice: null,
    });
    this.ports.playCue("doorOpen");
  }

  /** The Cancel buttons and Escape while loading. */
  async cancel(): Promise<void> {
    const requestId = this.requestId;
    if (!this.state.loading || !requestId || this.cancelIntent !== "none") return;
    this.cancelIntent = this.state.session ? "stay" : "exit";
    this.set({ cancelling: true, notice: { text: CANCELLING_NOTICE } });
    try {
      await this.ports.client.cancelInternetWorldLoad({ requestId });
    } catch (failure) {
      if (this.requestId !== requestId || this.disposed) return;
      this.cancelIntent = "none";
      this.set({ cancelling: false });
      this.fail(failure);
    }
  }

  /** Closes the shown session and leaves the viewer; a failed close keeps it open with the error. */
  async leave(target: ExitTarget = "room"): Promise<void> {
    await this.resetView();
    const session = this.state.session;
    if (session) {
      try {
        await this.ports.client.closeInternetWorld({ sessionId: session.sessionId });
      } catch (failure) {
        this.fail(failure);
        return;
      }
    }
    this.set({ session: null });
    this.ports.exit(target);
  }

  goBack(): void {
    if (this.state.loading) return;
    const list = this.state.backList;
    if (list.length === 0) {
      void this.leave("room");
      return;
    }
    void this.load(list[list.length - 1]!, "back", list.slice(0, -1));
  }

  /** Every pose the room reports: remembered, shown on an open map, and the chunks it needs asked for. */
  poseChanged(pose: PlayerPose): void {
    this.pose = pose;
    if (this.state.panel === "map") this.set({ mapPose: pose });
    this.streamChunks(pose);
  }

  private streamChunks(pose: PlayerPose): void {
    const session = this.state.session;
    if (!session) return;
    const wanted = chunkRequest(session, pose, this.state.chunkKey);
    if (!wanted) return;
    void this.loadChunks(session.sessionId, wanted);
  }

  private async loadChunks(sessionId: string, chunkIds: string[]): Promise<void> {
    const mine = ++this.chunkNumber;
    this.set({ chunkKey: chunkKey(chunkIds) });
    try {
      const chunks = (await this.ports.client.loadInternetWorldChunks({ sessionId, chunkIds })) as InternetChunks;
      if (mine !== this.chunkNumber || !this.shown(sessionId) || chunks.sessionId !== sessionId) return;
      const session = this.state.session!;
      this.set({
        session: {
          ...session,
          boxes: chunks.boxes,
          floorPlan: chunks.floorPlan,
          sources: chunks.sources,
          loadedChunkIds: chunks.chunkIds,
        },
      });
    } catch (failure) {
      if (mine === this.chunkNumber && this.shown(sessionId)) this.fail(failure);
    } finally {
      if (mine === this.chunkNumber) this.set({ chunkKey: null });
    }
  }

  /** From the room, quick search or a source poster. */
  openBox(boxId: string): void {
    const session = this.state.session;
    if (!session) return;
    if (session.returnPortalId && boxId === session.returnPortalId) return this.goBack();
    const source = session.sources.find((candidate) => candidate.objectId === boxId);
    if (!source) return this.refuse(NO_PUBLIC_CONTENT);
    if (source.sourceKind === "directory") void this.openFolder(boxId, source.rootEntryId, 0);
    else void this.openContent(boxId, source.rootEntryId);
  }

  async openFolder(
    objectId: string,
    directoryId: string,
    page = 0,
    then: "first" | "last" | "box" = "box",
  ): Promise<void> {
    const session = this.state.session;
    if (!session) return;
    const mine = ++this.folderNumber;
    this.contentNumber += 1;
    const old = this.state.folder;
    this.set({
      content: null,
      focus: BOX_FOCUS,
      folder: { objectId, loading: true, view: old?.objectId === objectId ? old.view : null },
    });
    try {
      const view = (await this.ports.client.getInternetFolderView({
        sessionId: session.sessionId,
        objectId,
        directoryId,
        page,
      })) as FolderViewDto;
      if (mine !== this.folderNumber || !this.shown(session.sessionId)) return;
      this.set({ folder: { objectId, loading: false, view }, focus: focusAfterPage(view, then) });
      this.ports.playCue("boxOpen");
    } catch (failure) {
      if (mine !== this.folderNumber || !this.shown(session.sessionId)) return;
      this.set({ folder: null, focus: BOX_FOCUS });
      this.fail(failure);
    }
  }

  /** A folder or file entry of the open folder, from the room or quick search. */
  openEntry(entryId: string, kind: "directory" | "file"): void {
    const folder = this.state.folder;
    if (!folder?.view) return;
    if (kind === "directory") void this.openFolder(folder.objectId, entryId, 0);
    else void this.openContent(folder.objectId, entryId);
  }

  closeFolder(): void {
    this.folderNumber += 1;
    this.set({ folder: null, focus: BOX_FOCUS, lookRequest: this.state.lookRequest + 1 });
  }

  async openContent(objectId: string, entryId: string): Promise<void> {
    const session = this.state.session;
    if (!session) return;
    const mine = ++this.contentNumber;
    try {
      const content = (await this.ports.client.getInternetContent({
        sessionId: session.sessionId,
        objectId,
        entryId,
      })) as InternetContent;
      if (mine !== this.contentNumber || !this.shown(session.sessionId)) return;
      this.ports.leaveLook();
      this.set({ content: { objectId, content } });
      this.ports.playCue("fileOpen");
    } catch (failure) {
      if (mine !== this.contentNumber || !this.shown(session.sessionId)) return;
      this.fail(failure);
    }
  }

  closeContent(): void {
    this.contentNumber += 1;
    this.set({ content: null, lookRequest: this.state.lookRequest + 1 });
  }

  closePoster(): void {
    this.set({ poster: null, lookRequest: this.state.lookRequest + 1 });
  }

  launchPoster(posterId: string): void {
    const poster = this.state.session?.floorPlan.wallPosters?.find((candidate) => candidate.id === posterId);
    if (!poster) return;
    const launch = posterLaunch(poster);
    if (launch.type === "load") void this.load(launch.url, "forward");
    else if (launch.type === "openBox") this.openBox(launch.boxId);
    else if (launch.type === "display") {
      this.ports.leaveLook();
      this.set({ poster });
    } else this.refuse(INACTIVE_POSTER);
  }

  /** Moves the player to the nearest free place of the shown world around a pose. */
  teleport(wished: PlayerPose): void {
    const session = this.state.session;
    if (!session) return;
    const pose = arrivalPose(wished, session.room.gridWidth, session.room.gridDepth, this.walkable(session));
    this.moveTo(pose);
  }

  teleportToEntry(): void {
    const room = this.state.session?.room;
    if (room) this.teleport({ x: room.entryX, z: room.entryZ, yaw: room.entryYaw });
  }

  /** A double click on a door: the first free place beyond it, then the door's world when it has one. */
  walkThroughDoor(segmentId: string): void {
    const session = this.state.session;
    if (!session) return;
    const segments = shownRoomSegments(session.room, session.floorPlan);
    const door = segments.find((segment) => segment.id === segmentId);
    if (!door) return;
    const room = session.room;
    const from = this.pose ?? { x: room.entryX, z: room.entryZ, yaw: room.entryYaw };
    const place = doorWalkTarget(door, from, room.gridWidth, room.gridDepth, this.walkable(session));
    if (!place) return this.refuse(NO_PLACE_BEYOND_DOOR, "collision");
    this.teleport({ x: place.x, z: place.z, yaw: from.yaw });
    const target = (door as { internetTargetUrl?: string | null }).internetTargetUrl;
    if (target) void this.load(target, "forward");
  }

  /** An internet portal walked through in the room. */
  enterPortal(url: string): void {
    void this.load(url, "forward");
  }

  selectBox(boxId: string | null): void {
    this.set({ selectedBoxId: boxId });
  }

  /** Runs one save through the save dialog: a file name gives the notice, a cancelled dialog nothing. */
  private async save(sessionId: string, run: () => Promise<unknown>): Promise<void> {
    this.set({ saving: true, error: null });
    try {
      const name = fileNameOf(await run());
      if (name !== null && this.shown(sessionId)) {
        this.set({ notice: { text: FILE_SAVED, values: { fileName: name } } });
        this.ports.playCue("fileOpen");
      }
    } catch (failure) {
      if (this.shown(sessionId)) this.fail(failure);
    } finally {
      if (!this.disposed) this.set({ saving: false });
    }
  }

  async download(): Promise<void> {
    const session = this.state.session;
    const open = this.state.content;
    if (this.state.saving || !session || !open) return;
    const sessionId = session.sessionId;
    await this.save(sessionId, () =>
      this.ports.client.downloadInternetContent({ sessionId, objectId: open.objectId, entryId: open.content.entryId }),
    );
  }

  private websiteSession(): InternetSession | null {
    const session = this.state.session;
    if (!session || session.profile !== "website_fallback") return null;
    this.ports.leaveLook();
    this.set({ error: null, notice: null });
    return session;
  }

  async saveWebsiteSource(): Promise<void> {
    if (this.state.saving) return;
    const session = this.websiteSession();
    if (!session) return;
    const sessionId = session.sessionId;
    await this.save(sessionId, () => this.ports.client.downloadInternetWebsiteSource({ sessionId }));
  }

  async saveWebsiteWorld(): Promise<void> {
    if (this.state.saving) return;
    const session = this.websiteSession();
    if (!session) return;
    const sessionId = session.sessionId;
    await this.save(sessionId, () => this.ports.client.downloadInternetWebsiteWorld({ sessionId }));
  }

  async openWebsitePage(): Promise<void> {
    const session = this.websiteSession();
    if (!session) return;
    const sessionId = session.sessionId;
    try {
      await this.ports.client.openInternetWebsitePage({ sessionId });
      if (this.shown(sessionId)) {
        this.set({ notice: { text: PAGE_OPENED } });
        this.ports.playCue("fileOpen");
      }
    } catch (failure) {
      if (this.shown(sessionId)) this.fail(failure);
    }
  }

  dismissError(): void {
    this.set({ error: null });
  }

  clearNotice(): void {
    this.set({ notice: null });
  }

  openPanel(panel: ViewerPanel): void {
    this.ports.leaveLook();
    this.set({ panel, mapPose: panel === "map" ? (this.pose ?? this.state.mapPose) : this.state.mapPose });
  }

  closePanel(): void {
    this.set({ panel: null, lookRequest: this.state.lookRequest + 1 });
  }

  /** Activates a quick-search row: an address, an entry of the open folder, a box or a poster. */
  activateSearchItem(item: SearchItem): void {
    const session = this.state.session;
    if (!session) return;
    const closeAll = () => {
      this.contentNumber += 1;
      this.set({ panel: null, content: null, poster: null, folder: null, focus: BOX_FOCUS });
    };
    if (item.action?.type === "internet_world") {
      closeAll();
      void this.load(item.action.address, "forward");
      return;
    }
    const [prefix, ...rest] = item.id.split(":");
    const id = rest.join(":");
    if ((prefix === "folder-entry" || prefix === "file-entry") && this.state.folder?.view) {
      this.set({ panel: null });
      this.openEntry(id, prefix === "folder-entry" ? "directory" : "file");
      return;
    }
    const room = session.room;
    const fits = this.walkable(session);
    const from = this.pose ?? { x: room.entryX, z: room.entryZ, yaw: room.entryYaw };
    if (prefix === "box") {
      const box = session.boxes.find((candidate) => candidate.id === id);
      if (!box) return;
      closeAll();
      this.moveTo(boxApproachSpot(box, from, fits, room.gridWidth, room.gridDepth));
      this.openBox(id);
    } else if (prefix === "poster") {
      const poster = session.floorPlan.wallPosters?.find((candidate) => candidate.id === id);
      if (!poster) return;
      closeAll();
      const place = posterPlace(poster, shownRoomSegments(room, session.floorPlan), room.gridWidth, room.gridDepth);
      const spot = posterApproachSpot(place, fits, room.gridWidth, room.gridDepth);
      if (spot) this.moveTo(spot);
      this.launchPoster(id);
    }
  }

  /** A teleport to a spot already known to be free. The room does not report a teleported pose back, so
   *  the chunks of the new place are asked for here. */
  private moveTo(pose: PlayerPose): void {
    this.pose = pose;
    this.teleportId += 1;
    this.set({ teleport: { id: this.teleportId, pose } });
    this.ports.playCue("teleport");
    this.streamChunks(pose);
  }

  /** The folder keyboard, panel keys, Escape, the map's keys, T and Enter on a selected box; true when the
   *  key was taken. */
  handleKey(key: KeyPress): boolean {
    if (key.handled) return false;
    return this.folderKey(key) || this.panelKey(key) || this.escapeKey(key) || this.mapKey(key) || this.roomKey(key);
  }

  private mapKeys: ((key: KeyPress) => boolean) | null = null;
  /** The open read-only map's zoom and scroll keys come to `handler`; answers the way to stop. */
  takeMapKeys(handler: (key: KeyPress) => boolean): () => void {
    this.mapKeys = handler;
    return () => {
      if (this.mapKeys === handler) this.mapKeys = null;
    };
  }

  private mapKey(key: KeyPress): boolean {
    return this.state.panel === "map" && this.mapKeys !== null && this.mapKeys(key);
  }

  private folderKey(key: KeyPress): boolean {
    const s = this.state;
    const folder = s.folder;
    const view = folder?.view;
    if (!folder || !view || folder.loading || s.content || s.poster || s.panel || s.loading || s.saving) return false;
    if (key.inTextField || key.ctrl || key.alt || key.meta || key.repeat) return false;
    if (isKeyOf("viewer", "nextEntry", key.code)) {
      const step = folderFocusStep(view, s.focus, key.shift ? -1 : 1);
      this.ports.playCue("interface");
      if (step.kind === "focus") this.set({ focus: step.focus });
      else void this.openFolder(folder.objectId, view.directoryId, step.page, step.then);
      return true;
    }
    if (key.shift) return false;
    if (isKeyOf("viewer", "open", key.code)) {
      const focus = s.focus;
      if (focus.kind === "box") this.closeFolder();
      else if (focus.kind === "directory") void this.openFolder(folder.objectId, focus.id, 0);
      else void this.openContent(folder.objectId, focus.id);
      return true;
    }
    if (isKeyOf("viewer", "parentFolder", key.code)) {
      if (view.parentId) void this.openFolder(folder.objectId, view.parentId, 0);
      return true;
    }
    return false;
  }

  private panelKey(key: KeyPress): boolean {
    const action = actionOfCode("viewer", key.code);
    const wanted = action ? PANEL_KEYS[action] : undefined;
    if (!wanted || key.ctrl || key.alt || key.meta) return false;
    if (key.inTextField && action !== "quickSearch") return false;
    if (action !== "help" && action !== "quickSearch" && key.shift) return false;
    if (key.repeat) return true;
    const s = this.state;
    if (s.loading || s.saving) return true;
    if (s.panel === null && (s.content || s.folder || s.poster) && action !== "quickSearch") return false;
    const wasOpen = s.panel;
    if (wanted === "worldSelector") {
      this.set({ panel: null });
      void this.leave("worldSelector");
      return true;
    }
    if (wasOpen === wanted) {
      this.closePanel();
      return true;
    }
    this.openPanel(wanted);
    return true;
  }

  private escapeKey(key: KeyPress): boolean {
    if (!isKeyOf("viewer", "back", key.code) || key.repeat) return false;
    const s = this.state;
    if (s.panel === "quickSearch") {
      this.closePanel();
      return true;
    }
    if (s.saving) return true;
    if (s.loading) void this.cancel();
    else if (s.poster) this.closePoster();
    else if (s.content) this.closeContent();
    else if (s.folder) this.ports.leaveLook();
    else if (s.panel) this.set({ panel: null });
    else this.goBack();
    return true;
  }

  private roomKey(key: KeyPress): boolean {
    const s = this.state;
    const idle =
      s.session && !s.folder && !s.content && !s.poster && !s.panel && !s.loading && !s.saving && !key.inTextField;
    if (!idle || key.ctrl || key.alt || key.meta || key.shift || key.repeat) return false;
    if (isKeyOf("viewer", "teleportToEntry", key.code)) {
      this.teleportToEntry();
      return true;
    }
    if (isKeyOf("viewer", "open", key.code) && s.selectedBoxId) {
      this.openBox(s.selectedBoxId);
      return true;
    }
    return false;
  }
}
