// The root of the interface: decides which screen shows (loading, the world picker, the room, an internet
// world) and lays the screens' pages, the heads-up layer, the panels, the notices and the language switch
// over it. The parts live in their own modules; this shell makes the view's store and wires them.

import { lazy, Suspense, useCallback, useEffect, useMemo } from "react";
import { useStore } from "zustand";

import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { onDemand } from "../common/onDemand";
import { TextsContext, type Texts } from "../common/texts";
import { usePageDialogShown } from "../dialogs/pageDialogState";
import type { ViewedPoster } from "../readers/PosterViewer";
import { exitLookMode } from "../room/lookMode";
import type { CoreEventSource } from "../store/coreEvents";
import type { InterfaceStore } from "../store/interfaceState";
import type { WallPosterDto } from "../store/records";
import type { SoundCue } from "../store/services";
import { useRoomCommands } from "./commands/useRoomCommands";
import { useExternalDrops } from "./drops/useExternalDrops";
import { AppNotices } from "./hud/AppNotices";
import { LanguageChoice } from "./hud/LanguageChoice";
import { LoadingScreen } from "./LoadingScreen";
import { RoomHud } from "./hud/RoomHud";
import { useLocalNoticeTimer, useStoreNoticeTimers } from "./hud/useNoticeTimers";
import { useViewKeys } from "./keys/useViewKeys";
import { useWorldOpening } from "./opening/useWorldOpening";
import { WorldPasswordPrompt } from "./opening/WorldPasswordPrompt";
import { roomCover, roomLayers } from "./roomCover";
import { MainScreen } from "./screens/MainScreen";
import { usePreloadRoomWhilePicking } from "./shell/roomStageLoader";
import { clientCoreEvents, useCoreSync } from "./shell/useCoreSync";
import { useDocumentTheme } from "./shell/useDocumentTheme";
import { usePageGuards } from "./shell/usePageGuards";
import { useRoomSession } from "./shell/useRoomSession";
import { useSavedOnClose } from "./shell/useSavedOnClose";
import { useViewState } from "./shell/useViewState";
import { notePlayerPose, publishPart } from "./shell/viewStore";
import { readerInputs } from "./stage/readerInputs";
import { ScreenPages } from "./stage/ScreenPages";
import { useArrival } from "./stage/useArrival";
import { usePlayerPlacement } from "./stage/usePlayerPlacement";
import { useRoomInteraction } from "./stage/useRoomInteraction";
import { useRoomOpeners } from "./stage/useRoomOpeners";
import { useSelectionsFollowWorld } from "./stage/useSelectionsFollowWorld";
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
// The panels over the room load when the first one opens, or once the room's first frame is on the
// screen; each panel's own code loads on demand behind the same loading screen.
const loadRoomPanels = () => import("./screens/RoomPanels");
const RoomPanels = lazy(loadRoomPanels);
afterFirstRoomFrame(() => void loadRoomPanels().catch(() => undefined));
// The screen that replaces the interface while an internet world is entered or shown: the room's first
// frame never shows it, so it loads once that frame is on the screen, or when a world is entered first.
const internetScreen = onDemand(() => import("./screens/InternetScreen").then((module) => module.InternetScreen));
const InternetScreen = internetScreen.Component;
afterFirstRoomFrame(internetScreen.preload);

