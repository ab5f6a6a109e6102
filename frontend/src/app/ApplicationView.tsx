import { lazy, Suspense, useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { useStore } from "zustand";

import {
  bridge,
  client,
  confirmAction,
  isCommandError,
  report,
  translateMessage,
  UNDO_STATE_CHANGED_EVENT,
} from "../client";
import { say } from "../common/say";
import { installCloseFlush } from "./closeFlush";
import { arrivalPose } from "../room/arrival";
import { shownRoomSegments, walkableIn } from "../store/roomBinding";
import { isEditableTarget } from "../room/geometry";
import { exitLookMode, isLookModeActive } from "../room/lookMode";
import { isLooseBox, supportsOthers } from "../room/placement";
import { DEFAULT_FIELD_OF_VIEW } from "../room/walker";
import { viewFacingSurface } from "../room/spatialSurfaces";
import type { BoxDto, CommandError, StorageContainerDto } from "../store/records";
import { nextBoxSize, turnHue } from "./boxKeys";
import type { OverlayActions, RealProperties } from "./menuItems";
import { overlayKeyItem } from "./overlayKeys";
import {
  IDLE_ROOM,
  keyAction,
  keyInputOf,
  keyRefusal,
  type BoxKeyAction,
  type KeyAction,
  type ViewFlags,
} from "./keyMap";
import { ProgramWindowBar } from "./ProgramWindowBar";
import { posterMoveInput } from "./posterMove";
import type { ManagedEntryActions, ManagedFolderRef } from "./ManagedEntryOverlay";
import { initialManagedEntryState, managedEntryReducer, type ManagedEntry } from "./managedEntryState";
import type { RoomInteraction } from "./RoomStage";
import {
  cleanupSelectionNotice,
  initialViewState,
  organizeAllowed,
  openPanelKey,
  viewReducer,
  type ViewState,
} from "../store/viewState";
import { connectCoreEvents, type CoreEventSource, type WorkspaceSyncEvent } from "../store/coreEvents";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { LanguageSwitch } from "./LanguageSwitch";
import { LoadingScreen } from "./LoadingScreen";
import { NoticeArea } from "./NoticeArea";
import { shownName } from "../client/shownNames";
import { StartupWorldPicker } from "./StartupWorldPicker";
import { TextsContext, type Texts } from "../common/texts";
import { WorldPasswordDialog } from "./WorldPasswordDialog";
import type { WorldEntry } from "./worldEntry";
import { useOpenItems } from "../workspace/useOpenItems";
import { overlayReaderItem, shownReaderItem } from "../workspace/WorkspaceReaders";
import type { SurfacePoster } from "../workspace/surfaceItems";
import { activeVideoItem, interactionOverlayShown, openItemKeyFlags, roomCover } from "./roomCover";
import { OpenItemsButton } from "../workspace/OpenItemsButton";
import { WorkspaceReaders } from "../workspace/WorkspaceReaders";
import { SurfaceReaders } from "../workspace/SurfaceReaders";
import type { WorkspaceItemDto } from "../client/workspaceRecords";
import { roomSurfaceItems, surfaceContent, surfaceWheelTarget } from "../workspace/surfaceItems";
import { useScreenPlacement } from "../workspace/useScreenPlacement";
import type { ViewedPoster } from "../readers/PosterViewer";
import { isPageDialogShown, usePageDialogShown } from "../dialogs/pageDialogState";
import type { RoomDialog } from "../dialogs/RoomDialogSlot";
import { useTeleports } from "./useTeleports";
import { type ProgramPortal, useProgramPortal } from "./useProgramPortal";
import { type InternetTransition, useInternetTransition } from "./useInternetTransition";
import { Logo } from "../common/Logo";
import { TERMINAL_SESSIONS_ENDED_EVENT } from "../terminal/terminalEvents";
import { usePortableSessions, useDevicePresence } from "../presence/useDevicePresence";
import { searchItems, type SearchItem } from "../search/searchRules";
import { posterPlace } from "../search/searchTargets";
import { boxApproachSpot, posterApproachSpot } from "../room/approachSpots";
import type { PosterOnWall } from "../room/posterLayout";
import { writeUnsavedDrafts } from "../readers/unsavedDrafts";

// The room's code (the 3D engine among it) is fetched and compiled while the picker shows, so that "Open
// world" waits for the world, not for the scripts.
const loadRoomStage = () => import("./RoomStage");
const RoomStage = lazy(loadRoomStage);
const HelpPage = lazy(() => import("../help/HelpPage"));
const FloorPlanEditor = lazy(() => import("../plan/FloorPlanEditor"));
const WorldSelector = lazy(() => import("../worlds/WorldSelector"));
const SettingsPage = lazy(() => import("../settings/SettingsPage"));
const RoomDialogSlot = lazy(() => import("../dialogs/RoomDialogSlot"));
const InternetWorldViewer = lazy(() => import("../internet/InternetWorldViewer"));
const QuickSearch = lazy(() => import("../search/QuickSearch"));
const OpenItemsSwitcher = lazy(() => import("../workspace/OpenItemsSwitcher"));
// The cards over the room load with the room, not with the picker.
const InteractionOverlay = lazy(() => import("./InteractionOverlay"));
const ManagedEntryOverlay = lazy(() => import("./ManagedEntryOverlay"));

export const NOTICE_DURATION_MS = 3500;
export const LOCAL_NOTICE_DURATION_MS = 4200;

// The dialogs over the room that the lazily loaded dialog slot shows.
const ROOM_DIALOGS = new Set(["doorSettings", "wallSettings", "ceiling", "managedCreation", "doorUnlock"]);
const isRoomDialog = (dialog: { kind: string }): dialog is RoomDialog => ROOM_DIALOGS.has(dialog.kind);

const asError = (failure: unknown, fallback: string): CommandError =>
  isCommandError(failure) ? failure : ({ code: "io", message: fallback } as CommandError);

const containersOf = (plan: { cabinets?: StorageContainerDto[] | null } | null): StorageContainerDto[] =>
  plan?.cabinets ?? [];

/** What the folder view of an opened managed box shows now, and what it does for the card. */
export interface ShownManagedFolder {
  boxId: string;
  directoryId: string;
  entries: readonly ManagedEntry[];
  folders: readonly ManagedFolderRef[];
  /** Reads the shown folder page again after a change. */
  reload(): void;
  /** Closes the folder view (after entries were taken out into the room). */
  close(): void;
  open(entry: ManagedEntry): void;
}

export interface ApplicationViewProps {
  store: InterfaceStore;
  entry: WorldEntry;
  texts: (language: string) => Texts;
  languages: readonly string[];
  languageName(language: string): string;
  playCue(cue: SoundCue): void;
  /** Asks the core to close the main window after its own close steps (the store's command port). */
  closeWindow?: () => Promise<unknown>;
  // The core's own announcements; the command client's subscriptions unless a test gives others.
  coreEvents?: CoreEventSource;
}

const clientCoreEvents: CoreEventSource = {
  subscribeWorkspaceSync: (handler) =>
    client.subscribeWorkspaceSync((payload) => handler(payload as unknown as WorkspaceSyncEvent)),
  subscribeManagedSync: (handler) => client.subscribeManagedSync(handler),
};

// The root of the interface: decides which screen shows (loading, the world picker, the room) and
// lays the notice area and the language switch over it.
export function ApplicationView({
  store,
  entry,
  texts,
  languages,
  languageName,
  playCue,
  closeWindow,
  coreEvents = clientCoreEvents,
}: ApplicationViewProps) {
  const state = useStore(store);
  const pickerShown = !state.loading && !state.room;
  useEffect(() => {
    if (pickerShown) preloadRoomWhenIdle();
  }, [pickerShown]);
  const pageDialogShown = usePageDialogShown();
  const language = state.preferences?.language ?? "en";
  const boundTexts = useMemo(() => texts(language), [texts, language]);
  const [passwordWorldId, setPasswordWorldId] = useState<string | null>(null);
  const [teleport, setTeleport] = useState<{ id: number; pose: PlayerPose; pitch?: number } | null>(null);
  const lockedAsked = useRef<string | null>(null);
  const [view, dispatch] = useReducer(viewReducer, initialViewState);
  const viewRef = useRef<ViewState>(view);
  viewRef.current = view;
  const passwordRef = useRef<string | null>(null);
  passwordRef.current = passwordWorldId;
  // The floor plan's zoom lives as long as the view, not only while the editor is open.
  const [planZoom, setPlanZoom] = useState(1);
  const [managed, managedDispatch] = useReducer(managedEntryReducer, initialManagedEntryState);
  const managedSelectionRef = useRef(managed.selection);
  managedSelectionRef.current = managed.selection;
  const managedRef = useRef(managed);
  managedRef.current = managed;

  // The stored theme applies to the whole document, editors included.
  const theme = state.preferences?.appearanceTheme ?? "light";
  useEffect(() => {
    document.documentElement.dataset.theme = theme;
    document.documentElement.style.colorScheme = theme;
  }, [theme]);

  const localNotice = useCallback((text: string, values?: Record<string, string | number>) => {
    dispatch({ type: "localNotice", text: say(text, values) });
  }, []);

  useEffect(() => {
    void store.getState().initialize();
  }, [store]);

  // The way into public internet worlds; doors, portals, posters and quick search enter through it.
  const internetRef = useRef<InternetTransition | null>(null);
  // The player's latest pose in the shown world as presence knows it: the arrival place until the room
  // reports a step.
  const presencePose = useRef<{ worldId: string | null; pose: PlayerPose } | null>(null);
  const notePose = useCallback(
    (pose: PlayerPose) => {
      presencePose.current = { worldId: store.getState().room?.id ?? null, pose };
    },
    [store],
  );
  const presence = useDevicePresence({
    workspaceShortId: state.workspace?.workspaceIdShort || null,
    worldId: state.room?.id ?? null,
    latestPose: () =>
      presencePose.current && presencePose.current.worldId === store.getState().room?.id
        ? presencePose.current.pose
        : null,
    notify: localNotice,
    playCue,
  });
  const presenceController = presence.controller;

  const teleports = useTeleports({
    store,
    playCue,
    notify: localNotice,
    move: (pose) => {
      setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose }));
      entry.recordPose(pose);
      notePose(pose);
      presenceController.publishNow(pose);
    },
    openWorld: (worldId) => void entry.open(worldId),
    enterInternet: (address) => void internetRef.current?.enterInternetWorld(address, "door"),
    closeFloorPlan: () => {
      // The look stays released: an unlock question may be next, and a completed teleport resumes it.
      if (viewRef.current.panel === "floorPlan") dispatch({ type: "closePanel", keepLook: true });
    },
    resumeLook: () => dispatch({ type: "resumeLook" }),
  });
  const teleportsRef = useRef(teleports);
  teleportsRef.current = teleports;
  const shownWorldId = state.room?.id ?? null;
  const programPortalRef = useRef<{ launch(posterId: string): Promise<void>; portal: ProgramPortal | null } | null>(
    null,
  );
  const openItems = useOpenItems({
    store,
    worldId: shownWorldId,
    notify: localNotice,
    playCue,
    // A program waiting to be resumed launches its poster again, which resumes its parked session.
    onActivated: (item) => {
      if (item.viewerState.kind === "native_app" && item.viewerState.needsResume)
        void programPortalRef.current?.launch(item.objectId);
    },
    // F2 and P on a managed entry open its card; C, Delete and U act on the selection holding it.
    managedSelection: () => managedSelectionRef.current,
    onManagedEntryView: (boxId, entry, view) => {
      exitLookMode();
      managedDispatch({ type: "open", boxId, entry, initialView: view === "properties" ? "properties" : "menu" });
      if (view === "rename") managedDispatch({ type: "showView", view: "rename" });
    },
    beforeBoxOpens: (folder) => {
      dispatch({ type: "carryComplete" });
      dispatch({ type: "closeOverlay" });
      if (folder) store.getState().clearNotice();
    },
    player: () => teleportsRef.current.pose.current,
    resumeLook: () => dispatch({ type: "resumeLook" }),
  });
  const workspace = openItems.controller;
  // In a managed box the selection follows the folder focus: an entry alone, or nothing on the box.
  const folderFocus = openItems.opened.focus;
  const focusManaged = openItems.opened.unpacked?.managed === true;
  useEffect(() => {
    if (!focusManaged) return;
    managedDispatch({
      type: "focusEntry",
      entry: folderFocus.kind === "box" ? null : { id: folderFocus.id, kind: folderFocus.kind, name: folderFocus.name },
    });
  }, [folderFocus, focusManaged]);
  const playerPose = useCallback(() => {
    const room = store.getState().room;
    const known = teleportsRef.current?.pose.current;
    return known ?? (room ? { x: room.playerX, z: room.playerZ, yaw: room.playerYaw } : null);
  }, [store]);
  // The items whose screen was just placed before the player, until the player has turned onto it.
  const placedScreens = useRef(new Set<string>());
  useScreenPlacement({
    controller: workspace,
    state: openItems.state,
    world: useCallback(() => {
      const s = store.getState();
      if (!s.room || !s.floorPlan) return null;
      return {
        gridWidth: s.room.gridWidth,
        gridDepth: s.room.gridDepth,
        boxes: s.boxes,
        containers: containersOf(s.floorPlan),
        segments: s.floorPlan.segments,
      } as never;
    }, [store]),
    player: playerPose,
    view: useCallback(
      () => ({
        fieldOfView: store.getState().preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW,
        aspect: window.innerWidth / Math.max(1, window.innerHeight),
      }),
      [store],
    ),
    notify: localNotice,
    onPlaced: useCallback((itemId: string) => placedScreens.current.add(itemId), []),
    ready: Boolean(state.room && state.floorPlan && !state.loading),
  });
  const surfaceItems = useMemo(
    () => roomSurfaceItems(openItems.state.items.values(), openItems.state.renderedItemIds),
    [openItems.state.items, openItems.state.renderedItemIds],
  );
  // A screen just placed before the player is seen whole once it stands: the player turns square onto
  // it, level with it, whatever the pitch was. Screens that stood before (restored with the world, or
  // brought back from Open items) are left where the player looks for them.
  useEffect(() => {
    const arrived = surfaceItems.filter((item) => placedScreens.current.has(item.id));
    for (const item of arrived) placedScreens.current.delete(item.id);
    const shown = arrived.find((item) => item.id === openItems.state.focusedItemId) ?? arrived[0];
    const pose = playerPose();
    if (!shown || !pose) return;
    const view = viewFacingSurface(pose, shown.transform);
    const turned = { ...pose, yaw: view.yaw };
    setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose: turned, pitch: view.pitch }));
    entry.recordPose(turned);
    notePose(turned);
  }, [surfaceItems, openItems.state.focusedItemId, playerPose, entry, notePose]);
  const programPortal = useProgramPortal({
    store,
    controller: workspace,
    playCue,
    notify: localNotice,
    move: (pose) => {
      setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose }));
      entry.recordPose(pose);
      notePose(pose);
      presenceController.publishNow(pose);
    },
    currentPose: () => teleportsRef.current.pose.current,
    resumeLook: () => dispatch({ type: "resumeLook" }),
    pauseRecording: () => entry.pauseRecording(),
    resumeRecording: () => entry.resumeRecording(),
  });
  programPortalRef.current = programPortal;
  const workspaceRef = useRef(openItems);
  // What the open items hold off from the room's keys; a poster (or a wall document read flat) over the
  // room also makes the interaction overlay step aside.
  const itemKeyFlags = openItemKeyFlags(
    openItems.state,
    overlayReaderItem(openItems.state),
    (state.floorPlan?.wallPosters ?? []) as unknown as readonly SurfacePoster[],
  );
  const posterOverlay = itemKeyFlags.posterOverlay;
  const itemKeyFlagsRef = useRef(itemKeyFlags);
  itemKeyFlagsRef.current = itemKeyFlags;
  // The folder an opened managed box shows now; the managed-entry card acts in it.
  const { unpacked, folderView, reloadPage, closeOpenedBox, openEntry } = openItems.opened;
  const shownFolder = useMemo<ShownManagedFolder | null>(() => {
    if (!unpacked || !folderView?.managed) return null;
    return {
      boxId: unpacked.boxId,
      directoryId: folderView.directoryId,
      entries: unpacked.entries,
      folders: folderView.folders.map(({ id, name }) => ({ id, name })),
      reload: reloadPage,
      close: () => void closeOpenedBox(),
      open: (entry) => openEntry(entry),
    };
  }, [unpacked, folderView, reloadPage, closeOpenedBox, openEntry]);
  workspaceRef.current = openItems;
  const shownFolderRef = useRef(shownFolder);
  shownFolderRef.current = shownFolder;

  const internet = useInternetTransition({
    pauseRecording: () => entry.pauseForInternet(),
    resumeRecording: () => entry.resumeAfterInternet(),
    leaveLocalRoom: () => {
      dispatch({ type: "worldChanged" });
      dispatch({ type: "closeDialog" });
      dispatch({ type: "closePanel" });
      if (viewRef.current.dropRequest) cancelDrop(viewRef.current.dropRequest.dropId, null);
      managedDispatch({ type: "close" });
      teleportsRef.current.closeUnlock();
      store.getState().selectBox(null);
      // Terminal sessions end with the local room; their items ask for a restart when it comes back.
      const controller = workspaceRef.current.controller;
      for (const item of controller.state.items.values())
        if (item.viewerState.kind === "terminal")
          controller.updateViewerState(item.id, { kind: "terminal", needsRestart: true }, true);
      window.dispatchEvent(new Event(TERMINAL_SESSIONS_ENDED_EVENT));
    },
    returnToRoom: (target) => {
      const pose = teleportsRef.current.pose.current;
      if (pose) {
        setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose }));
        notePose(pose);
        presenceController.publishNow(pose);
      }
      if (target === "worldSelector") dispatch({ type: "togglePanel", panel: "worldSelector" });
      dispatch({ type: "resumeLook" });
      void store.getState().refreshUndoStatus();
    },
  });
  internetRef.current = internet;
  const internetShown = internet.transitioning || internet.address !== null;
  const internetShownRef = useRef(internetShown);
  internetShownRef.current = internetShown;

  // F5 never reloads the page.
  useEffect(() => {
    const swallow = (event: KeyboardEvent) => {
      if (event.code === "F5" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
        event.preventDefault();
      }
    };
    window.addEventListener("keydown", swallow, true);
    return () => window.removeEventListener("keydown", swallow, true);
  }, []);

  useEffect(() => {
    const onUnload = () => {
      entry.flushOnUnload();
      void workspaceRef.current.controller.flush();
    };
    window.addEventListener("pagehide", onUnload);
    window.addEventListener("beforeunload", onUnload);
    return () => {
      window.removeEventListener("pagehide", onUnload);
      window.removeEventListener("beforeunload", onUnload);
    };
  }, [entry]);

  // With a host, its close request first saves the pose and the session, then closes through the core.
  useEffect(() => {
    const host = bridge();
    if (!host || !closeWindow) return;
    return installCloseFlush({
      listen: (event, handler) => host.listen(event, handler),
      flushPose: () => entry.flushPose(),
      flushItems: () => Promise.all([writeUnsavedDrafts(), workspaceRef.current.controller.flush()]),
      flushWorkspace: () => entry.flushWorkspace(),
      closeWindow,
      report: (origin, context, failure) => report(origin, context, failure),
    });
  }, [entry, closeWindow]);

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
    if (!shownWorldId || state.busyId !== null || refreshedWorldId.current === shownWorldId) return;
    refreshedWorldId.current = shownWorldId;
    void store.getState().synchronizeManagedRoot();
    void store.getState().refreshSourceStatuses();
  }, [shownWorldId, state.busyId, store]);

  // Back from another window: a source may have been moved or deleted meanwhile.
  useEffect(() => {
    const onFocus = () => {
      const s = store.getState();
      if (s.room && !internetShownRef.current) void s.refreshSourceStatuses();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [store]);

  // A change that may be undone refreshes what the undo control offers.
  useEffect(() => {
    const refresh = () => void store.getState().refreshUndoStatus();
    window.addEventListener(UNDO_STATE_CHANGED_EVENT, refresh);
    return () => window.removeEventListener(UNDO_STATE_CHANGED_EVENT, refresh);
  }, [store]);

  // Every change to an error record plays the error cue once.
  useEffect(() => {
    if (state.error) playCue("error");
  }, [state.error, playCue]);

  useEffect(() => {
    if (!state.notice) return;
    const timer = window.setTimeout(() => store.getState().clearNotice(), NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [state.notice, store]);

  // A protected active world left locked by the core asks for its password once per locked id.
  useEffect(() => {
    if (state.lockedRoomId && lockedAsked.current !== state.lockedRoomId) {
      lockedAsked.current = state.lockedRoomId;
      setPasswordWorldId(state.lockedRoomId);
    }
  }, [state.lockedRoomId]);

  // Arrival: the player is placed once per shown world.
  useEffect(() => {
    const pose = entry.placement();
    if (!pose) return;
    setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose }));
    notePose(pose);
    presenceController.publishNow(pose);
  }, [entry, state.room, state.floorPlan, state.loading, presenceController, notePose]);

  // A newly shown world starts without the old world's selections, menus and relations.
  useEffect(() => {
    dispatch({ type: "worldChanged" });
  }, [shownWorldId]);

  // Closing the managed-entry card gives the look back, as closing any card does.
  const managedOpen = managed.target !== null;
  const wasManagedOpen = useRef(false);
  useEffect(() => {
    if (wasManagedOpen.current && !managedOpen) dispatch({ type: "resumeLook" });
    wasManagedOpen.current = managedOpen;
  }, [managedOpen]);

  // Another folder shown (or none): the card and the file selection of the old one go.
  useEffect(() => {
    managedDispatch({ type: "folderChanged" });
  }, [shownFolder?.boxId, shownFolder?.directoryId]);

  // Boxes or containers changed: prune the clean-up selection and close what refers to vanished objects.
  const cabinetList = state.floorPlan?.cabinets;
  const containers = useMemo(() => cabinetList ?? [], [cabinetList]);
  useEffect(() => {
    const boxIds = new Set(state.boxes.map((box) => box.id));
    const cabinetIds = new Set(containers.map((c) => c.id));
    const looseIds = new Set(state.boxes.filter((box) => isLooseBox(box, state.boxes, containers)).map((b) => b.id));
    dispatch({ type: "dataChanged", boxIds, cabinetIds, looseIds });
  }, [state.boxes, containers]);

  useEffect(() => {
    if (!view.localNotice) return;
    const timer = window.setTimeout(() => dispatch({ type: "localNotice", text: "" }), LOCAL_NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [view.localNotice]);

  // The browser's own context menu never shows; clicks on the room or on controls sound.
  useEffect(() => {
    const suppress = (event: Event) => event.preventDefault();
    const click = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (
        target?.closest?.(
          "canvas, button, input, textarea, select, a, [contenteditable=true], [role=button], [role=menuitem]",
        )
      )
        playCue("interface");
    };
    document.addEventListener("contextmenu", suppress);
    document.addEventListener("click", click);
    return () => {
      document.removeEventListener("contextmenu", suppress);
      document.removeEventListener("click", click);
    };
  }, [playCue]);

  const boxOf = (id: string | null) => (id ? store.getState().boxes.find((box) => box.id === id) : undefined);

  const saveAppearance = useCallback(
    (box: BoxDto, name: string, color: string, size: string) => {
      const s = store.getState();
      return box.managed
        ? s.updateManagedProperties(box.id, name, color, size, box.revision)
        : s.updateAppearance(box.id, name, color, size, box.revision).then(() => store.getState().error === null);
    },
    [store],
  );

  const openInExplorer = useCallback(
    async (box: BoxDto) => {
      try {
        await client.openSourceInExplorer({ id: box.id });
      } catch (failure) {
        playCue("error");
        localNotice(asError(failure, "Vantarel could not open the source in the file manager.").message);
      }
    },
    [localNotice, playCue],
  );

  const unpack = useCallback(
    async (box: BoxDto) => {
      const s = store.getState();
      if (box.managed && box.sourceKind === "file" && box.name.toLowerCase().endsWith(".zip")) {
        void s.extractZipToManagedBox(box.id, box.revision);
      } else if (box.sourceKind === "file") {
        localNotice("U unpacks a folder layer or extracts a managed ZIP file.");
      } else if (supportsOthers(box, s.boxes, containersOf(s.floorPlan))) {
        localNotice("Remove the objects above this box before unpacking it.");
      } else if (await confirmAction("confirm.permanentlyUnpackOneLayer", { boxName: box.name })) {
        void store.getState().unpackBoxPermanently(box.id, box.revision);
      }
    },
    [store, localNotice],
  );

  const removeContainer = useCallback(
    async (container: StorageContainerDto) => {
      const label = say(container.kind === "box" ? "organizer box" : "cabinet");
      if (!(await confirmAction("Remove this empty {{label}} from Vantarel?", { label }))) return;
      if (await store.getState().removeCabinet(container.id, container.revision))
        dispatch({ type: "cabinetSelected", cabinetId: null });
    },
    [store],
  );

  const organize = useCallback(
    async (kind: "box" | "cabinet") => {
      const s = store.getState();
      const selected = viewRef.current.cleanupIds
        .map((id) => s.boxes.find((box) => box.id === id))
        .filter((box): box is BoxDto => box !== undefined);
      if (s.busyId !== null || !organizeAllowed(kind, selected)) return;
      if (
        await s.organizeBoxes(
          selected.map(({ id, revision }) => ({ id, revision })),
          kind,
        )
      )
        dispatch({ type: "clearCleanup" });
    },
    [store],
  );

  // A managed box (with the clean-up selection it belongs to) goes inside a managed folder box: that box is
  // opened first, and shown again from its first page once the real items are inside it.
  const moveIntoManagedBox = useCallback(
    async (movingId: string, destinationId: string) => {
      const s = store.getState();
      const destination = s.boxes.find((box) => box.id === destinationId);
      const moving = s.boxes.find((box) => box.id === movingId);
      if (!moving || !destination || !destination.managed || destination.sourceKind === "file") return;
      if (movingId === destinationId) return;
      const cleanup = viewRef.current.cleanupIds;
      const ids = cleanup.includes(movingId) ? cleanup.filter((id) => id !== destinationId) : [movingId];
      const selections = ids
        .map((id) => s.boxes.find((box) => box.id === id))
        .filter((box): box is BoxDto => box !== undefined)
        .map(({ id, revision }) => ({ id, revision }));
      if (workspaceRef.current.opened.item?.objectId !== destinationId)
        await workspaceRef.current.openBox(destination, true);
      if (await store.getState().moveManagedBoxesIntoBox(selections, destinationId)) {
        dispatch({ type: "clearCleanup" });
        workspaceRef.current.opened.showFirstPage(destinationId);
      }
    },
    [store],
  );

  const overlayActions = useMemo<OverlayActions>(() => {
    const closeThen = (run: () => unknown) => () => {
      dispatch({ type: "closeOverlay" });
      void run();
    };
    const s = () => store.getState();
    return {
      close: () => dispatch({ type: "closeOverlay" }),
      addFolder: (at) => closeThen(() => s().addFolder(at.gridX, at.gridY, at.gridZ))(),
      addFile: (at) => closeThen(() => s().addFile(at.gridX, at.gridY, at.gridZ))(),
      addManaged: (at, kind) =>
        dispatch({ type: "openDialog", dialog: { kind: "managedCreation", placement: at, itemKind: kind } }),
      addContainer: (at, kind) => closeThen(() => s().addStorageContainer(at.gridX, at.gridZ, kind))(),
      carryBox: (box) => dispatch({ type: "carryBox", boxId: box.id }),
      carryCabinet: (container) => dispatch({ type: "carryCabinet", cabinetId: container.id }),
      removeCabinet: (container) => closeThen(() => removeContainer(container))(),
      toggleCleanup: (box) => {
        const current = s();
        dispatch({
          type: "toggleCleanup",
          boxId: box.id,
          loose: isLooseBox(box, current.boxes, containersOf(current.floorPlan)),
        });
        dispatch({ type: "closeOverlay" });
      },
      relink: (box) => closeThen(() => s().relinkSource(box.id))(),
      duplicate: (box) => closeThen(() => s().duplicateBoxReference(box.id, box.revision))(),
      copy: (box) =>
        closeThen(() =>
          box.managed ? s().copyManagedBox(box.id, box.revision) : s().copyExternalBoxToManaged(box.id, box.revision),
        )(),
      openRename: (box) => dispatch({ type: "openOverlay", overlay: { kind: "renameManaged", boxId: box.id } }),
      zip: (box) => closeThen(() => s().createZipFromManagedBox(box.id, box.revision))(),
      extractZip: (box) => closeThen(() => s().extractZipToManagedBox(box.id, box.revision))(),
      inspect: (box) => dispatch({ type: "openOverlay", overlay: { kind: "inspector", boxId: box.id } }),
      // Opening a box's folder view in the room comes with the readers; until then the menu closes.
      openBox: (box) => {
        dispatch({ type: "closeOverlay" });
        void workspaceRef.current.openBox(box);
      },
      explorer: (box) => void openInExplorer(box),
      unpack: (box) => closeThen(() => unpack(box))(),
      remove: (box) => closeThen(() => s().removeBox(box.id, box.revision))(),
      putIntoOpenedBox: (box) =>
        closeThen(() => {
          const opened = workspaceRef.current.opened.unpacked?.boxId;
          if (opened) return moveIntoManagedBox(box.id, opened);
        })(),
      saveProperties: saveAppearance,
      showFullPath: async (box) => {
        try {
          const copied = await client.showSourceLocation({
            id: box.id,
            title: say("Full path"),
            copyLabel: say("Copy full path"),
            closeLabel: say("Close"),
          });
          if (copied === true) localNotice("workspace.fullPathCopied");
        } catch {
          playCue("error");
          localNotice("Vantarel could not copy the full path to the clipboard.");
        }
      },
      readProperties: (box) => client.getSourceBoxProperties({ boxId: box.id }) as Promise<RealProperties>,
      readManagedName: (box) => client.getManagedBoxProperties({ boxId: box.id }) as Promise<RealProperties>,
      organize: (kind) => void organize(kind),
      clearCleanup: () => dispatch({ type: "clearCleanup" }),
    };
  }, [
    store,
    removeContainer,
    openInExplorer,
    unpack,
    saveAppearance,
    localNotice,
    organize,
    playCue,
    moveIntoManagedBox,
  ]);

  const managedActions = useMemo<ManagedEntryActions>(() => {
    const s = () => store.getState();
    const boxId = () => shownFolder?.boxId ?? "";
    const selections = (entries: readonly ManagedEntry[]) => entries.map(({ id, kind }) => ({ id, kind }));
    const changed = (done: Promise<boolean>) =>
      done.then((ok) => {
        if (ok) {
          managedDispatch({ type: "clearSelection" });
          shownFolder?.reload();
        }
        return ok;
      });
    return {
      close: () => managedDispatch({ type: "close" }),
      toggleSelection: (entry) => managedDispatch({ type: "toggle", entry }),
      rename: (entry, newName) => changed(s().renameManagedEntry(boxId(), entry.id, entry.kind, newName)),
      move: (entry, destination) => changed(s().moveManagedEntry(boxId(), entry.id, entry.kind, destination)),
      copy: (entries) => changed(s().copyManagedEntries(boxId(), selections(entries))),
      takeOut: (entries) =>
        s()
          .extractManagedEntries(boxId(), selections(entries))
          .then((ok) => {
            if (ok) {
              managedDispatch({ type: "clearSelection" });
              shownFolder?.close();
            }
            return ok;
          }),
      remove: (entries) => changed(s().deleteManagedEntries(boxId(), [...entries])),
      open: (entry) => shownFolder?.open(entry),
      readProperties: (entry) =>
        client.getManagedEntryProperties({
          boxId: boxId(),
          entryId: entry.id,
          kind: entry.kind,
        }) as Promise<RealProperties>,
    };
  }, [store, shownFolder]);

  const boxKey = useCallback(
    (action: BoxKeyAction) => {
      const s = store.getState();
      const box = boxOf(s.selectedId);
      if (!box) return;
      switch (action) {
        case "delete":
          return void s.removeBox(box.id, box.revision);
        case "open":
          return void workspaceRef.current.openBox(box);
        case "rename":
          return dispatch({
            type: "openOverlay",
            overlay: { kind: box.managed ? "renameManaged" : "inspector", boxId: box.id },
          });
        case "copy":
          return void (box.managed
            ? s.copyManagedBox(box.id, box.revision)
            : s.copyExternalBoxToManaged(box.id, box.revision));
        case "explorer":
          return void openInExplorer(box);
        case "inspect":
          return dispatch({ type: "openOverlay", overlay: { kind: "inspector", boxId: box.id } });
        case "rotate":
          return void s.moveBox(
            box.id,
            box.gridX,
            box.gridY,
            box.gridZ,
            (box.rotationQuarterTurns + 1) % 4,
            box.revision,
          );
        case "unpack":
          return void unpack(box);
        case "zip":
          if (box.managed && box.sourceKind !== "file") return void s.createZipFromManagedBox(box.id, box.revision);
          return localNotice("X creates a ZIP from a managed folder.");
        case "resize":
          return void saveAppearance(box, box.name, box.color, nextBoxSize(box.size));
        case "hueDown":
        case "hueUp":
          return void saveAppearance(box, box.name, turnHue(box.color, action === "hueUp" ? 30 : -30), box.size);
      }
    },
    // boxOf reads the store each time.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [store, openInExplorer, unpack, saveAppearance, localNotice],
  );

  const toggleRelations = useCallback(async () => {
    if (viewRef.current.relationsShown) {
      dispatch({ type: "hideRelations" });
      localNotice("Folder relations hidden.");
      return;
    }
    dispatch({ type: "relationsRequested" });
    const request = viewRef.current.relationsRequest + 1;
    const worldId = store.getState().room?.id;
    try {
      const found = await client.getSourceRelations({ referenceIds: store.getState().boxes.map((box) => box.id) });
      if (viewRef.current.relationsRequest !== request || store.getState().room?.id !== worldId) return;
      const relations = found.map((r) => ({ parentBoxId: r.parentId, childBoxId: r.childId }));
      dispatch({ type: "relationsArrived", request, relations });
      if (relations.length === 0) localNotice("No current folder relationships were found between visible objects.");
      else
        localNotice(
          relations.length === 1
            ? "{{count}} current folder relationship shown."
            : "{{count}} current folder relationships shown.",
          { count: relations.length },
        );
    } catch (failure) {
      dispatch({
        type: "relationsFailed",
        request,
        error: asError(failure, "Vantarel could not read the current folder relationships."),
      });
    }
  }, [store, localNotice]);

  const selectAllLoose = useCallback(() => {
    const s = store.getState();
    const containersNow = containersOf(s.floorPlan);
    const loose = s.boxes.filter((box) => isLooseBox(box, s.boxes, containersNow)).map((box) => box.id);
    dispatch({ type: "setCleanup", boxIds: loose });
    const { template, count } = cleanupSelectionNotice(loose.length);
    localNotice(count > 16 ? "app.looseObjectsSelectedAtMostSixteen" : template, { count });
  }, [store, localNotice]);

  const runKey = useCallback(
    (action: KeyAction) => {
      const s = store.getState();
      switch (action.type) {
        case "togglePanel":
          exitLookMode();
          return dispatch({ type: "togglePanel", panel: action.panel });
        case "closeWorldSelector":
          return dispatch({ type: "closePanel" });
        case "undo":
          return void s.undoLastAction().then((done) => {
            if (!done) return;
            dispatch({ type: "undone" });
            managedDispatch({ type: "clearSelection" });
            managedDispatch({ type: "close" });
            // What the undo put back or took away shows in the opened box at once.
            const opened = workspaceRef.current.opened;
            if (opened.item && store.getState().boxes.some((box) => box.id === opened.item?.objectId))
              opened.reloadPage(true);
          });
        case "selectAllLoose":
          return selectAllLoose();
        case "toggleRelations":
          return void toggleRelations();
        case "removeCabinet": {
          const container = containersOf(s.floorPlan).find((c) => c.id === viewRef.current.selectedCabinetId);
          return container ? void removeContainer(container) : undefined;
        }
        case "turnCabinet": {
          const c = containersOf(s.floorPlan).find((item) => item.id === viewRef.current.selectedCabinetId);
          return c
            ? void s.moveCabinet(c.id, c.gridX, c.gridZ, (c.rotationQuarterTurns + 1) % 4, c.revision)
            : undefined;
        }
        case "closeInspector":
          return dispatch({ type: "closeOverlay" });
        case "teleportToEntry": {
          if (!s.room || !s.floorPlan) return;
          const wished = { x: s.room.entryX, z: s.room.entryZ, yaw: s.room.entryYaw };
          const pose = arrivalPose(
            wished,
            s.room.gridWidth,
            s.room.gridDepth,
            walkableIn(s.room, s.floorPlan, s.boxes),
          );
          return teleportsRef.current.teleport(pose);
        }
        case "box":
          return boxKey(action.action);
        case "closeManagedEntry":
          return managedDispatch({ type: "back" });
        case "minimisePoster": {
          // Minimised, the poster stays in Open items and comes back from there.
          const controller = workspaceRef.current.controller;
          const focused = controller.focusedItem;
          if (focused) controller.minimizeItem(focused.id);
          return dispatch({ type: "resumeLook" });
        }
        case "closeReader": {
          const reader = shownReaderItem(workspaceRef.current.controller.state);
          if (reader) void workspaceRef.current.closeItem(reader);
          return;
        }
        case "closeOpenedBox":
          return void workspaceRef.current.opened.closeOpenedBox();
        case "minimiseVideo": {
          const controller = workspaceRef.current.controller;
          const video = activeVideoItem(controller.getState());
          if (video) controller.minimizeItem(video.id);
          return dispatch({ type: "resumeLook" });
        }
        default:
          return;
      }
    },
    [store, selectAllLoose, toggleRelations, removeContainer, boxKey],
  );

  // The view's keys act before the room's (capture phase) and stop the event when they act.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // While an internet world is shown its viewer has the keys; a dialog drawn by the page has them all.
      if (event.defaultPrevented || internetShownRef.current || isPageDialogShown()) return;
      // The open-items list and F6 act before the room's keys.
      if (workspaceRef.current.controller.handleKey(event)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        return;
      }
      const s = store.getState();
      const v = viewRef.current;
      // The opened box's keys, while nothing else is open over the room.
      const roomOnly =
        v.overlay === null &&
        v.dialog === null &&
        v.panel === null &&
        passwordRef.current === null &&
        !workspaceRef.current.readerShown &&
        !itemKeyFlagsRef.current.videoPlayer;
      if (roomOnly && !isEditableTarget(event.target) && workspaceRef.current.opened.handleKey(event)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        return;
      }
      const open = openPanelKey(v);
      const otherDialog =
        (v.dialog !== null && v.dialog.kind !== "help" && v.dialog.kind !== "settings") || passwordRef.current !== null;
      const flags: ViewFlags = {
        ...IDLE_ROOM,
        startupDone: !s.loading,
        loading: s.loading,
        worldShown: s.room !== null,
        floorPlanShown: s.floorPlan !== null,
        busy: s.busyId !== null,
        preferencesLoaded: s.preferences !== null,
        worldsKnown: s.availableWorlds.length > 0 || s.rooms.length > 0,
        canUndo: s.undoStatus.canUndo,
        openPanel: open,
        // A managed-entry card is a context card too: the object keys wait while it is open.
        contextOverlay: v.overlay !== null || managedRef.current.target !== null,
        managedEntryTarget: managedRef.current.target !== null,
        programPortal: (programPortalRef.current?.portal ?? null) !== null,
        otherDialog: otherDialog || workspaceRef.current.controller.state.switcherOpen,
        documentReader: workspaceRef.current.readerShown,
        ...itemKeyFlagsRef.current,
        openedBox: workspaceRef.current.opened.unpacked !== null,
        openedBoxLoaded: workspaceRef.current.opened.unpacked?.loading === false,
        folderFocusOnBox: workspaceRef.current.opened.focus.kind === "box",
        workspaceActionRunning: s.workspaceBusy,
        carrying: v.carryBoxId !== null || v.carryCabinetId !== null,
        pendingDrop: v.dropRequest !== null,
        selectedBox: s.selectedId !== null && s.boxes.some((box) => box.id === s.selectedId),
        selectedCabinet: v.selectedCabinetId !== null,
        inspectorOpen: v.overlay?.kind === "inspector",
        looking: isLookModeActive(),
        // A reader on a screen in the room leaves Escape to the view; one over the room takes it itself.
        readerHasFocus:
          document.activeElement?.closest(".vt-reader") != null &&
          document.activeElement.closest(".vt-surface-page") === null,
      };
      const key = keyInputOf(event);
      const action = keyAction(flags, key);
      // The card and the clean-up bar have keys only while the interaction overlay shows.
      const overlayShown = interactionOverlayShown({
        quickSearch: flags.openPanel === "quickSearch",
        floorPlanEditor: flags.openPanel === "floorPlan",
        managedEntry: flags.managedEntryTarget,
        posterOverlay: flags.posterOverlay,
      });
      if (!action) {
        // A room key the opened box holds back says so instead of doing nothing.
        const refusal = v.overlay === null && v.cleanupIds.length === 0 ? keyRefusal(flags, key) : null;
        if (refusal) {
          event.preventDefault();
          event.stopImmediatePropagation();
          localNotice(refusal.text, refusal.values);
          return;
        }
        if (!overlayShown) return;
        // An open card closes with Escape; the clean-up bar's keys work while no card is open.
        if (event.code === "Escape" && !event.repeat && v.overlay) {
          event.preventDefault();
          dispatch({ type: "closeOverlay" });
        } else if (v.overlay) {
          const world = {
            boxes: s.boxes,
            containers: containersOf(s.floorPlan),
            cleanupIds: v.cleanupIds,
            openedBoxId: shownFolderRef.current?.boxId ?? null,
          };
          const item = overlayKeyItem(v.overlay, world, s.busyId !== null, key);
          if (item) {
            event.preventDefault();
            event.stopImmediatePropagation();
            item.run(overlayActions);
          }
        } else if (v.cleanupIds.length > 0 && !key.repeat && !key.inTextField) {
          if (event.code === "KeyB" || event.code === "KeyK") {
            event.preventDefault();
            event.stopImmediatePropagation();
            void organize(event.code === "KeyB" ? "box" : "cabinet");
          } else if (event.code === "Escape") dispatch({ type: "clearCleanup" });
        }
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      runKey(action);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [store, runKey, organize, overlayActions, localNotice]);

  // The drop channel lives as long as the view (a plain page without a host has none).
  useEffect(() => {
    if (!bridge()) return;
    let live = true;
    let unsubscribe: (() => Promise<void>) | null = null;
    client
      .subscribeExternalDrops((message) => {
        if (message.kind === "rejected") {
          dispatch({
            type: "dropFailed",
            error: asError(message.error, "Vantarel could not read the folder contents."),
          });
          playCue("error");
        } else {
          dispatch({
            type: "dropRequested",
            dropId: message.dropId,
            clientX: message.clientX,
            clientY: message.clientY,
          });
        }
      })
      .then(
        (stop) => {
          if (live) unsubscribe = stop;
          else void stop();
        },
        (failure) => {
          if (!live) return;
          dispatch({ type: "dropFailed", error: asError(failure, "Vantarel could not read the folder contents.") });
          playCue("error");
        },
      );
    return () => {
      live = false;
      void unsubscribe?.();
    };
  }, [playCue]);

  // A drop the core keeps is always cancelled when it cannot be placed.
  const cancelDrop = useCallback(
    (dropId: string, message: string | null) => {
      void client.cancelExternalDrop({ dropId }).catch(() => undefined);
      if (message) {
        dispatch({ type: "dropFailed", error: { code: "validation", message: say(message) } as CommandError });
        playCue("error");
      } else dispatch({ type: "dropSettled" });
    },
    [playCue],
  );

  // Anything open over the room (a reader, terminal or player counts) holds drops off.
  const dropsBlocked =
    internetShown ||
    state.loading ||
    !state.room ||
    !state.floorPlan ||
    state.busyId !== null ||
    view.overlay !== null ||
    view.dialog !== null ||
    view.panel !== null ||
    passwordWorldId !== null ||
    managed.target !== null ||
    openItems.opened.unpacked !== null ||
    openItems.readerShown ||
    programPortal.portal !== null;
  useEffect(() => {
    if (view.dropRequest && dropsBlocked)
      cancelDrop(view.dropRequest.dropId, "Close the open panel, then drag one folder or file into the 3D world.");
  }, [view.dropRequest, dropsBlocked, cancelDrop]);

  const placeDrop = useCallback(
    async (dropId: string, placement: { gridX: number; gridY: number; gridZ: number } | null, boxId: string | null) => {
      if (viewRef.current.dropRequest?.dropId !== dropId) return;
      if (!placement && !boxId) return cancelDrop(dropId, "Drag the folder or file inside the visible 3D world.");
      dispatch({ type: "dropSettled" });
      const s = store.getState();
      const done = boxId
        ? await s.relinkExternalDrop(dropId, boxId)
        : await s.addExternalDrop(dropId, placement!.gridX, placement!.gridY, placement!.gridZ);
      if (!done) void client.cancelExternalDrop({ dropId }).catch(() => undefined);
    },
    [store, cancelDrop],
  );

  // Whatever takes over the room releases the pointer look first.
  const takesOver =
    view.overlay !== null ||
    view.dialog !== null ||
    view.panel !== null ||
    managed.target !== null ||
    openItems.state.switcherOpen ||
    teleports.pendingUnlock !== null ||
    openItems.overlayShown;
  useEffect(() => {
    if (takesOver) exitLookMode();
  }, [takesOver]);

  // An entry of the opened box's shown page, chosen in the room or by quick search.
  const openShownEntry = useCallback((entryId: string, kind: "directory" | "file") => {
    const opened = workspaceRef.current.opened;
    const found = opened.unpacked?.entries.find((e) => e.id === entryId && e.kind === kind);
    if (found) opened.openEntry(found);
  }, []);

  // The folder view as the room draws it, with the entries chosen for the managed-entry card.
  const shownUnpacked = useMemo(() => {
    const unpacked = openItems.opened.unpacked;
    if (!unpacked || managed.selection.length === 0) return unpacked;
    return { ...unpacked, selectedEntryIds: managed.selection.map((entry) => entry.id) };
  }, [openItems.opened.unpacked, managed.selection]);

  const shownPosters = (state.floorPlan?.wallPosters ?? []) as unknown as ViewedPoster[];
  // What the readers on screens and over the room both take.
  const readerInputs = {
    controller: workspace,
    documents: openItems.documents,
    drafts: openItems.drafts,
    media: openItems.media,
    posters: shownPosters,
    loadDocument: openItems.loadDocument,
    loadMedia: openItems.loadMedia,
    onRecoveryHandled: openItems.dropDraft,
    onClose: (item: WorkspaceItemDto) => void openItems.closeItem(item),
    onOpenPdfDefaultProgram: (item: WorkspaceItemDto) =>
      void client.openWorkspaceItemWithDefaultProgram({ itemId: item.id }).catch((failure) => {
        void store.getState().refreshSourceStatuses();
        playCue("error");
        localNotice(
          isCommandError(failure) && failure.message ? failure.message : "Vantarel could not open this item.",
        );
      }),
    onLaunchPoster: (posterId: string) =>
      void client.launchWallPoster({ id: posterId }).catch((failure) => {
        playCue("error");
        localNotice(
          isCommandError(failure) && failure.message ? failure.message : "Vantarel could not open this item.",
        );
      }),
  };
  // A program poster shows its window's last picture while its program item is open.
  const portalPreviews = programPortal.previews;
  const openItemList = openItems.state.items;
  const appPortalPreviews = useMemo(() => {
    const shown = new Map<string, string>();
    for (const item of openItemList.values())
      if (item.itemKind === "native_app") {
        const picture = portalPreviews.get(item.objectId);
        if (picture) shown.set(item.objectId, picture);
      }
    return shown;
  }, [portalPreviews, openItemList]);

  /** A poster launched from the wall or from quick search: a program docks, an internet world with an
   *  address is entered, everything else opens as an item or through the core. */
  const launchPosterNow = useCallback(
    (posterId: string) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId);
      const internetAddress = (poster as { internetTargetUrl?: string | null } | undefined)?.internetTargetUrl;
      if (poster?.kind === "program") void programPortalRef.current?.launch(posterId);
      else if (poster?.kind === "internet_world" && internetAddress)
        void internetRef.current?.enterInternetWorld(internetAddress, "poster");
      else void workspaceRef.current.launchPoster(posterId);
    },
    [store],
  );

  const interaction: RoomInteraction = {
    appPortalPreviews,
    surfaces: surfaceItems.map((item) => ({
      id: item.id,
      title: item.title,
      transform: item.transform,
      wheelTargetId: surfaceWheelTarget(item, surfaceContent(item, shownPosters)),
    })),
    videoSurfaces: new Map(
      surfaceItems.filter((item) => item.itemKind === "local_video").map((item) => [item.objectId, item.transform]),
    ),
    posterSurfaces: new Map(
      surfaceItems
        .filter((item) => surfaceContent(item, shownPosters) === "poster")
        .map((item) => [item.objectId, item.transform]),
    ),
    onFocusWorkspaceItem: (itemId) => workspace.focusItem(itemId),
    onMoveWorkspaceItem: (itemId, gridX, gridZ, turns) =>
      void workspace.updateWorkspaceTransform(itemId, gridX, gridZ, turns),
    onWorkspaceTransformDragging: (itemId) => workspace.setTransformDragging(itemId),
    selectedId: state.selectedId,
    selectedCabinetId: view.selectedCabinetId,
    carryBoxId: view.carryBoxId,
    carryCabinetId: view.carryCabinetId,
    cleanupSelectedIds: view.cleanupIds,
    resumeLookRequest: view.lookResume,
    onSelect: (id) => {
      store.getState().selectBox(id);
      if (id) dispatch({ type: "boxSelected" });
    },
    onSelectCabinet: (id) => dispatch({ type: "cabinetSelected", cabinetId: id }),
    onToggleCleanupSelection: (id) => {
      const s = store.getState();
      const box = s.boxes.find((b) => b.id === id);
      if (box)
        dispatch({ type: "toggleCleanup", boxId: id, loose: isLooseBox(box, s.boxes, containersOf(s.floorPlan)) });
    },
    onContext: (target) => {
      if (target.target === "box") {
        store.getState().selectBox(target.boxId);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "box", boxId: target.boxId } });
      } else if (target.target === "managedEntry") {
        const entry = shownFolder?.entries.find((e) => e.id === target.entryId && e.kind === target.entryKind);
        if (shownFolder && entry) managedDispatch({ type: "open", boxId: shownFolder.boxId, entry });
      } else if (target.target === "cabinet") {
        store.getState().selectBox(null);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "cabinet", cabinetId: target.cabinetId } });
      } else {
        store.getState().selectBox(null);
        dispatch({ type: "openOverlay", overlay: { kind: "menu", target: "floor", placement: target.placement } });
      }
    },
    onMove: (id, x, y, z, turns, revision) => void store.getState().moveBox(id, x, y, z, turns, revision),
    onMoveCabinet: (id, x, z, turns, revision) => void store.getState().moveCabinet(id, x, z, turns, revision),
    onMoveLight: (id, x, z, revision) => void store.getState().moveLight(id, x, z, revision),
    onMoveIntoManagedBox: (id, targetId) => void moveIntoManagedBox(id, targetId),
    onToggleManagedEntrySelection: (entryId) => {
      const entry = shownFolder?.entries.find((e) => e.id === entryId);
      if (entry) managedDispatch({ type: "toggle", entry });
    },
    onMoveManagedEntry: (entryId, kind, targetFolderId) => {
      const entry = shownFolder?.entries.find((e) => e.id === entryId && e.kind === kind);
      if (entry) void managedActions.move(entry, targetFolderId);
    },
    onMountBoxOnWall: (id, segmentId, side, turns, revision) =>
      void store.getState().mountBoxOnWall(id, segmentId, side, turns, revision),
    onMoveWallPoster: (posterId, segmentId, side, span) => {
      const poster = state.floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId);
      if (poster)
        void store.getState().updateSourceWallPosterAppearance(posterMoveInput(poster, segmentId, side, span));
    },
    onRestoreSourcePoster: (posterId, gridX, gridY, gridZ, revision) =>
      void store.getState().restoreSourceWallPoster(posterId, gridX, gridY, gridZ, revision),
    onCarryComplete: () => dispatch({ type: "carryComplete" }),
    externalDropRequest: dropsBlocked ? null : view.dropRequest,
    sourceRelations: view.relationsShown ? view.relations : [],
    onExternalDropPlacement: (dropId, placement, boxId) => void placeDrop(dropId, placement, boxId),
    unpacked: shownUnpacked,
    onLaunchPoster: (posterId) => launchPosterNow(posterId),
    onOpen: (boxId) => {
      const box = boxOf(boxId);
      if (box) void workspaceRef.current.openBox(box);
    },
    onOpenFolderEntry: (entryId) => openShownEntry(entryId, "directory"),
    onOpenFileEntry: (entryId) => openShownEntry(entryId, "file"),
    onDoorDoubleClick: (segmentId) => teleports.walkThroughDoor(segmentId),
    unlockedDoorIds: teleports.unlockedDoorIds,
    onDoorBlocked: (segmentId) => {
      const v = viewRef.current;
      const opened = workspaceRef.current.opened.unpacked !== null;
      if (v.dialog === null && v.panel === null && !opened && !workspaceRef.current.readerShown)
        teleports.doorBlocked(segmentId);
    },
    onSegmentClick: (segmentId, side) => {
      const s = store.getState();
      if (!s.room || !s.floorPlan) return;
      const segment = shownRoomSegments(s.room, s.floorPlan).find((candidate) => candidate.id === segmentId);
      if (segment?.kind === "door") {
        if (s.preferences) dispatch({ type: "openDialog", dialog: { kind: "doorSettings", segmentId } });
      } else if (segment?.kind === "wall" || segment?.kind === "window") {
        dispatch({ type: "openDialog", dialog: { kind: "wallSettings", segmentId, side } });
      }
    },
    onPosterContext: (posterId) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId) as
        { segmentId: string; side?: string } | undefined;
      if (poster?.side)
        dispatch({
          type: "openDialog",
          dialog: { kind: "wallSettings", segmentId: poster.segmentId, side: poster.side },
        });
    },
    onCeilingClick: () => dispatch({ type: "openDialog", dialog: { kind: "ceiling" } }),
    onAddStorageContainer: (at, kind) => void store.getState().addStorageContainer(at.gridX, at.gridZ, kind),
    // The core picks the next numbered name; F2 renames it afterwards.
    onAddManagedItem: (at, kind) => {
      const s = store.getState();
      void (kind === "directory"
        ? s.addManagedFolder(null, at.gridX, at.gridY, at.gridZ)
        : s.addManagedFile(null, at.gridX, at.gridY, at.gridZ));
    },
    onGroundDoubleClick: (pose) => teleports.teleport(pose),
    onInternetPortalEnter: (address) => void internet.enterInternetWorld(address, "portal"),
    remoteDevices: presence.remoteDevices,
  };

  const openWorld = useCallback(
    (worldId: string) => {
      const current = store.getState();
      const known =
        current.rooms.find((room) => room.id === worldId) ?? current.availableWorlds.find((w) => w.id === worldId);
      if (known?.passwordProtected) setPasswordWorldId(worldId);
      else void entry.open(worldId);
    },
    [entry, store],
  );

  const unlockWorld = useCallback(
    async (worldId: string, password: string) => {
      if (await entry.open(worldId, password)) {
        playCue("teleport");
        return null;
      }
      const failure = store.getState().error;
      // A wrong password is told inside the dialog, not as well in the notice area.
      if (failure?.code === "permission_denied") store.getState().clearError();
      return failure?.code ?? "io";
    },
    [entry, store, playCue],
  );

  const portableSessions = usePortableSessions(view.panel === "worldSelector", shownWorldId);
  const resumeSession = useCallback(
    async (sessionRef: string, worldId: string) => {
      if (!(await workspaceRef.current.controller.resumePortableSession(sessionRef, worldId))) {
        playCue("error");
        return false;
      }
      localNotice("The other device session was restored safely. Unavailable sources remain visible for relinking.");
      dispatch({ type: "closePanel" });
      return true;
    },
    [localNotice, playCue],
  );

  // Quick search offers what the shown world holds; built only while the dialog is open.
  const searchOpen = view.panel === "quickSearch";
  const unpackedBox = openItems.opened.unpacked;
  const quickSearchItems = useMemo(() => {
    if (!searchOpen || !state.room) return [];
    return searchItems(
      {
        worldId: state.room.id,
        worldName: state.room.name,
        boxes: state.boxes,
        posters: (state.floorPlan?.wallPosters ?? []) as never,
        worlds: state.rooms,
        openedPage: unpackedBox
          ? {
              boxName: state.boxes.find((box) => box.id === unpackedBox.boxId)?.name ?? null,
              folderName: unpackedBox.folderName,
              entries: unpackedBox.entries,
            }
          : null,
      },
      say,
    );
  }, [searchOpen, state.room, state.boxes, state.floorPlan, state.rooms, unpackedBox]);

  /** Everything over the room closes before quick search moves the player or leaves the world. */
  const closeEverything = useCallback(() => {
    dispatch({ type: "closePanel" });
    dispatch({ type: "closeOverlay" });
    dispatch({ type: "closeDialog" });
    dispatch({ type: "clearCleanup" });
    dispatch({ type: "carryComplete" });
    managedDispatch({ type: "close" });
  }, []);

  const activateSearchResult = useCallback(
    (result: SearchItem) => {
      const s = store.getState();
      const split = result.id.indexOf(":");
      const kind = result.id.slice(0, split);
      const id = result.id.slice(split + 1);
      if (!s.room || !s.floorPlan) return;
      const { gridWidth, gridDepth } = s.room;
      const player = teleportsRef.current.pose.current ?? {
        x: s.room.playerX,
        z: s.room.playerZ,
        yaw: s.room.playerYaw,
      };
      const fits = walkableIn(s.room, s.floorPlan, s.boxes);
      switch (kind) {
        case "room":
          closeEverything();
          return openWorld(id);
        case "folder-entry":
        case "file-entry": {
          dispatch({ type: "closePanel" });
          return openShownEntry(id, kind === "folder-entry" ? "directory" : "file");
        }
        case "box": {
          const box = s.boxes.find((candidate) => candidate.id === id);
          if (!box) return;
          const pose = boxApproachSpot(box, player, fits, gridWidth, gridDepth);
          closeEverything();
          return teleportsRef.current.teleport(pose, () => void workspaceRef.current.openBox(box, true));
        }
        case "poster": {
          const poster = (s.floorPlan.wallPosters ?? []).find((candidate) => candidate.id === id);
          if (!poster) return;
          const place = posterPlace(
            poster as unknown as PosterOnWall & { kind?: string },
            shownRoomSegments(s.room, s.floorPlan),
            gridWidth,
            gridDepth,
          );
          const pose = posterApproachSpot(place, fits, gridWidth, gridDepth);
          if (!pose) {
            dispatch({ type: "closePanel" });
            return launchPosterNow(id);
          }
          closeEverything();
          return teleportsRef.current.teleport(pose, () => launchPosterNow(id));
        }
      }
    },
    [store, closeEverything, openWorld, launchPosterNow, openShownEntry],
  );

  const passwordWorld = passwordWorldId
    ? (state.rooms.find((room) => room.id === passwordWorldId) ??
      state.availableWorlds.find((world) => world.id === passwordWorldId) ?? { id: passwordWorldId, name: "" })
    : null;

  // While an internet world is entered or shown, it replaces the whole interface.
  if (internet.transitioning) {
    return (
      <TextsContext.Provider value={boundTexts}>
        <main className="vt-screen vt-dark" aria-busy="true" data-internet-origin={internet.origin ?? undefined}>
          <Logo tone="dark" />
          <div className="vt-spinner" aria-hidden="true" />
          <h1>{boundTexts.message("Preparing the internet portal…")}</h1>
          <p>
            {boundTexts.message(
              "Vantarel is finishing the local room transition before any public world is contacted.",
            )}
          </p>
        </main>
      </TextsContext.Provider>
    );
  }
  if (internet.address !== null) {
    const prefs = state.preferences;
    const s = store.getState();
    return (
      <TextsContext.Provider value={boundTexts}>
        {prefs ? (
          <Suspense
            fallback={
              <main className="vt-screen vt-dark" aria-busy="true">
                <Logo tone="dark" />
                <p>{boundTexts.message("Loading the internet world viewer…")}</p>
              </main>
            }
          >
            <InternetWorldViewer
              address={internet.address}
              onExit={internet.exitInternetWorld}
              preferences={prefs}
              playCue={playCue}
              setters={{
                setLanguage: s.setLanguage,
                setAppearanceTheme: s.setAppearanceTheme,
                setWalkSpeed: s.setWalkSpeed,
                setKeyboardLookSpeed: s.setKeyboardLookSpeed,
                setFieldOfView: s.setFieldOfView,
                setSoundEnabled: s.setSoundEnabled,
                setLightingPreferences: s.setLightingPreferences,
              }}
            />
          </Suspense>
        ) : (
          <main className="vt-screen vt-dark">
            <Logo tone="dark" />
            <p>{boundTexts.message("Preparing global Vantarel settings…")}</p>
          </main>
        )}
      </TextsContext.Provider>
    );
  }

  let screen;
  if (state.loading) {
    screen = <LoadingScreen />;
  } else if (!state.room) {
    screen = (
      <StartupWorldPicker
        worlds={state.availableWorlds}
        lastOpenedWorldId={state.lastOpenedWorldId}
        busy={state.busyId === "world"}
        error={state.error}
        onClearError={state.clearError}
        onOpen={openWorld}
        onImport={() => void entry.enterBy(() => store.getState().importWorldPackage())}
      />
    );
  } else if (!state.floorPlan) {
    screen = (
      <main className="vt-screen vt-dark">
        <p>{boundTexts.message("The local room could not be loaded.")}</p>
      </main>
    );
  } else {
    screen = (
      <Suspense fallback={<LoadingScreen />}>
        <RoomStage
          room={state.room}
          boxes={state.boxes}
          floorPlan={state.floorPlan}
          preferences={state.preferences}
          teleportRequest={teleport}
          {...roomCover({
            card: view.overlay !== null,
            dialogOrPanel:
              view.dialog !== null ||
              view.panel !== null ||
              passwordWorldId !== null ||
              teleports.pendingUnlock !== null ||
              openItems.state.switcherOpen ||
              pageDialogShown,
            managedEntry: managed.target !== null,
            reader: openItems.overlayShown,
            programPortal: programPortal.portal,
          })}
          interaction={interaction}
          busyId={state.busyId}
          onPlayerPoseChange={(pose) => {
            teleports.pose.current = pose;
            entry.recordPose(pose);
            notePose(pose);
            presenceController.recordMovement(pose);
          }}
        />
      </Suspense>
    );
  }

  return (
    <TextsContext.Provider value={boundTexts}>
      <div className="vt-app" data-language={language}>
        {screen}
        {/* The screens' layer comes first, so that every heads-up element drawn after it stays above the pages. */}
        {state.room && state.floorPlan && !state.loading && (
          <SurfaceReaders
            {...readerInputs}
            items={surfaceItems}
            focusedItemId={openItems.state.focusedItemId}
            terminalInputItemId={openItems.state.terminalInputItemId}
            onOpenWallDocument2D={(item, ratio) => {
              void client
                .saveWallPosterDocumentScroll({ posterId: item.objectId, scrollRatio: ratio })
                .catch(() => undefined);
              const now = item.viewerState;
              if (now.kind === "text" || now.kind === "pdf")
                workspace.updateViewerState(item.id, { ...now, scrollRatio: ratio });
              workspace.presentItem(item.id, "overlay");
            }}
            onResumeLook={() => dispatch({ type: "resumeLook" })}
          />
        )}
        {!state.loading && state.preferences && (
          <LanguageSwitch
            language={language}
            languages={languages}
            languageName={languageName}
            busy={state.busyId !== null}
            onChange={(next) => void store.getState().setLanguage(next)}
          />
        )}
        {state.room && state.floorPlan && !state.loading && (
          <>
            <Suspense fallback={null}>
              {interactionOverlayShown({
                quickSearch: view.panel === "quickSearch",
                floorPlanEditor: view.panel === "floorPlan",
                managedEntry: managed.target !== null,
                posterOverlay,
              }) && (
                <InteractionOverlay
                  overlay={view.overlay}
                  boxes={state.boxes}
                  containers={containers}
                  cleanupIds={view.cleanupIds}
                  openedBoxId={shownFolder?.boxId ?? null}
                  busy={state.busyId !== null}
                  actions={overlayActions}
                />
              )}
            </Suspense>
            {managed.target && shownFolder && view.panel !== "quickSearch" && view.panel !== "floorPlan" && (
              <Suspense fallback={null}>
                <ManagedEntryOverlay
                  target={managed.target}
                  selection={managed.selection}
                  folders={shownFolder.folders}
                  busy={state.busyId !== null}
                  actions={managedActions}
                  onView={(next) => managedDispatch({ type: "showView", view: next })}
                />
              </Suspense>
            )}
            {openItems.opened.unpacked && (
              <p className="vt-visually-hidden" aria-live="polite" data-folder-focus={openItems.opened.focus.kind}>
                {openItems.opened.focusName === null ? null : shownName(openItems.opened.focusName)}
              </p>
            )}
            <OpenItemsButton count={openItems.state.items.size} onOpen={() => workspace.openSwitcher(1)} />
            <WorkspaceReaders {...readerInputs} state={openItems.state} />
            {programPortal.portal && (
              <ProgramWindowBar
                bar={programPortal.portal}
                barRef={programPortal.bar}
                onBackToWorld={() => void programPortal.backToWorld()}
                onDetach={() => void programPortal.detach()}
                onCloseProgram={() => void programPortal.closeProgram()}
              />
            )}
            {teleports.pendingUnlock && (
              <Suspense fallback={null}>
                <RoomDialogSlot
                  store={store}
                  dialog={{ kind: "doorUnlock", segmentId: teleports.pendingUnlock.doorId }}
                  onClose={teleports.closeUnlock}
                  onOpenSettings={() => dispatch({ type: "togglePanel", panel: "settings" })}
                  onUnlocked={teleports.unlockDoor}
                />
              </Suspense>
            )}
            {view.dialog && isRoomDialog(view.dialog) && (
              <Suspense fallback={null}>
                <RoomDialogSlot
                  store={store}
                  dialog={view.dialog}
                  onClose={() => dispatch({ type: "closeDialog" })}
                  onOpenSettings={() => dispatch({ type: "togglePanel", panel: "settings" })}
                  onUnlocked={teleports.unlockDoor}
                />
              </Suspense>
            )}
            {openItems.state.switcherOpen && (
              <Suspense fallback={null}>
                <OpenItemsSwitcher state={openItems.state} controller={workspace} onClose={readerInputs.onClose} />
              </Suspense>
            )}
            {view.dialog?.kind === "help" && (
              <Suspense fallback={<LoadingScreen />}>
                <HelpPage compact={view.dialog.compact} onClose={() => dispatch({ type: "closeDialog" })} />
              </Suspense>
            )}
            {view.panel === "floorPlan" && (
              <Suspense fallback={<LoadingScreen />}>
                <FloorPlanEditor
                  store={store}
                  zoom={planZoom}
                  onZoomChange={setPlanZoom}
                  playCue={playCue}
                  onClose={() => dispatch({ type: "closePanel" })}
                  onOpenWorldSelector={() => dispatch({ type: "togglePanel", panel: "worldSelector" })}
                  onSelectWorld={openWorld}
                  onOpenBox={(box) => {
                    dispatch({ type: "closePanel" });
                    store.getState().selectBox(box.id);
                  }}
                  // Through the lock check: a locked door on the way asks for its answer over the editor.
                  onTeleport={(pose) => teleports.teleport(pose)}
                  onUndo={() => runKey({ type: "undo" })}
                />
              </Suspense>
            )}
            {view.panel === "worldSelector" && (
              <Suspense fallback={<LoadingScreen />}>
                <WorldSelector
                  store={store}
                  onClose={() => dispatch({ type: "closePanel" })}
                  onOpenWorld={(worldId) => {
                    const known = store.getState().rooms.find((room) => room.id === worldId);
                    if (known?.passwordProtected) {
                      dispatch({ type: "closePanel" });
                      return openWorld(worldId);
                    }
                    void entry.open(worldId).then((done) => done && dispatch({ type: "closePanel" }));
                  }}
                  enterBy={(action) => entry.enterBy(action)}
                  sessions={portableSessions}
                  onResumeSession={resumeSession}
                />
              </Suspense>
            )}
            {view.panel === null && view.dialog?.kind === "settings" && state.preferences && (
              <Suspense fallback={<LoadingScreen />}>
                <SettingsPage
                  store={store}
                  onClose={() => dispatch({ type: "closePanel" })}
                  presence={{
                    settings: presence.settings,
                    save: (deviceName, share) => presenceController.saveDevicePresenceSettings(deviceName, share),
                  }}
                />
              </Suspense>
            )}
            {view.panel === "quickSearch" && (
              <Suspense fallback={null}>
                <QuickSearch
                  items={quickSearchItems}
                  onActivate={activateSearchResult}
                  onOpenPublicAddress={(address) => {
                    closeEverything();
                    void internet.enterInternetWorld(address, "quickSearch");
                  }}
                  onClose={() => dispatch({ type: "closePanel" })}
                />
              </Suspense>
            )}
          </>
        )}
        {state.room && (
          <NoticeArea
            backupWarning={state.backupWarning}
            error={view.dropError ?? view.relationsError ?? state.error}
            notice={view.localNotice || state.notice}
            onClearError={() => {
              if (view.dropError) dispatch({ type: "clearDropError" });
              else if (view.relationsError) dispatch({ type: "clearRelationsError" });
              else state.clearError();
            }}
          />
        )}
        {passwordWorld && (
          <WorldPasswordDialog
            world={passwordWorld}
            busy={state.busyId === "world"}
            onUnlock={(password) => unlockWorld(passwordWorld.id, password)}
            onClose={() => {
              setPasswordWorldId(null);
              // Back in a shown room the keyboard returns to it; without one the picker stays.
              if (store.getState().room) dispatch({ type: "resumeLook" });
            }}
          />
        )}
      </div>
    </TextsContext.Provider>
  );
}

let roomPreload: Promise<unknown> | null = null;

/** Starts loading the room's code once the page is idle; once per page. */
function preloadRoomWhenIdle(): void {
  if (roomPreload) return;
  roomPreload = new Promise((resolve) => {
    const start = () => resolve(loadRoomStage().catch(() => undefined));
    if (typeof requestIdleCallback === "function") requestIdleCallback(start, { timeout: 1000 });
    else setTimeout(start, 200);
  });
}
