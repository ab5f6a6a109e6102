// The full-window viewer of a public internet world: the room read-only, its folders in place, its files,
// posters, doors to further worlds and back, downloads, a read-only map, the global settings, help and
// quick search. Loaded on first use; the application view mounts it while an internet address is set.

import { lazy, Suspense, useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { client as commandClient } from "../client";
import type { PreferencesDto } from "../client/records";
import type { SoundCue } from "../client/soundCues";
import { isEditableTarget } from "../room/geometry";
import { exitLookMode } from "../room/lookMode";
import { DEFAULT_GRAPHICS } from "../room/graphicsPresets";
import type { RoomPreferences } from "../room/types";
import type { UnpackedBox } from "../room/scene/FolderView";
import type { ViewedPoster } from "../readers/PosterViewer";
import { Logo } from "../common/Logo";
import { say } from "../common/say";
import { useTexts } from "../common/texts";
import { ContentViewer } from "./ContentViewer";
import { OnlineGlobalSettings, type GlobalSetters } from "./OnlineGlobalSettings";
import { ReadOnlyMap } from "./ReadOnlyMap";
import type { ExitTarget, InternetClient } from "./types";
import { InternetViewerController, type ViewerState } from "./viewerController";
import { quickSearchItems } from "./viewerRules";
import "./internet.css";

const RoomScene = lazy(() => import("../room/RoomScene").then((module) => ({ default: module.RoomScene })));
const HelpPage = lazy(() => import("../help/HelpPage"));
const PosterViewer = lazy(() => import("../readers/PosterViewer"));
const QuickSearch = lazy(() => import("../search/QuickSearch"));

export interface InternetWorldViewerProps {
  address: string;
  onExit(target: ExitTarget): void;
  preferences: PreferencesDto;
  setters: GlobalSetters;
  playCue(cue: SoundCue): void;
  /** The core's commands (a test's fake in tests). */
  client?: InternetClient;
}

/** The next animation frame or 50 ms, whichever comes first. */
function settle(): Promise<void> {
  return new Promise((resolve) => {
    const timer = window.setTimeout(resolve, 50);
    window.requestAnimationFrame(() => {
      window.clearTimeout(timer);
      resolve();
    });
  });
}

function unpackedOf(state: ViewerState): UnpackedBox | null {
  const folder = state.folder;
  if (!folder || !state.session) return null;
  const view = folder.view;
  const crumbs = view?.breadcrumbs ?? [];
  const box = state.session.boxes.find((candidate) => candidate.id === folder.objectId);
  return {
    boxId: folder.objectId,
    folderName: crumbs[crumbs.length - 1]?.name ?? box?.name ?? "",
    entries:
      view && !folder.loading
        ? [
            ...view.folders.map((entry) => ({ ...entry, kind: "directory" as const })),
            ...view.files.map((entry) => ({
              id: entry.id,
              name: entry.name,
              kind: "file" as const,
              modifiedAt: entry.modifiedAt,
            })),
          ]
        : [],
    loading: folder.loading,
    nested: crumbs.length > 1,
    focusedEntryId: state.focus.kind === "box" ? null : state.focus.id,
  };
}

export default function InternetWorldViewer({
  address,
  onExit,
  preferences,
  setters,
  playCue,
  client = commandClient,
}: InternetWorldViewerProps) {
  const texts = useTexts();
  const { t, message } = texts;
  const [controller] = useState(
    () =>
      new InternetViewerController({
        client,
        playCue: (cue) => playCueRef.current(cue),
        exit: (target) => exitRef.current(target),
        randomId: () => crypto.randomUUID(),
        settle,
        leaveLook: exitLookMode,
      }),
  );
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  const exitRef = useLatest(onExit);
  const playCueRef = useLatest(playCue);

  useEffect(() => {
    controller.attach();
    return () => controller.detach();
  }, [controller]);

  useEffect(() => {
    controller.show(address);
  }, [controller, address]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const taken = controller.handleKey({
        code: event.code,
        shift: event.shiftKey,
        ctrl: event.ctrlKey,
        alt: event.altKey,
        meta: event.metaKey,
        repeat: event.repeat,
        inTextField: isEditableTarget(event.target),
        handled: event.defaultPrevented,
      });
      if (!taken) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [controller]);

  const unpacked = useMemo(() => unpackedOf(state), [state]);
  const items = useMemo(
    () => (state.session && state.panel === "quickSearch" ? quickSearchItems(state.session, state.folder, texts) : []),
    [state.session, state.folder, state.panel, texts],
  );

  const { session, loading, cancelling, error, notice, saving } = state;
  if (!session) {
    if (loading)
      return (
        <main className="vt-screen vt-dark vt-internet-validating" aria-busy="true">
          <Logo tone="dark" />
          <div className="vt-spinner" aria-hidden="true" />
          <h1>{t("internetWorldViewer.validatingPublicWorld")}</h1>
          <p>{t("internetWorldViewer.httpsNetworkDestinationPackageStructurePathsLimitsAnd")}</p>
          <button type="button" disabled={cancelling} onClick={() => void controller.cancel()}>
            {cancelling ? t("internetWorldViewer.cancelling") : t("internetWorldViewer.cancelAndReturn")}
          </button>
        </main>
      );
    return (
      <main className="vt-screen vt-dark vt-internet-blocked" role="alert">
        <Logo tone="dark" />
        <h1>{t("internetWorldViewer.worldBlocked")}</h1>
        <p>
          {error?.message
            ? message(error.message)
            : t("internetWorldViewer.vantarelCouldNotLoadThisPublicInternetWorld")}
        </p>
        <button type="button" className="vt-primary" onClick={() => onExit("room")}>
          {t("internetWorldViewer.returnToTheLocalWorld")}
        </button>
      </main>
    );
  }

  const website = session.profile === "website_fallback";
  const somethingOpen =
    state.content !== null || state.poster !== null || state.folder !== null || state.panel !== null;
  const roomPreferences: RoomPreferences = {
    walkSpeed: preferences.walkSpeed,
    keyboardLookSpeed: preferences.keyboardLookSpeed,
    fieldOfView: preferences.fieldOfView,
    lightingMode: preferences.lightingMode,
    lightBrightness: preferences.lightBrightness,
    latitude: preferences.latitude,
    longitude: preferences.longitude,
    graphics: preferences.graphics ?? DEFAULT_GRAPHICS,
  };

  return (
    <div
      className="vt-internet-viewer"
      data-session={session.sessionId}
      data-source={session.sourceUrl}
      data-back-count={state.backList.length}
      onContextMenu={(event) => event.preventDefault()}
    >
      <Suspense fallback={<main className="vt-screen vt-dark" aria-busy="true" />}>
        <RoomScene
          world={{ room: session.room, boxes: session.boxes, floorPlan: session.floorPlan }}
          preferences={roomPreferences}
          readOnly
          ariaLabel={t("internetWorldViewer.firstPersonReadOnlyPublicInternetWorld")}
          busyId={loading ? "internet" : null}
          overlayOpen={loading || state.content !== null || state.poster !== null || state.panel !== null}
          teleportRequest={state.teleport}
          resumeLookRequest={state.lookRequest}
          returnPortalId={session.returnPortalId ?? null}
          unpacked={unpacked}
          selectedId={state.selectedBoxId}
          onSelect={(id) => controller.selectBox(id)}
          onPlayerPoseChange={(pose) => controller.poseChanged(pose)}
          onFieldOfViewChange={(fieldOfView) => void setters.setFieldOfView(fieldOfView)}
          onDoorDoubleClick={(segmentId) => controller.walkThroughDoor(segmentId)}
          onGroundDoubleClick={(pose) => controller.teleport(pose)}
          onInternetPortalEnter={(url) => controller.enterPortal(url)}
          onLaunchPoster={(posterId) => controller.launchPoster(posterId)}
          onOpen={(boxId) => controller.openBox(boxId)}
          onOpenFolderEntry={(entryId) => controller.openEntry(entryId, "directory")}
          onOpenFileEntry={(entryId) => controller.openEntry(entryId, "file")}
        />
      </Suspense>
      {!loading && <div className="vt-crosshair" aria-hidden="true" />}
      {!loading && !somethingOpen && (
        <div className="vt-internet-buttons">
          {website && (
            <>
              <button type="button" disabled={saving} onClick={() => void controller.saveWebsiteSource()}>
                {saving ? t("internetWorldViewer.savingSource") : t("internetWorldViewer.sourceCodeJson")}
              </button>
              <button type="button" disabled={saving} onClick={() => void controller.saveWebsiteWorld()}>
                {saving ? t("internetWorldViewer.saving") : t("internetWorldViewer.offlineWorldVantarel")}
              </button>
              <button type="button" disabled={saving} onClick={() => void controller.openWebsitePage()}>
                {t("internetWorldViewer.openNumberDPage")}
              </button>
            </>
          )}
          <button type="button" onClick={() => controller.openPanel("map")}>
            {t("internetWorldViewer.map")} (M)
          </button>
          <button type="button" onClick={() => controller.openPanel("settings")}>
            {t("internetWorldViewer.settings")} ({t("internetWorldViewer.i")})
          </button>
        </div>
      )}
      {unpacked && (
        <p className="vt-visually-hidden" aria-live="polite" data-folder-focus={state.focus.kind}>
          {state.focus.kind === "box" ? unpacked.folderName : state.focus.name}
        </p>
      )}
      {loading && (
        <div className="vt-internet-linked" aria-busy="true" role="status">
          <div className="vt-spinner" aria-hidden="true" />
          <p>
            {cancelling
              ? t("internetWorldViewer.cancellingLinkedWorld")
              : t("internetWorldViewer.validatingLinkedWorld")}
          </p>
          <button type="button" disabled={cancelling} onClick={() => void controller.cancel()}>
            {cancelling ? t("internetWorldViewer.cancelling") : t("internetWorldViewer.cancelTransition")}
          </button>
        </div>
      )}
      {state.content && (
        <ContentViewer
          content={state.content.content}
          saving={saving}
          onDownload={() => void controller.download()}
          onClose={() => controller.closeContent()}
        />
      )}
      {state.poster && (
        <Suspense fallback={null}>
          <PosterViewer
            poster={state.poster as unknown as ViewedPoster}
            publicWorld
            onClose={() => controller.closePoster()}
          />
        </Suspense>
      )}
      {state.panel === "map" && (
        <ReadOnlyMap
          session={session}
          pose={state.mapPose}
          labelsEnabled={preferences.graphics?.labelsEnabled ?? true}
          onClose={() => controller.closePanel()}
        />
      )}
      {state.panel === "settings" && (
        <OnlineGlobalSettings preferences={preferences} setters={setters} onClose={() => controller.closePanel()} />
      )}
      {(state.panel === "help" || state.panel === "helpCompact") && (
        <Suspense fallback={null}>
          <HelpPage compact={state.panel === "helpCompact"} onClose={() => controller.closePanel()} />
        </Suspense>
      )}
      {state.panel === "quickSearch" && (
        <Suspense fallback={null}>
          <QuickSearch
            items={items}
            onActivate={(item) => controller.activateSearchItem(item)}
            onOpenPublicAddress={(address) =>
              controller.activateSearchItem({
                id: `address:${address}`,
                kind: "Internet world",
                label: address,
                detail: "",
                keywords: "",
                action: { type: "internet_world", address },
              })
            }
            onClose={() => controller.closePanel()}
          />
        </Suspense>
      )}
      {error ? (
        <div className="vt-internet-alert" role="alert">
          <p>{message(error.message)}</p>
          <button type="button" onClick={() => controller.dismissError()}>
            {t("internetWorldViewer.dismiss")}
          </button>
        </div>
      ) : (
        notice && (
          <p className="vt-internet-notice" role="status" aria-live="polite">
            {say(notice.text, notice.values)}
          </p>
        )
      )}
    </div>
  );
}

/** A ref that always holds the latest value, for callbacks made once. */
function useLatest<T>(value: T): { readonly current: T } {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}
