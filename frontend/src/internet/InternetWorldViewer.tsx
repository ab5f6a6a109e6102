// The full-window viewer of a public internet world: the room read-only, its folders in place, its files,
// posters, doors to further worlds and back, downloads, a read-only map, the global settings, help and
// quick search. Loaded on first use; the application view mounts it while an internet address is set.

import "../client/screenTexts";
import { lazy, Suspense, useMemo } from "react";

import { client as commandClient } from "../client";
import type { PreferencesDto } from "../client/records";
import type { SoundCue } from "../client/soundCues";
import { useTexts } from "../common/texts";
import type { GlobalSetters } from "./OnlineGlobalSettings";
import type { ExitTarget, InternetClient } from "./types";
import { useViewerController } from "./useViewerController";
import { ViewerOverlays } from "./ViewerOverlays";
import { BlockedScreen, LinkedWorldLoading, ValidatingScreen, ViewerMessage } from "./ViewerScreens";
import { roomPreferencesOf, unpackedOf } from "./viewerScene";
import "./internet.css";

const RoomScene = lazy(() => import("../room/RoomScene").then((module) => ({ default: module.RoomScene })));

export interface InternetWorldViewerProps {
  address: string;
  onExit(target: ExitTarget): void;
  preferences: PreferencesDto;
  setters: GlobalSetters;
  playCue(cue: SoundCue): void;
  /** The core's commands (a test's fake in tests). */
  client?: InternetClient;
}

export default function InternetWorldViewer({
  address,
  onExit,
  preferences,
  setters,
  playCue,
  client = commandClient,
}: InternetWorldViewerProps) {
  const { t } = useTexts();
  const { controller, state } = useViewerController({ address, client, onExit, playCue });
  const unpacked = useMemo(() => unpackedOf(state), [state]);

  const { session, loading, cancelling, error, notice, saving } = state;
  if (!session) {
    if (loading) return <ValidatingScreen cancelling={cancelling} onCancel={() => void controller.cancel()} />;
    return <BlockedScreen error={error} onReturn={() => onExit("room")} />;
  }

  const website = session.profile === "website_fallback";
  const somethingOpen =
    state.content !== null || state.poster !== null || state.folder !== null || state.panel !== null;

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
          preferences={roomPreferencesOf(preferences)}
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
      {loading && <LinkedWorldLoading cancelling={cancelling} onCancel={() => void controller.cancel()} />}
      <ViewerOverlays
        state={state}
        session={session}
        controller={controller}
        preferences={preferences}
        setters={setters}
      />
      <ViewerMessage error={error} notice={notice} onDismiss={() => controller.dismissError()} />
    </div>
  );
}