export function ApplicationView({
  store,
  entry,
  texts,
  languages,
  languageName,
  playCue: playSound,
  closeWindow,
  coreEvents = clientCoreEvents,
}: ApplicationViewProps) {
  const loading = useStore(store, (s) => s.loading);
  const shownWorldId = useStore(store, (s) => s.room?.id ?? null);
  const worldShown = useStore(store, (s) => s.room !== null);
  const roomShown = useStore(store, (s) => s.room !== null && s.floorPlan !== null && !s.loading);
  const language = useStore(store, (s) => s.preferences?.language ?? "en");
  const workspaceShortId = useStore(store, (s) => s.workspace?.workspaceIdShort || null);
  const wallPosters = useStore(store, (s) => s.floorPlan?.wallPosters ?? NO_POSTERS);
  const shown = { worldId: shownWorldId, roomShown, workspaceShortId, wallPosters };
  usePreloadRoomWhilePicking(!loading && !worldShown);
  const pageDialogShown = usePageDialogShown();
  const boundTexts = useMemo(() => texts(language), [texts, language]);
  const { views, view, dispatch, managed, notify, failureHeard, ...viewState } = useViewState();
  // The error cue marks the notice shown with it as a failure's.
  const playCue = useCallback(
    (cue: SoundCue) => {
      if (cue === "error") failureHeard();
      playSound(cue);
    },
    [playSound, failureHeard],
  );
  const opening = useWorldOpening(store, entry, playCue);
  publishPart(views, "passwordWorldId", opening.passwordWorldId);
  const placement = usePlayerPlacement(store);
  const resumeLook = () => dispatch({ type: "resumeLook" });
  useDocumentTheme(store);

  useEffect(() => {
    void store.getState().initialize();
  }, [store]);

  const session = useRoomSession({
    store,
    entry,
    shown,
    placement,
    views,
    cancelPendingDrop: () => drops.cancelPending(),
    notify,
    playCue,
  });
  const { presence, teleports, openItems, programPortal, internet } = session;
  const presenceController = presence.controller;

  usePageGuards(playCue);
  useSavedOnClose(entry, views, closeWindow);
  useCoreSync(store, coreEvents, shown.worldId, views);
  useStoreNoticeTimers(store, playCue);
  useArrival({ store, entry, ...placement, presence: presenceController });
  useSelectionsFollowWorld(store, dispatch, shown.worldId);
  useLocalNoticeTimer(view.localNotice, view.localNoticeFailure, dispatch);

  const { commands, overlayActions, runKey } = useRoomCommands({ store, views, notify, playCue });
  useViewKeys({ store, views, runKey, organize: commands.organize, overlayActions, notify });

  const layers = roomLayers({
    card: view.overlay !== null,
    dialog: view.dialog !== null,
    panel: view.panel !== null,
    password: opening.passwordWorldId !== null,
    unlock: teleports.pendingUnlock !== null,
    switcher: openItems.state.switcherOpen,
    pageDialog: pageDialogShown,
    managedEntry: managed.target !== null,
    openedBox: openItems.opened.unpacked !== null,
    readerShown: openItems.readerShown,
    readerOverRoom: openItems.overlayShown,
    programPortal: programPortal.portal,
  });
  // Anything open over the room (a reader, terminal or player counts) holds drops off.
  const drops = useExternalDrops({
    store,
    views,
    viewBlocks: session.internetShown || layers.holdsDrops,
    playCue,
  });

  // Whatever takes over the room releases the pointer look first.
  useEffect(() => {
    if (layers.takesOver) exitLookMode();
  }, [layers.takesOver]);

  const openers = useRoomOpeners({ store, views });
  const posters = shown.wallPosters as unknown as ViewedPoster[];
  const readers = readerInputs({ store, openItems, posters, notify, playCue });
  const interaction = useRoomInteraction({
    ...session,
    ...openers,
    store,
    views,
    posters,
    portalPreviews: programPortal.previews,
    remoteDevices: presence.remoteDevices,
    dropsBlocked: drops.blocked,
    placeDrop: drops.placeDrop,
    moveIntoManagedBox: commands.moveIntoManagedBox,
  });

  // The panels over the room: one open, or help or the settings over the room.
  const roomPanelOpen = view.panel !== null || view.dialog?.kind === "help" || view.dialog?.kind === "settings";

  if (session.internetShown) {
    return (
      <TextsContext.Provider value={boundTexts}>
        <InternetScreen store={store} internet={internet} playCue={playCue} />
      </TextsContext.Provider>
    );
  }

  return (
    <TextsContext.Provider value={boundTexts}>
      <div className="vt-app" data-language={language}>
        <MainScreen
          store={store}
          entry={entry}
          openWorld={opening.openWorld}
          teleport={placement.teleport}
          cover={roomCover(layers.covers)}
          interaction={interaction}
          onPlayerPoseChange={(pose) => {
            notePlayerPose(views, pose);
            entry.recordPose(pose);
            placement.notePose(pose);
            presenceController.recordMovement(pose);
          }}
        />
        {/* The screens' layer comes first, so that every heads-up element drawn after it stays above the pages. */}
        {shown.roomShown && (
          <ScreenPages readers={readers} openItems={openItems} items={session.surfaceItems} onResumeLook={resumeLook} />
        )}
        <LanguageChoice store={store} languages={languages} languageName={languageName} />
        {shown.roomShown && (
          <>
            <RoomHud
              {...session}
              store={store}
              views={views}
              overlayActions={overlayActions}
              posterOverlay={session.itemKeyFlags.posterOverlay}
              readers={readers}
            />
            {roomPanelOpen && (
              <Suspense fallback={view.panel === "quickSearch" ? null : <LoadingScreen />}>
                <RoomPanels
                  {...viewState}
                  {...openers}
                  store={store}
                  entry={entry}
                  views={views}
                  playCue={playCue}
                  notify={notify}
                  openWorld={opening.openWorld}
                  shownWorldId={shown.worldId}
                  teleports={teleports}
                  runKey={runKey}
                  presence={{
                    settings: presence.settings,
                    save: (deviceName, share) => presenceController.saveDevicePresenceSettings(deviceName, share),
                  }}
                  openedBox={openItems.opened.unpacked}
                  enterInternet={(address) => void internet.enterInternetWorld(address, "quickSearch")}
                />
              </Suspense>
            )}
          </>
        )}
        <AppNotices store={store} views={views} playCue={playCue} />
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
