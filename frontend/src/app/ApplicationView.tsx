// The root of the interface: decides which screen shows (loading, the world picker, the room, an internet
// world) and lays the heads-up layer, the panels, the notices and the language switch over it. The parts
// live in their own modules; this shell holds the view's state and wires them together.

import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";

import { client } from "../client";
import { say } from "../common/say";
import { TextsContext, type Texts } from "../common/texts";
import { usePageDialogShown } from "../dialogs/pageDialogState";
import { useDevicePresence } from "../presence/useDevicePresence";
import type { ViewedPoster } from "../readers/PosterViewer";
import { exitLookMode } from "../room/lookMode";
import type { CoreEventSource } from "../store/coreEvents";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose, WallPosterDto } from "../store/records";
import type { SoundCue } from "../store/services";
import { initialViewState, viewReducer } from "../store/viewState";
import type { SurfacePoster } from "../workspace/surfaceItems";
import { SurfaceReaders } from "../workspace/SurfaceReaders";
import { useOpenItems } from "../workspace/useOpenItems";
import { overlayReaderItem } from "../workspace/WorkspaceReaders";
import { useBoxCommands } from "./commands/useBoxCommands";
import { useOverlayActions } from "./commands/useOverlayActions";
import { useExternalDrops } from "./drops/useExternalDrops";
import { AppNotices } from "./hud/AppNotices";
import { LanguageChoice } from "./hud/LanguageChoice";
import { RoomHud } from "./hud/RoomHud";
import { useLocalNoticeTimer, useStoreNoticeTimers } from "./hud/useNoticeTimers";
import { useKeyCommands } from "./keys/useKeyCommands";
import { useViewKeys } from "./keys/useViewKeys";
import { useManagedEntryCard } from "./managed/useManagedEntryCard";
import { useShownManagedFolder } from "./managed/useShownManagedFolder";
import { useInternetEntry } from "./opening/useInternetEntry";
import { useWorldOpening } from "./opening/useWorldOpening";
import { WorldPasswordPrompt } from "./opening/WorldPasswordPrompt";
import { openItemKeyFlags, roomCover } from "./roomCover";
import { InternetScreen } from "./screens/InternetScreen";
import { MainScreen } from "./screens/MainScreen";
import { QuickSearchPanel } from "./screens/QuickSearchPanel";
import { RoomPanels } from "./screens/RoomPanels";
import { WorldSelectorPanel } from "./screens/WorldSelectorPanel";
import { clientCoreEvents, useCoreSync } from "./shell/useCoreSync";
import { useDocumentTheme } from "./shell/useDocumentTheme";
import { usePageGuards } from "./shell/usePageGuards";
import { usePreloadRoomWhilePicking } from "./shell/roomStageLoader";
import { useSavedOnClose } from "./shell/useSavedOnClose";
import { readerInputs } from "./stage/readerInputs";
import { useArrival } from "./stage/useArrival";
import { usePlacedScreens } from "./stage/usePlacedScreens";
import { usePlayerPlacement } from "./stage/usePlayerPlacement";
import { useRoomInteraction } from "./stage/useRoomInteraction";
import { useRoomOpeners } from "./stage/useRoomOpeners";
import { useSelectionsFollowWorld } from "./stage/useSelectionsFollowWorld";
import { type ProgramPortal, useProgramPortal } from "./useProgramPortal";
import type { InternetTransition } from "./useInternetTransition";
import { useTeleports } from "./useTeleports";
import type { WorldEntry } from "./worldEntry";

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

