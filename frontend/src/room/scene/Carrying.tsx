// Carrying a box or a storage container through the room: the preview follows the crosshair (or the
// pointer outside look mode), R turns it, a click drops it where the placement rules allow, and a
// blocked place plays the collision cue and sends nothing. A poster dragged from the wall goes to another
// stretch of wall; a mounted source poster dragged away from the walls becomes its box again.

import { useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import type { ContainerPreview } from "../carrying";
import type { BoxPreview, LightPreview, PosterMovePreview, WallMountPreview } from "../placement";
import { useRenderScheduler } from "../sceneSettings";
import type { CarryingProps } from "./carryProps";
import { newCarrySession, type CarryShown } from "./carrySession";
import { CarryPreview } from "./CarryPreview";
import { useCarryAim } from "./useCarryAim";
import { useCarryInput } from "./useCarryInput";

export type { CarryCallbacks, CarryingProps } from "./carryProps";
export type { DraggableLight, DraggablePoster, EntryDrag } from "../carrying";

export function Carrying(props: CarryingProps) {
  const { gl, camera, scene } = useThree();
  const canvas = gl.domElement;
  const scheduler = useRenderScheduler();
  const latest = useRef(props);
  latest.current = props;
  const [session] = useState(newCarrySession);
  const [boxPreview, setBoxPreview] = useState<BoxPreview | null>(null);
  const [containerPreview, setContainerPreview] = useState<ContainerPreview | null>(null);
  const [lightPreview, setLightPreview] = useState<LightPreview | null>(null);
  const [moveTargetId, setMoveTargetId] = useState<string | null>(null);
  useEffect(() => latest.current.onMoveTargetChange?.(moveTargetId), [moveTargetId]);
  const [mountPreview, setMountPreview] = useState<WallMountPreview | null>(null);
  const [dragLightId, setDragLightId] = useState<string | null>(null);
  // The poster being dragged and where it would go: another stretch of wall, or (a mounted source) the
  // floor as its box.
  const [dragPosterId, setDragPosterId] = useState<string | null>(null);
  const [posterTarget, setPosterTarget] = useState<PosterMovePreview | null>(null);
  session.dragLightId = dragLightId;
  const shown = useMemo<CarryShown>(
    () => ({
      setBoxPreview,
      setContainerPreview,
      setLightPreview,
      setMoveTargetId,
      setMountPreview,
      setPosterTarget,
      setDragLightId,
      setDragPosterId,
    }),
    [],
  );

  const movingBoxId = props.carryBoxId ?? props.dragBoxId;
  const draggedPoster = dragPosterId ? (props.posters.find((poster) => poster.id === dragPosterId) ?? null) : null;
  // A dragged source poster's box stands in for it wherever the box may be placed.
  const carriedBox = movingBoxId
    ? (props.world.boxes.find((b) => b.id === movingBoxId) ?? null)
    : (draggedPoster?.sourceBox ?? null);
  const movingCabinetId = props.carryCabinetId ?? props.dragCabinetId;
  const carriedContainer = movingCabinetId
    ? (props.world.containers.find((c) => c.id === movingCabinetId) ?? null)
    : null;

  // Each carry starts from the object's own turn.
  useEffect(() => {
    session.turns = carriedBox?.rotationQuarterTurns ?? carriedContainer?.rotationQuarterTurns ?? 0;
    session.preview = { box: null, container: null, light: null };
    session.moveTargetId = null;
    session.mount = null;
    session.posterTarget = null;
    setMoveTargetId(null);
    setMountPreview(null);
    setPosterTarget(null);
    setBoxPreview(null);
    setContainerPreview(null);
    setLightPreview(null);
    // Only a new carried object resets the turn.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [movingBoxId, movingCabinetId, dragLightId, dragPosterId]);

  const draggingEntry = props.entryDrag !== null;
  useEffect(() => {
    scheduler.keepAlive(
      "carry",
      Boolean(movingBoxId || movingCabinetId || dragLightId || draggingEntry || dragPosterId),
    );
    return () => scheduler.keepAlive("carry", false);
  }, [scheduler, movingBoxId, movingCabinetId, dragLightId, draggingEntry, dragPosterId]);

  useCarryAim(latest, session, shown, { canvas, camera, scene });
  useCarryInput(latest, session, shown, { canvas, camera, scene, scheduler });

  const { gridWidth, gridDepth } = props.world;
  return (
    <CarryPreview
      carriedBox={carriedBox}
      carriedContainer={carriedContainer}
      draggedPoster={draggedPoster}
      dragLightId={dragLightId}
      moveTarget={moveTargetId ? props.world.boxes.find((b) => b.id === moveTargetId) : undefined}
      mountPreview={mountPreview}
      posterTarget={posterTarget}
      boxPreview={boxPreview}
      lightPreview={lightPreview}
      containerPreview={containerPreview}
      walls={props.walls}
      gridWidth={gridWidth}
      gridDepth={gridDepth}
    />
  );
}
