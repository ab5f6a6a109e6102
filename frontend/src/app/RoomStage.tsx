// The room full-window with the crosshair and the name of what it rests on over it; loaded on demand, with
// the 3D engine.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { translate } from "../client";
import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand } from "../common/deferredCalls";
import { useSourceValue, valueSource, type ValueSource } from "../common/valueSource";
import type { GraphicsFitter } from "../room/graphicsFit";
import { DEFAULT_GRAPHICS } from "../room/graphicsPresets";
import type { RoomPreferences, RoomSceneProps, RoomWorldView } from "../room";
import { RoomScene } from "../room/RoomScene";
export { prepareRoomRenderer } from "../room/earlyRenderer";
import type {
  BoxDto,
  FloorPlanDto,
  GraphicsPreferencesDto,
  PlayerPose,
  PreferencesDto,
  WorldDto,
} from "../store/records";

/** The room's selection, carry and context inputs and callbacks, handed through unchanged. */
export type RoomInteraction = Pick<
  RoomSceneProps,
  | "selectedId"
  | "selectedCabinetId"
  | "carryBoxId"
  | "carryCabinetId"
  | "cleanupSelectedIds"
  | "resumeLookRequest"
  | "onSelect"
  | "onSelectCabinet"
  | "onToggleCleanupSelection"
  | "onToggleManagedEntrySelection"
  | "onFocusFolderEntry"
  | "onMoveManagedEntry"
  | "onContext"
  | "onMove"
  | "onMoveCabinet"
  | "onMoveLight"
  | "onMoveIntoManagedBox"
  | "onMountBoxOnWall"
  | "onMoveWallPoster"
  | "onRestoreSourcePoster"
  | "onCarryComplete"
  | "externalDropRequest"
  | "sourceRelations"
  | "onExternalDropPlacement"
  | "unpacked"
  | "onLaunchPoster"
  | "onOpen"
  | "onOpenFolderEntry"
  | "onOpenFileEntry"
  | "onDoorDoubleClick"
  | "onGroundDoubleClick"
  | "onDoorBlocked"
  | "onSegmentClick"
  | "onPosterContext"
  | "onCeilingClick"
  | "onAddStorageContainer"
  | "onAddManagedItem"
  | "unlockedDoorIds"
  | "onInternetPortalEnter"
  | "remoteDevices"
  | "surfaces"
  | "videoSurfaces"
  | "posterSurfaces"
  | "onFocusWorkspaceItem"
  | "onMoveWorkspaceItem"
  | "onWorkspaceTransformDragging"
  | "appPortalPreviews"
>;

export interface RoomStageProps {
  interaction?: RoomInteraction;
  room: WorldDto;
  boxes: BoxDto[];
  floorPlan: FloorPlanDto;
  preferences: PreferencesDto | null;
  teleportRequest: { id: number; pose: PlayerPose } | null;
  overlayOpen: boolean;
  allowMovementWhenOverlayOpen: boolean;
  allowFieldOfViewZoomWhenOverlayOpen: boolean;
  busyId: string | null;
  onPlayerPoseChange(pose: PlayerPose): void;
  /** Stores a graphics level fitted to the renderer, with what to tell the user. */
  onFitGraphics?(graphics: GraphicsPreferencesDto, told: string): void;
}

// Used while the preferences are not loaded yet.
const DEFAULT_PREFERENCES: Omit<RoomPreferences, "graphics"> = {
  walkSpeed: 8.5,
  keyboardLookSpeed: 1.8,
  fieldOfView: 72,
  lightingMode: "manual",
  lightBrightness: 1,
  latitude: 52.3676,
  longitude: 4.9041,
};

/** The name under the crosshair, kept apart from the view's state: it changes several times a second while
 *  the player looks across boxes, and only the status line should draw again then, not the room. */
function CrosshairStatus({ source }: { source: ValueSource<string | null> }) {
  const name = useSourceValue(source);
  return (
    <div className="vt-status" aria-live="polite" title={name ?? undefined}>
      {name ?? ""}
    </div>
  );
}

// The fitter's code comes once the room's first frame is on the screen: the frames drawn before it are not
// timed (a level's first frames only settle anyway), and the room keeps drawing meanwhile.
const graphicsFit = codeOnDemand(() => import("../room/graphicsFit"));

/** Times the room's frames while the graphics are not the user's choice, and lowers them while the room
 *  does not keep FIT_FRAME_MS a frame. */
function useGraphicsFit(preferences: PreferencesDto | null, fit: RoomStageProps["onFitGraphics"]) {
  const [fitter, setFitter] = useState<GraphicsFitter | null>(() =>
    graphicsFit.loaded ? new graphicsFit.loaded.GraphicsFitter() : null,
  );
  useEffect(() => {
    if (fitter) return;
    let live = true;
    afterFirstRoomFrame(() => {
      graphicsFit.load().then(
        (code) => live && setFitter(new code.GraphicsFitter()),
        () => undefined,
      );
    });
    return () => {
      live = false;
    };
  }, [fitter]);
  const fitRef = useRef(fit);
  fitRef.current = fit;
  const graphics = preferences?.graphics ?? null;
  const mine = !preferences || preferences.graphicsChosen || !fit;
  const [measuring, setMeasuring] = useState(false);
  useEffect(() => {
    if (!graphics) return;
    if (!fitter) return setMeasuring(!mine);
    fitter.reset(graphics, mine);
    setMeasuring(fitter.measuring);
  }, [fitter, graphics, mine]);
  const onFrameCost = useCallback(
    (cost: number) => {
      const code = graphicsFit.loaded;
      if (!fitter || !code) return;
      const step = fitter.frame(cost);
      setMeasuring(fitter.measuring);
      if (step.kind === "lower") fitRef.current?.(step.graphics, code.fitNotice(step.graphics, translate));
    },
    [fitter],
  );
  return { onFrameCost, measureFrames: measuring };
}

export default function RoomStage(props: RoomStageProps) {
  const crosshair = useMemo(() => valueSource<string | null>(null), []);
  const timing = useGraphicsFit(props.preferences, props.onFitGraphics);
  const world: RoomWorldView = { room: props.room, boxes: props.boxes, floorPlan: props.floorPlan };
  const preferences: RoomPreferences = { ...DEFAULT_PREFERENCES, graphics: DEFAULT_GRAPHICS, ...props.preferences };
  return (
    <>
      <RoomScene
        {...props.interaction}
        world={world}
        preferences={preferences}
        teleportRequest={props.teleportRequest}
        overlayOpen={props.overlayOpen}
        allowMovementWhenOverlayOpen={props.allowMovementWhenOverlayOpen}
        allowFieldOfViewZoomWhenOverlayOpen={props.allowFieldOfViewZoomWhenOverlayOpen}
        busyId={props.busyId}
        onPlayerPoseChange={props.onPlayerPoseChange}
        onCrosshairTargetChange={crosshair.set}
        onFrameCost={timing.onFrameCost}
        measureFrames={timing.measureFrames}
      />
      <div className="vt-crosshair" aria-hidden="true" />
      <CrosshairStatus source={crosshair} />
    </>
  );
}
