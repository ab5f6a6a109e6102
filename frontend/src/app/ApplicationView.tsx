import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";

import { client, report, translateMessage, UNDO_STATE_CHANGED_EVENT } from "../client";
import { isEditableTarget } from "../room/geometry";
import { connectCoreEvents, type CoreEventSource, type WorkspaceSyncEvent } from "../store/coreEvents";
import type { InterfaceStore } from "../store/interfaceState";
import type { PlayerPose } from "../store/records";
import type { SoundCue } from "../store/services";
import { LanguageSwitch } from "./LanguageSwitch";
import { LoadingScreen } from "./LoadingScreen";
import { NoticeArea } from "./NoticeArea";
import { StartupWorldPicker } from "./StartupWorldPicker";
import { TextsContext, type Texts } from "./texts";
import { WorldPasswordDialog } from "./WorldPasswordDialog";
import type { WorldEntry } from "./worldEntry";

const RoomStage = lazy(() => import("./RoomStage"));

export const NOTICE_DURATION_MS = 3500;

export interface ApplicationViewProps {
  store: InterfaceStore;
  entry: WorldEntry;
  texts: (language: string) => Texts;
  languages: readonly string[];
  languageName(language: string): string;
  playCue(cue: SoundCue): void;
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
  coreEvents = clientCoreEvents,
}: ApplicationViewProps) {
  const state = useStore(store);
  const language = state.preferences?.language ?? "en";
  const boundTexts = useMemo(() => texts(language), [texts, language]);
  const [passwordWorldId, setPasswordWorldId] = useState<string | null>(null);
  const [teleport, setTeleport] = useState<{ id: number; pose: PlayerPose } | null>(null);
  const lockedAsked = useRef<string | null>(null);

  useEffect(() => {
    void store.getState().initialize();
  }, [store]);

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
    const onUnload = () => entry.flushOnUnload();
    window.addEventListener("pagehide", onUnload);
    window.addEventListener("beforeunload", onUnload);
    return () => {
      window.removeEventListener("pagehide", onUnload);
      window.removeEventListener("beforeunload", onUnload);
    };
  }, [entry]);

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

  // Ctrl+Z (or the command key with Z) outside text fields undoes the last change of the shown world.
  useEffect(() => {
    const undo = (event: KeyboardEvent) => {
      if (event.code !== "KeyZ" || !(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey || event.repeat)
        return;
      if (isEditableTarget(event.target)) return;
      const current = store.getState();
      if (!current.room || current.loading || current.busyId !== null || !current.undoStatus.canUndo) return;
      event.preventDefault();
      void current.undoLastAction();
    };
    window.addEventListener("keydown", undo);
    return () => window.removeEventListener("keydown", undo);
  }, [store]);

  // Each newly shown world gets a silent scan of the managed root and fresh source statuses, once the
  // switch that showed it has released the busy marker.
  const shownWorldId = state.room?.id ?? null;
  const refreshedWorldId = useRef<string | null>(null);
  useEffect(() => {
    if (!shownWorldId) refreshedWorldId.current = null;
    if (!shownWorldId || state.busyId !== null || refreshedWorldId.current === shownWorldId) return;
    refreshedWorldId.current = shownWorldId;
    void store.getState().synchronizeManagedRoot();
    void store.getState().refreshSourceStatuses();
  }, [shownWorldId, state.busyId, store]);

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
    if (pose) setTeleport((current) => ({ id: (current?.id ?? 0) + 1, pose }));
  }, [entry, state.room, state.floorPlan, state.loading]);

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
      if (await entry.open(worldId, password)) return null;
      const failure = store.getState().error;
      // A wrong password is told inside the dialog, not as well in the notice area.
      if (failure?.code === "permission_denied") store.getState().clearError();
      return failure?.code ?? "io";
    },
    [entry, store],
  );

  const passwordWorld = passwordWorldId
    ? (state.rooms.find((room) => room.id === passwordWorldId) ??
      state.availableWorlds.find((world) => world.id === passwordWorldId) ?? { id: passwordWorldId, name: "" })
    : null;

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
          overlayOpen={passwordWorldId !== null}
          busyId={state.busyId}
          onPlayerPoseChange={(pose) => entry.recordPose(pose)}
        />
      </Suspense>
    );
  }

  return (
    <TextsContext.Provider value={boundTexts}>
      <div className="vt-app" data-language={language}>
        {screen}
        {!state.loading && state.preferences && (
          <LanguageSwitch
            language={language}
            languages={languages}
            languageName={languageName}
            busy={state.busyId !== null}
            onChange={(next) => void store.getState().setLanguage(next)}
          />
        )}
        {state.room && (
          <NoticeArea
            backupWarning={state.backupWarning}
            error={state.error}
            notice={state.notice}
            onClearError={state.clearError}
          />
        )}
        {passwordWorld && (
          <WorldPasswordDialog
            world={passwordWorld}
            busy={state.busyId === "world"}
            onUnlock={(password) => unlockWorld(passwordWorld.id, password)}
            onClose={() => setPasswordWorldId(null)}
          />
        )}
      </div>
    </TextsContext.Provider>
  );
}