const NO_POSTERS: readonly WallPosterDto[] = [];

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
  const shown = useStore(
    store,
    useShallow((s) => ({
      loading: s.loading,
      worldId: s.room?.id ?? null,
      worldShown: s.room !== null,
      roomShown: s.room !== null && s.floorPlan !== null && !s.loading,
      language: s.preferences?.language ?? "en",
      workspaceShortId: s.workspace?.workspaceIdShort || null,
      wallPosters: s.floorPlan?.wallPosters ?? NO_POSTERS,
    })),
  );
  const shownWorldId = shown.worldId;
  usePreloadRoomWhilePicking(!shown.loading && !shown.worldShown);
  const pageDialogShown = usePageDialogShown();
  const boundTexts = useMemo(() => texts(shown.language), [texts, shown.language]);
  const opening = useWorldOpening(store, entry, playCue);
  const placement = usePlayerPlacement(store);
  const [view, dispatch] = useReducer(viewReducer, initialViewState);
  const viewRef = useRef(view);
  viewRef.current = view;
  // The floor plan's zoom lives as long as the view, not only while the editor is open.
  const [planZoom, setPlanZoom] = useState(1);
  const { managed, managedDispatch, managedRef } = useManagedEntryCard();
  useDocumentTheme(store);

  const notify = useCallback((text: string, values?: Record<string, string | number>) => {
    dispatch({ type: "localNotice", text: say(text, values) });
  }, []);

  useEffect(() => {
    void store.getState().initialize();
  }, [store]);

  // The way into public internet worlds; doors, portals, posters and quick search enter through it.
  const internetRef = useRef<InternetTransition | null>(null);
  const presence = useDevicePresence({
    workspaceShortId: shown.workspaceShortId,
    worldId: shownWorldId,
    latestPose: placement.latestPose,
    notify,
    playCue,
  });
  const presenceController = presence.controller;
  const move = (pose: PlayerPose) => {
    placement.requestTeleport(pose);
    entry.recordPose(pose);
    placement.notePose(pose);
    presenceController.publishNow(pose);
  };
  const resumeLook = () => dispatch({ type: "resumeLook" });

  const teleports = useTeleports({
    store,
    playCue,
    notify,
    move,
    openWorld: (worldId) => void entry.open(worldId),
    enterInternet: (address) => void internetRef.current?.enterInternetWorld(address, "door"),
    closeFloorPlan: () => {
      // The look stays released: an unlock question may be next, and a completed teleport resumes it.
      if (viewRef.current.panel === "floorPlan") dispatch({ type: "closePanel", keepLook: true });
    },
    resumeLook,
  });
  const teleportsRef = useRef(teleports);
  teleportsRef.current = teleports;
  const programPortalRef = useRef<{ launch(posterId: string): Promise<void>; portal: ProgramPortal | null } | null>(
    null,
  );
  const openItems = useOpenItems({
    store,
    worldId: shownWorldId,
    notify,
    playCue,
    // A program waiting to be resumed launches its poster again, which resumes its parked session.
    onActivated: (item) => {
      if (item.viewerState.kind === "native_app" && item.viewerState.needsResume)
        void programPortalRef.current?.launch(item.objectId);
    },
    // F2 and P on a managed entry open its card; C, Delete and U act on the selection holding it.
    managedSelection: () => managedRef.current.selection,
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
    resumeLook,
  });
  const workspaceRef = useRef(openItems);
  workspaceRef.current = openItems;
  const surfaceItems = usePlacedScreens({
    store,
    entry,
    openItems,
    reportedPose: teleports.pose,
    ready: shown.roomShown,
    notify,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
  });
  const programPortal = useProgramPortal({
    store,
    controller: openItems.controller,
    playCue,
    notify,
    move,
    currentPose: () => teleportsRef.current.pose.current,
    resumeLook,
    pauseRecording: () => entry.pauseRecording(),
    resumeRecording: () => entry.resumeRecording(),
  });
  programPortalRef.current = programPortal;
  // What the open items hold off from the room's keys; a poster (or a wall document read flat) over the
  // room also makes the interaction overlay step aside.
  const itemKeyFlags = openItemKeyFlags(
    openItems.state,
    overlayReaderItem(openItems.state),
    shown.wallPosters as unknown as readonly SurfacePoster[],
  );
  const itemKeyFlagsRef = useRef(itemKeyFlags);
  itemKeyFlagsRef.current = itemKeyFlags;
  const { shownFolder, shownFolderRef, managedActions } = useShownManagedFolder({
    store,
    opened: openItems.opened,
    managed,
    managedDispatch,
    dispatch,
  });
  const internetEntry = useInternetEntry({
    store,
    entry,
    dispatch,
    managedDispatch,
    workspace: workspaceRef,
    teleports: teleportsRef,
    presence: presenceController,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
    cancelPendingDrop: () => drops.cancelPending(),
  });
  const internet = internetEntry.internet;
  internetRef.current = internet;

  usePageGuards(playCue);
  useSavedOnClose(entry, workspaceRef, closeWindow);
  useCoreSync(store, coreEvents, shownWorldId, internetEntry.shownRef);
  useStoreNoticeTimers(store, playCue);
  useArrival({
    store,
    entry,
    requestTeleport: placement.requestTeleport,
    notePose: placement.notePose,
    presence: presenceController,
  });
  useSelectionsFollowWorld(store, dispatch, shownWorldId);
  useLocalNoticeTimer(view.localNotice, dispatch);

  const commands = useBoxCommands({ store, dispatch, view: viewRef, workspace: workspaceRef, notify, playCue });
  const overlayActions = useOverlayActions({ store, dispatch, workspace: workspaceRef, commands, notify, playCue });
  const runKey = useKeyCommands({
    store,
    dispatch,
    managedDispatch,
    view: viewRef,
    workspace: workspaceRef,
    teleports: teleportsRef,
    commands,
    notify,
  });
  useViewKeys({
    store,
    dispatch,
    internetShown: internetEntry.shownRef,
    shownFolder: shownFolderRef,
    runKey,
    organize: commands.organize,
    overlayActions,
    notify,
    view: viewRef,
    managed: managedRef,
    workspace: workspaceRef,
    passwordWorldId: opening.passwordRef,
    itemKeyFlags: itemKeyFlagsRef,
    programPortal: programPortalRef,
  });

  // Anything open over the room (a reader, terminal or player counts) holds drops off.
  const drops = useExternalDrops({
    store,
    dispatch,
    view: viewRef,
    dropRequest: view.dropRequest,
    viewBlocks:
      internetEntry.shown ||
      view.overlay !== null ||
      view.dialog !== null ||
      view.panel !== null ||
      opening.passwordWorldId !== null ||
      managed.target !== null ||
      openItems.opened.unpacked !== null ||
      openItems.readerShown ||
      programPortal.portal !== null,
    playCue,
  });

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

  const openers = useRoomOpeners({ store, workspace: workspaceRef, programPortal: programPortalRef, internet: internetRef });
  const posters = shown.wallPosters as unknown as ViewedPoster[];
  const readers = readerInputs({ store, openItems, posters, notify, playCue });
  const interaction = useRoomInteraction({
    store,
    view,
    viewRef,
    dispatch,
    managed,
    managedDispatch,
    shownFolder,
    managedActions,
    openItems,
    workspace: workspaceRef,
    surfaceItems,
    posters,
    portalPreviews: programPortal.previews,
    teleports,
    internet,
    remoteDevices: presence.remoteDevices,
    dropsBlocked: drops.blocked,
    placeDrop: drops.placeDrop,
    moveIntoManagedBox: commands.moveIntoManagedBox,
    openShownEntry: openers.openShownEntry,
    launchPoster: openers.launchPoster,
  });

  /** Everything over the room closes before quick search moves the player or leaves the world. */
  const closeEverything = useCallback(() => {
    dispatch({ type: "closePanel" });
    dispatch({ type: "closeOverlay" });
    dispatch({ type: "closeDialog" });
    dispatch({ type: "clearCleanup" });
    dispatch({ type: "carryComplete" });
    managedDispatch({ type: "close" });
  }, [managedDispatch]);
  const closePanel = useCallback(() => dispatch({ type: "closePanel" }), []);

  if (internetEntry.shown) {
    return (
      <TextsContext.Provider value={boundTexts}>
        <InternetScreen store={store} internet={internet} playCue={playCue} />
      </TextsContext.Provider>
    );
  }

  return (
    <TextsContext.Provider value={boundTexts}>
      <div className="vt-app" data-language={shown.language}>
        <MainScreen
          store={store}
          entry={entry}
          openWorld={opening.openWorld}
          teleport={placement.teleport}
          cover={roomCover({
            card: view.overlay !== null,
            dialogOrPanel:
              view.dialog !== null ||
              view.panel !== null ||
              opening.passwordWorldId !== null ||
              teleports.pendingUnlock !== null ||
              openItems.state.switcherOpen ||
              pageDialogShown,
            managedEntry: managed.target !== null,
            reader: openItems.overlayShown,
            programPortal: programPortal.portal,
          })}
          interaction={interaction}
          onPlayerPoseChange={(pose) => {
            teleports.pose.current = pose;
            entry.recordPose(pose);
            placement.notePose(pose);
            presenceController.recordMovement(pose);
          }}
        />
        {/* The screens' layer comes first, so that every heads-up element drawn after it stays above the pages. */}
        {shown.roomShown && (
          <SurfaceReaders
            {...readers}
            items={surfaceItems}
            focusedItemId={openItems.state.focusedItemId}
            terminalInputItemId={openItems.state.terminalInputItemId}
            onOpenWallDocument2D={(item, ratio) => {
              void client
                .saveWallPosterDocumentScroll({ posterId: item.objectId, scrollRatio: ratio })
                .catch(() => undefined);
              const now = item.viewerState;
              if (now.kind === "text" || now.kind === "pdf")
                openItems.controller.updateViewerState(item.id, { ...now, scrollRatio: ratio });
              openItems.controller.presentItem(item.id, "overlay");
            }}
            onResumeLook={resumeLook}
          />
        )}
        <LanguageChoice store={store} languages={languages} languageName={languageName} />
        {shown.roomShown && (
          <>
            <RoomHud
              store={store}
              view={view}
              dispatch={dispatch}
              managed={managed}
              managedDispatch={managedDispatch}
              shownFolder={shownFolder}
              managedActions={managedActions}
              overlayActions={overlayActions}
              posterOverlay={itemKeyFlags.posterOverlay}
              openItems={openItems}
              readers={readers}
              programPortal={programPortal}
              teleports={teleports}
            />
            <RoomPanels
              store={store}
              view={view}
              dispatch={dispatch}
              playCue={playCue}
              planZoom={planZoom}
              onPlanZoomChange={setPlanZoom}
              openWorld={opening.openWorld}
              teleports={teleports}
              runKey={runKey}
              presence={{
                settings: presence.settings,
                save: (deviceName, share) => presenceController.saveDevicePresenceSettings(deviceName, share),
              }}
              worldSelector={
                <WorldSelectorPanel
                  store={store}
                  entry={entry}
                  shownWorldId={shownWorldId}
                  workspace={workspaceRef}
                  openWorld={opening.openWorld}
                  onClose={closePanel}
                  notify={notify}
                  playCue={playCue}
                />
              }
              quickSearch={
                <QuickSearchPanel
                  store={store}
                  workspace={workspaceRef}
                  teleports={teleportsRef}
                  openedBox={openItems.opened.unpacked}
                  onClose={closePanel}
                  closeEverything={closeEverything}
                  openWorld={opening.openWorld}
                  openShownEntry={openers.openShownEntry}
                  launchPoster={openers.launchPoster}
                  enterInternet={(address) => void internet.enterInternetWorld(address, "quickSearch")}
                />
              }
            />
          </>
        )}
        <AppNotices store={store} view={view} dispatch={dispatch} />
        {opening.passwordWorldId ? (
          <WorldPasswordPrompt
            store={store}
            worldId={opening.passwordWorldId}
            onUnlock={opening.unlockWorld}
            onClose={() => {
              opening.closePassword();
              // Back in a shown room the keyboard returns to it; without one the picker stays.
              if (store.getState().room) resumeLook();
            }}
          />
        ) : null}
      </div>
    </TextsContext.Provider>
  );
}
