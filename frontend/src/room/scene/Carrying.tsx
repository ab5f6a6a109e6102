// Carrying a box or a storage container through the room: the preview follows the crosshair (or the
// pointer outside look mode), R turns it, a click drops it where the placement rules allow, and a
// blocked place plays the collision cue and sends nothing. A poster dragged from the wall goes to another
// stretch of wall; a mounted source poster dragged away from the walls becomes its box again.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useRef, useState } from "react";
import * as THREE from "three";
import { playCue, translate, translateMessage } from "../../client";
import {
  BOX_LEVEL_HEIGHT,
  WALL_HEIGHT,
  boxExtent,
  boxFootprint,
  containerFootprint,
  footprintCentre,
  normaliseQuarterTurns,
  quarterTurnAngle,
} from "../geometry";
import { isLookModeActive } from "../lookMode";
import {
  supportsOthers,
  boxDropTarget,
  carriedContents,
  containerDropTarget,
  cabinetSlotsUnderRay,
  lightDropTarget,
  posterMoveTarget,
  wallMountTarget,
  type PosterMovePreview,
  type BoxPreview,
  type WallFaceHolder,
  type WallMountPreview,
  type LightPreview,
  type PlacementReason,
  type PlacementWorld,
} from "../placement";
import { useGraphics, useRenderScheduler } from "../sceneSettings";
import { posterLayout } from "../posterLayout";
import type { PlanSegment, RoomBox, StorageContainer } from "../types";
import type { SegmentSide } from "../geometry";
import { dropBlockerDistance, pickAt, pointerNdc, rayAt } from "./picking";
import { PART_GEOMETRIES, partScale } from "./boxMeshes";
import { fileBoxParts, fileKindOf } from "../boxAppearance";

/** Less movement than this between press and release is a click, not a drag. */
const DRAG_THRESHOLD_PX = 2;
import { WorldLabel } from "./WorldLabel";

export interface CarryCallbacks {
  onMove?: (boxId: string, gridX: number, gridY: number, gridZ: number, turns: number, revision: number) => void;
  onMoveCabinet?: (id: string, gridX: number, gridZ: number, turns: number, revision: number) => void;
  onMoveLight?: (id: string, gridX: number, gridZ: number, revision: number) => void;
  /** A managed box dropped on a managed folder box: its real item moves into that folder. */
  onMoveIntoManagedBox?: (boxId: string, targetBoxId: string) => void;
  /** A box dropped on a free stretch of wall becomes a mounted source there. */
  onMountBoxOnWall?: (boxId: string, segmentId: string, side: string, turns: number, revision: number) => void;
  /** An entry of a managed folder view dropped on one of its folders. */
  onMoveManagedEntry?: (entryId: string, entryKind: "directory" | "file", targetFolderId: string) => void;
  /** A poster dropped on a free stretch of wall: anchored on that cell, on that side, as wide as before. */
  onMoveWallPoster?: (posterId: string, segmentId: string, side: string, span: number) => void;
  /** A mounted source poster dropped where its box may stand: the box comes back there. */
  onRestoreSourcePoster?: (posterId: string, gridX: number, gridY: number, gridZ: number, revision: number) => void;
  onCarryComplete?: () => void;
}

/** The folder view entry being dragged and the folder it would move into. */
export interface EntryDrag {
  entryId: string;
  entryKind: "directory" | "file";
  targetId: string | null;
}

interface ContainerPreview {
  containerId: string;
  gridX: number;
  gridZ: number;
  rotationQuarterTurns: number;
  valid: boolean;
  reason: PlacementReason;
  contents: RoomBox[];
}

export interface CarryingProps extends CarryCallbacks {
  carryBoxId: string | null;
  /** The box being dragged (pressed in look mode and moved at least 2 pixels), held by the room. */
  dragBoxId: string | null;
  onDragChange: (boxId: string | null) => void;
  carryCabinetId: string | null;
  /** The container being dragged from a press, held by the room so that it hides the original. */
  dragCabinetId: string | null;
  onCabinetDragChange: (cabinetId: string | null) => void;
  lights: readonly DraggableLight[];
  world: PlacementWorld;
  /** Every segment of the room, the outer wall included, and the posters on them: the wall runs a box
   *  can be mounted on. */
  walls: readonly PlanSegment[];
  posters: readonly DraggablePoster[];
  /** The open folder view; only a managed one lets its entries be dragged. */
  unpacked: { managed?: boolean } | null;
  entryDrag: EntryDrag | null;
  onEntryDragChange: (drag: EntryDrag | null) => void;
  readOnly: boolean;
  /** The managed folder box the moving box would go into, for the room's emphasis. */
  onMoveTargetChange?: (boxId: string | null) => void;
}

/** A poster on a wall as a drag needs it; a mounted source poster carries its box. */
export interface DraggablePoster extends WallFaceHolder {
  id: string;
  kind?: string;
  revision?: number;
  heightMeters?: number;
  sourceBox?: RoomBox | null;
}

/** The wall-target preview stands this high when the moving object has no height of its own. */
const WALL_PREVIEW_DEFAULT_HEIGHT = 2.2;

export interface DraggableLight {
  id: string;
  gridX: number;
  gridZ: number;
  revision?: number;
}

const CABINET_HEIGHT = 4 * BOX_LEVEL_HEIGHT;
/** The wall-mount preview stands 5 m high around the middle of the wall. */
const MOUNT_PREVIEW_HEIGHT = 5;
const MOUNT_PREVIEW_CENTRE = 2.7;
const UNIT_BOX = new THREE.BoxGeometry(1, 1, 1);
/** Two wall targets (a mount or a poster move) that show the same. */
type WallTarget = { segmentId: string; side: string; valid: boolean; cellIds: string[] };
const sameWallTarget = (a: WallTarget | null, b: WallTarget | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.segmentId === b.segmentId &&
    a.side === b.side &&
    a.valid === b.valid &&
    a.cellIds.join() === b.cellIds.join());
const sameBoxPreview = (a: BoxPreview | null, b: BoxPreview | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.boxId === b.boxId &&
    a.gridX === b.gridX &&
    a.gridY === b.gridY &&
    a.gridZ === b.gridZ &&
    a.rotationQuarterTurns === b.rotationQuarterTurns &&
    a.valid === b.valid);

function containerPreviewAt(
  container: StorageContainer,
  turns: number,
  ray: ReturnType<typeof rayAt>,
  blocker: number,
  world: PlacementWorld,
): ContainerPreview | null {
  const target = containerDropTarget(container, turns, ray, blocker, world);
  if (!target) return null;
  return { containerId: container.id, ...target, contents: carriedContents(container, target, world.boxes) };
}

function BoxGhost({
  box,
  at,
  valid,
  gridWidth,
  gridDepth,
}: {
  box: RoomBox;
  at: { gridX: number; gridY: number; gridZ: number; rotationQuarterTurns: number };
  valid: boolean;
  gridWidth: number;
  gridDepth: number;
}) {
  const transparency = useGraphics().transparencyEnabled;
  const footprint = boxFootprint(box.size, at.rotationQuarterTurns);
  const extent = boxExtent(box.size);
  const levels = extent.levels;
  const centre = footprintCentre(at.gridX, at.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
  const y = (at.gridY + levels / 2) * BOX_LEVEL_HEIGHT;
  const h = levels * BOX_LEVEL_HEIGHT;
  const colour = valid ? box.color : "#EF4444";
  const outline = valid ? "#FEF08A" : "#FECACA";
  const file = box.sourceKind === "file";
  return (
    <group position={[centre.x, y, centre.z]}>
      <group rotation={[0, quarterTurnAngle(at.rotationQuarterTurns), 0]}>
        {file ? (
          // A file shows its own shape at the place it would take.
          fileBoxParts(fileKindOf(box.name), extent.x - 0.05, h - 0.05, extent.z - 0.05).map((part, i) => (
            <mesh
              key={i}
              position={part.position}
              rotation={part.rotation}
              geometry={PART_GEOMETRIES[part.shape]}
              scale={partScale(part)}
              raycast={() => null}
            >
              <meshStandardMaterial
                color={part.colour === "box" ? colour : part.colour}
                transparent={transparency}
                opacity={transparency ? 0.42 : 1}
                depthWrite={!transparency}
                side={THREE.DoubleSide}
              />
            </mesh>
          ))
        ) : (
          <>
            <mesh scale={[extent.x - 0.05, h - 0.05, extent.z - 0.05]} raycast={() => null}>
              <boxGeometry />
              <meshStandardMaterial
                color={colour}
                emissive={colour}
                emissiveIntensity={valid ? 0.24 : 0.38}
                transparent
                opacity={valid ? 0.62 : 0.46}
                depthWrite={false}
              />
            </mesh>
            <mesh position={[0, h / 2 - 0.12, extent.z / 2 + 0.01]} raycast={() => null}>
              <boxGeometry args={[Math.min(0.34, 0.32 * extent.x), Math.min(0.09, 0.13 * h), 0.025]} />
              <meshStandardMaterial color="#fff1a8" />
            </mesh>
          </>
        )}
        <lineSegments
          scale={file ? [extent.x * 0.94, h * 1.02, extent.z * 0.74] : [extent.x * 1.015, h * 1.015, extent.z * 1.015]}
          raycast={() => null}
        >
          <edgesGeometry args={[UNIT_BOX]} />
          <lineBasicMaterial color={outline} />
        </lineSegments>
      </group>
      {!file && (
        // The footprint on the floor.
        <mesh position={[0, -y + 0.015, 0]} rotation={[-Math.PI / 2, 0, 0]} raycast={() => null}>
          <planeGeometry args={[footprint.x, footprint.z]} />
          <meshBasicMaterial color={colour} transparent opacity={valid ? 0.24 : 0.18} depthWrite={false} />
        </mesh>
      )}
      {!valid && <BlockedCross sizeX={footprint.x} sizeZ={footprint.z} y={-y + 0.03} />}
    </group>
  );
}

/** The red cross on the floor under a blocked preview: two bars across the footprint's diagonals. */
function BlockedCross({ sizeX, sizeZ, y }: { sizeX: number; sizeZ: number; y: number }) {
  const length = 0.82 * Math.hypot(sizeX, sizeZ);
  return (
    <group position={[0, y, 0]}>
      {[Math.PI / 4, -Math.PI / 4].map((angle) => (
        <mesh key={angle} rotation={[0, angle, 0]} raycast={() => null}>
          <boxGeometry args={[length, 0.03, 0.12]} />
          <meshStandardMaterial color="#ef4444" emissive="#dc2626" emissiveIntensity={0.6} />
        </mesh>
      ))}
    </group>
  );
}

/** Of the cells a poster covers, the one whose middle lies nearest the point. */
function nearestCoveredCell(
  poster: DraggablePoster | undefined,
  anchorId: string,
  point: { x: number; z: number },
  walls: readonly PlanSegment[],
  gridWidth: number,
  gridDepth: number,
): string {
  const covered = poster?.coveredSegmentIds?.length ? poster.coveredSegmentIds : [anchorId];
  let best = anchorId;
  let bestDistance = Infinity;
  for (const id of covered) {
    const cell = walls.find((segment) => segment.id === id);
    if (!cell) continue;
    const horizontal = cell.orientation === "horizontal";
    const middle = {
      x: cell.gridX + (horizontal ? (cell.span ?? 1) / 2 : 0) - gridWidth / 2,
      z: cell.gridZ + (horizontal ? 0 : (cell.span ?? 1) / 2) - gridDepth / 2,
    };
    const distance = Math.hypot(middle.x - point.x, middle.z - point.z);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = id;
    }
  }
  return best;
}

/** The plane on a stretch of wall that shows where a box would be mounted or a poster would hang, green
 *  where it may go and red where it may not, centred 2.7 m up. */
function WallTargetPlane({
  segmentId,
  cellIds,
  side,
  valid,
  height,
  walls,
  gridWidth,
  gridDepth,
  reason,
}: {
  segmentId: string;
  cellIds: string[];
  side: SegmentSide;
  valid: boolean;
  height: number;
  walls: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  reason: string;
}) {
  const layout = posterLayout(
    {
      id: "wall-target-preview",
      segmentId: cellIds[0] ?? segmentId,
      coveredSegmentIds: cellIds,
      side,
      heightMeters: height,
      verticalCenterMeters: MOUNT_PREVIEW_CENTRE,
    },
    new Map(walls.map((s) => [s.id, s])),
    gridWidth,
    gridDepth,
  );
  if (!layout) return null;
  return (
    <group name="carry-preview" userData={{ preview: { valid, reason, segmentId, cellIds } }}>
      <mesh position={[layout.x, layout.y, layout.z]} rotation={[0, layout.rotationY, 0]} raycast={() => null}>
        <planeGeometry args={[layout.width, layout.height]} />
        <meshBasicMaterial
          color={valid ? "#34d399" : "#ef4444"}
          transparent
          opacity={0.58}
          depthWrite={false}
          side={THREE.DoubleSide}
        />
      </mesh>
    </group>
  );
}

export function Carrying(props: CarryingProps) {
  const { gl, camera, scene } = useThree();
  const canvas = gl.domElement;
  const scheduler = useRenderScheduler();
  const latest = useRef(props);
  latest.current = props;
  const turns = useRef(0);
  const pointer = useRef({ x: 0, y: 0 });
  const [boxPreview, setBoxPreview] = useState<BoxPreview | null>(null);
  const [containerPreview, setContainerPreview] = useState<ContainerPreview | null>(null);
  const [lightPreview, setLightPreview] = useState<LightPreview | null>(null);
  const [moveTargetId, setMoveTargetId] = useState<string | null>(null);
  useEffect(() => latest.current.onMoveTargetChange?.(moveTargetId), [moveTargetId]);
  const [mountPreview, setMountPreview] = useState<WallMountPreview | null>(null);
  const mountRef = useRef<WallMountPreview | null>(null);
  const moveTargetRef = useRef<string | null>(null);
  const [dragLightId, setDragLightId] = useState<string | null>(null);
  // The poster being dragged and where it would go: another stretch of wall, or (a mounted source) the
  // floor as its box.
  const [dragPosterId, setDragPosterId] = useState<string | null>(null);
  const dragPosterRef = useRef<string | null>(null);
  const [posterTarget, setPosterTarget] = useState<PosterMovePreview | null>(null);
  const posterTargetRef = useRef<PosterMovePreview | null>(null);
  const dragLightRef = useRef<string | null>(null);
  dragLightRef.current = dragLightId;
  const entryDragRef = useRef<EntryDrag | null>(null);
  const previewRef = useRef<{ box: BoxPreview | null; container: ContainerPreview | null; light: LightPreview | null }>(
    {
      box: null,
      container: null,
      light: null,
    },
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
    turns.current = carriedBox?.rotationQuarterTurns ?? carriedContainer?.rotationQuarterTurns ?? 0;
    previewRef.current = { box: null, container: null, light: null };
    moveTargetRef.current = null;
    mountRef.current = null;
    posterTargetRef.current = null;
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

  useFrame(() => {
    const p = latest.current;
    const boxId = p.carryBoxId ?? p.dragBoxId;
    const cabinetId = p.carryCabinetId ?? p.dragCabinetId;
    const lightId = dragLightRef.current;
    const entry = entryDragRef.current;
    const posterId = dragPosterRef.current;
    if (!boxId && !cabinetId && !lightId && !entry && !posterId) return;
    const look = isLookModeActive(canvas);
    const x = look ? 0 : pointer.current.x;
    const y = look ? 0 : pointer.current.y;
    const ray = rayAt(camera, x, y);
    const blocker = dropBlockerDistance(scene, camera, x, y);
    if (posterId) {
      const poster = p.posters.find((candidate) => candidate.id === posterId);
      const aimed = poster ? pickAt(scene, camera, x, y) : null;
      // On a wall (or a poster hanging on it), the poster's own move target; elsewhere a source poster's
      // box looks for its place.
      let hoveredId = aimed?.kind === "wall" ? aimed.segmentId : null;
      if (aimed?.kind === "poster") {
        // Over a poster, the wall cell it covers where the crosshair meets it.
        const hit = {
          x: ray.origin.x + ray.direction.x * aimed.distance,
          z: ray.origin.z + ray.direction.z * aimed.distance,
        };
        hoveredId = nearestCoveredCell(
          p.posters.find((candidate) => candidate.id === aimed.posterId),
          aimed.segmentId,
          hit,
          p.walls,
          p.world.gridWidth,
          p.world.gridDepth,
        );
      }
      const hovered = hoveredId ? p.walls.find((segment) => segment.id === hoveredId) : undefined;
      const target =
        poster && hovered
          ? posterMoveTarget(
              poster,
              hovered,
              p.walls,
              p.posters,
              { x: camera.position.x, z: camera.position.z },
              p.world.gridWidth,
              p.world.gridDepth,
            )
          : null;
      if (!sameWallTarget(posterTargetRef.current, target)) {
        posterTargetRef.current = target;
        setPosterTarget(target);
      }
      const box = poster?.sourceBox;
      const next = box && !target ? boxDropTarget(box, turns.current, ray, p.world, blocker) : null;
      if (!sameBoxPreview(previewRef.current.box, next)) {
        previewRef.current.box = next;
        setBoxPreview(next);
      }
    } else if (entry) {
      const aimed = pickAt(scene, camera, x, y);
      const targetId =
        aimed?.kind === "entry" && aimed.entryKind === "directory" && aimed.entryId !== entry.entryId
          ? aimed.entryId
          : null;
      if (targetId !== entry.targetId) {
        entryDragRef.current = { ...entry, targetId };
        p.onEntryDragChange(entryDragRef.current);
      }
    } else if (boxId) {
      const box = p.world.boxes.find((b) => b.id === boxId);
      // A managed box aimed at another managed folder box goes into it; no placement is previewed then.
      const aimed = box ? pickAt(scene, camera, x, y) : null;
      const target =
        box?.managed && aimed?.kind === "box" && aimed.id !== boxId
          ? p.world.boxes.find((b) => b.id === aimed.id && b.managed && b.sourceKind === "directory")
          : undefined;
      const targetId = target?.id ?? null;
      if (targetId !== moveTargetRef.current) {
        moveTargetRef.current = targetId;
        setMoveTargetId(targetId);
      }
      // Aimed at a wall, with no cabinet slot in the way, the box would be mounted on it.
      const hovered =
        box && !targetId && aimed?.kind === "wall" && cabinetSlotsUnderRay(ray, p.world).length === 0
          ? p.walls.find((s) => s.id === aimed.segmentId)
          : undefined;
      const mount = hovered
        ? wallMountTarget(
            box!.id,
            hovered,
            p.walls,
            p.posters,
            { x: camera.position.x, z: camera.position.z },
            p.world.gridWidth,
            p.world.gridDepth,
          )
        : null;
      if (!sameWallTarget(mountRef.current, mount)) {
        mountRef.current = mount;
        setMountPreview(mount);
      }
      const next = box && !targetId && !mount ? boxDropTarget(box, turns.current, ray, p.world, blocker) : null;
      if (!sameBoxPreview(previewRef.current.box, next)) {
        previewRef.current.box = next;
        setBoxPreview(next);
      }
    } else if (lightId) {
      const next = lightDropTarget(lightId, ray, p.lights, p.world.gridWidth, p.world.gridDepth);
      const old = previewRef.current.light;
      if (!old !== !next || (old && next && (old.gridX !== next.gridX || old.gridZ !== next.gridZ))) {
        previewRef.current.light = next;
        setLightPreview(next);
      }
    } else if (cabinetId) {
      const container = p.world.containers.find((c) => c.id === cabinetId);
      const next = container ? containerPreviewAt(container, turns.current, ray, blocker, p.world) : null;
      const old = previewRef.current.container;
      if (
        !old !== !next ||
        (old &&
          next &&
          (old.gridX !== next.gridX ||
            old.gridZ !== next.gridZ ||
            old.rotationQuarterTurns !== next.rotationQuarterTurns ||
            old.valid !== next.valid))
      ) {
        previewRef.current.container = next;
        setContainerPreview(next);
      }
    }
  });

  useEffect(() => {
    const carrying = () =>
      Boolean(
        latest.current.carryBoxId ||
        latest.current.carryCabinetId ||
        latest.current.dragBoxId ||
        latest.current.dragCabinetId ||
        dragLightRef.current ||
        entryDragRef.current ||
        dragPosterRef.current,
      );
    // A press in look mode on a box, container, light or folder view entry; it becomes a drag after 2
    // pixels of movement.
    const press = {
      kind: null as "box" | "container" | "light" | "entry" | "poster" | null,
      id: "",
      entryKind: "file" as "directory" | "file",
      moved: 0,
    };
    const finish = () => {
      press.kind = null;
      if (entryDragRef.current) {
        entryDragRef.current = null;
        latest.current.onEntryDragChange(null);
      }
      if (latest.current.dragBoxId) latest.current.onDragChange(null);
      if (latest.current.dragCabinetId) latest.current.onCabinetDragChange(null);
      if (dragLightRef.current) {
        dragLightRef.current = null;
        setDragLightId(null);
      }
      if (dragPosterRef.current) {
        dragPosterRef.current = null;
        setDragPosterId(null);
      }
      if (latest.current.carryBoxId || latest.current.carryCabinetId) latest.current.onCarryComplete?.();
    };
    const drop = () => {
      const p = latest.current;
      if (p.readOnly) return finish();
      const boxId = p.carryBoxId ?? p.dragBoxId;
      const entry = entryDragRef.current;
      const posterId = dragPosterRef.current;
      if (posterId) {
        const poster = p.posters.find((candidate) => candidate.id === posterId);
        const target = posterTargetRef.current;
        const place = previewRef.current.box;
        const unchanged = poster && target && target.segmentId === poster.segmentId && target.side === poster.side;
        if (poster && target?.valid) {
          if (!unchanged) p.onMoveWallPoster?.(poster.id, target.segmentId, target.side, target.span);
        } else if (poster?.sourceBox && !target && place?.valid)
          p.onRestoreSourcePoster?.(poster.id, place.gridX, place.gridY, place.gridZ, poster.revision ?? 0);
        else playCue("collision");
      } else if (entry) {
        if (entry.targetId) p.onMoveManagedEntry?.(entry.entryId, entry.entryKind, entry.targetId);
        else playCue("collision");
      } else if (boxId) {
        const preview = previewRef.current.box;
        const box = p.world.boxes.find((b) => b.id === boxId);
        const mount = mountRef.current;
        if (box && moveTargetRef.current) {
          p.onMoveIntoManagedBox?.(box.id, moveTargetRef.current);
        } else if (box && mount) {
          if (mount.valid) p.onMountBoxOnWall?.(box.id, mount.segmentId, mount.side, turns.current, box.revision ?? 0);
          else playCue("collision");
        } else if (box && preview?.valid) {
          const changed =
            preview.gridX !== box.gridX ||
            preview.gridY !== box.gridY ||
            preview.gridZ !== box.gridZ ||
            preview.rotationQuarterTurns !== normaliseQuarterTurns(box.rotationQuarterTurns);
          if (changed)
            p.onMove?.(
              box.id,
              preview.gridX,
              preview.gridY,
              preview.gridZ,
              preview.rotationQuarterTurns,
              box.revision ?? 0,
            );
        } else if (preview) playCue("collision");
      } else if (dragLightRef.current) {
        const preview = previewRef.current.light;
        const light = p.lights.find((l) => l.id === dragLightRef.current);
        if (light && preview?.valid) {
          if (preview.gridX !== light.gridX || preview.gridZ !== light.gridZ)
            p.onMoveLight?.(light.id, preview.gridX, preview.gridZ, light.revision ?? 0);
        } else if (preview) playCue("collision");
      } else if (p.carryCabinetId ?? p.dragCabinetId) {
        const cabinetId = p.carryCabinetId ?? p.dragCabinetId;
        const preview = previewRef.current.container;
        const container = p.world.containers.find((c) => c.id === cabinetId);
        if (container && preview?.valid) {
          const changed =
            preview.gridX !== container.gridX ||
            preview.gridZ !== container.gridZ ||
            preview.rotationQuarterTurns !== normaliseQuarterTurns(container.rotationQuarterTurns);
          if (changed)
            p.onMoveCabinet?.(
              container.id,
              preview.gridX,
              preview.gridZ,
              preview.rotationQuarterTurns,
              container.revision ?? 0,
            );
        } else if (preview) playCue("collision");
      }
      finish();
    };
    const onPointerDown = (event: PointerEvent) => {
      pointer.current = pointerNdc(canvas, event);
      if (event.button !== 0) return;
      if (carrying()) return drop();
      // A press in look mode on a box that carries nothing, a container or a light may become a drag.
      const p = latest.current;
      if (p.readOnly || !isLookModeActive(canvas)) return;
      const target = pickAt(scene, camera, 0, 0);
      press.kind = null;
      press.moved = 0;
      if (target?.kind === "box") {
        const box = p.world.boxes.find((b) => b.id === target.id);
        if (!box || supportsOthers(box, p.world.boxes, p.world.containers)) return;
        press.kind = "box";
        press.id = box.id;
      } else if (target?.kind === "container" || target?.kind === "light") {
        press.kind = target.kind;
        press.id = target.id;
      } else if (target?.kind === "poster" && p.posters.some((poster) => poster.id === target.posterId)) {
        press.kind = "poster";
        press.id = target.posterId;
      } else if (target?.kind === "entry" && p.unpacked?.managed && !event.shiftKey) {
        press.kind = "entry";
        press.id = target.entryId;
        press.entryKind = target.entryKind;
      }
    };
    const onPointerUp = (event: PointerEvent) => {
      if (event.button !== 0) return;
      if (
        latest.current.dragBoxId ||
        latest.current.dragCabinetId ||
        dragLightRef.current ||
        entryDragRef.current ||
        dragPosterRef.current
      )
        drop();
      press.kind = null;
    };
    const startDrag = () => {
      if (press.kind === "box") latest.current.onDragChange(press.id);
      else if (press.kind === "container") latest.current.onCabinetDragChange(press.id);
      else if (press.kind === "light") {
        dragLightRef.current = press.id;
        setDragLightId(press.id);
      } else if (press.kind === "poster") {
        dragPosterRef.current = press.id;
        setDragPosterId(press.id);
      } else if (press.kind === "entry") {
        entryDragRef.current = { entryId: press.id, entryKind: press.entryKind, targetId: null };
        latest.current.onEntryDragChange(entryDragRef.current);
      }
      press.kind = null;
    };
    const onPointerMove = (event: PointerEvent) => {
      if (press.kind && !carrying()) {
        press.moved += Math.abs(event.movementX) + Math.abs(event.movementY);
        if (press.moved >= DRAG_THRESHOLD_PX) startDrag();
      }
      if (isLookModeActive(canvas)) return;
      pointer.current = pointerNdc(canvas, event);
    };
    const turn = (delta: number) => {
      turns.current = normaliseQuarterTurns(turns.current + delta);
      scheduler.requestRender();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (!carrying() || event.repeat) return;
      // A poster's box comes back as it stood; there is nothing to turn.
      if (event.code === "KeyR" && !event.ctrlKey && !event.metaKey && !event.altKey && !dragPosterRef.current) {
        event.preventDefault();
        turn(1);
      } else if (event.code === "Escape") {
        finish();
      }
    };
    const onWheel = (event: WheelEvent) => {
      if (!carrying() || event.deltaY === 0 || dragPosterRef.current) return;
      event.stopImmediatePropagation();
      event.preventDefault();
      turn(Math.sign(event.deltaY));
    };
    canvas.addEventListener("pointerdown", onPointerDown);
    canvas.addEventListener("pointermove", onPointerMove);
    canvas.addEventListener("pointerup", onPointerUp);
    canvas.addEventListener("wheel", onWheel, { capture: true, passive: false });
    window.addEventListener("keydown", onKeyDown);
    return () => {
      canvas.removeEventListener("pointerdown", onPointerDown);
      canvas.removeEventListener("pointermove", onPointerMove);
      canvas.removeEventListener("pointerup", onPointerUp);
      canvas.removeEventListener("wheel", onWheel, { capture: true });
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [canvas, scheduler, scene, camera]);

  const { gridWidth, gridDepth } = props.world;
  const moveTarget = moveTargetId ? props.world.boxes.find((b) => b.id === moveTargetId) : undefined;
  if (carriedBox && moveTarget) {
    const footprint = boxFootprint(moveTarget.size, moveTarget.rotationQuarterTurns);
    const levels = boxExtent(moveTarget.size).levels;
    const centre = footprintCentre(moveTarget.gridX, moveTarget.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
    return (
      <group name="carry-preview" userData={{ preview: { valid: true, reason: "moveInto", targetId: moveTarget.id } }}>
        <lineSegments
          position={[centre.x, (moveTarget.gridY + levels / 2) * BOX_LEVEL_HEIGHT, centre.z]}
          scale={[footprint.x * 1.025, levels * BOX_LEVEL_HEIGHT * 1.025, footprint.z * 1.025]}
          raycast={() => null}
        >
          <edgesGeometry args={[UNIT_BOX]} />
          <lineBasicMaterial color="#fff7d1" />
        </lineSegments>
      </group>
    );
  }
  if (carriedBox && mountPreview && !draggedPoster)
    return (
      <WallTargetPlane
        segmentId={mountPreview.segmentId}
        cellIds={mountPreview.cellIds}
        side={mountPreview.side}
        valid={mountPreview.valid}
        height={MOUNT_PREVIEW_HEIGHT}
        walls={props.walls}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        reason="wallMount"
      />
    );
  if (draggedPoster && posterTarget)
    return (
      <WallTargetPlane
        segmentId={posterTarget.segmentId}
        cellIds={posterTarget.cellIds.length ? posterTarget.cellIds : [posterTarget.segmentId]}
        side={posterTarget.side}
        valid={posterTarget.valid}
        height={draggedPoster.heightMeters ?? WALL_PREVIEW_DEFAULT_HEIGHT}
        walls={props.walls}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        reason="posterMove"
      />
    );
  if (carriedBox && boxPreview) {
    const footprint = boxFootprint(carriedBox.size, boxPreview.rotationQuarterTurns);
    const centre = footprintCentre(boxPreview.gridX, boxPreview.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
    const top = (boxPreview.gridY + boxExtent(carriedBox.size).levels) * BOX_LEVEL_HEIGHT;
    return (
      <group name="carry-preview" userData={{ preview: { valid: boxPreview.valid, reason: boxPreview.reason } }}>
        <BoxGhost
          box={carriedBox}
          at={boxPreview}
          valid={boxPreview.valid}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
        />
        <WorldLabel
          position={[centre.x, top + 0.3, centre.z]}
          eyebrow={translate(
            carriedBox.sourceKind === "file"
              ? boxPreview.valid
                ? "scene.roomScene.filePREVIEW"
                : "scene.roomScene.blockedFILE"
              : boxPreview.valid
                ? "scene.roomScene.movePREVIEW"
                : "scene.roomScene.blocked",
          )}
          title={boxPreview.valid ? carriedBox.name : translateMessage("The box cannot be placed here")}
          emphasised
        />
      </group>
    );
  }
  if (dragLightId && lightPreview) {
    const x = lightPreview.gridX - gridWidth / 2;
    const z = lightPreview.gridZ - gridDepth / 2;
    const colour = lightPreview.valid ? "#FEF08A" : "#EF4444";
    return (
      <group name="carry-preview" userData={{ preview: { valid: lightPreview.valid, reason: "light" } }}>
        <mesh position={[x, WALL_HEIGHT - 0.06, z]} raycast={() => null}>
          <cylinderGeometry args={[0.42, 0.42, 0.1, 28]} />
          <meshStandardMaterial
            color={colour}
            emissive={colour}
            emissiveIntensity={0.6}
            transparent
            opacity={0.62}
            depthWrite={false}
          />
        </mesh>
      </group>
    );
  }
  if (carriedContainer && containerPreview) {
    const footprint = containerFootprint(carriedContainer.kind, containerPreview.rotationQuarterTurns);
    const centre = footprintCentre(
      containerPreview.gridX,
      containerPreview.gridZ,
      footprint.x,
      footprint.z,
      gridWidth,
      gridDepth,
    );
    const height = carriedContainer.kind === "cabinet" ? CABINET_HEIGHT : 0.52;
    const colour = containerPreview.valid ? "#806346" : "#EF4444";
    return (
      <group name="carry-preview">
        <mesh
          position={[centre.x, height / 2, centre.z]}
          scale={[footprint.x, height, footprint.z]}
          raycast={() => null}
        >
          <boxGeometry />
          <meshStandardMaterial color={colour} transparent opacity={0.38} depthWrite={false} />
        </mesh>
        {containerPreview.contents.map((box) => (
          <BoxGhost key={box.id} box={box} at={box} valid gridWidth={gridWidth} gridDepth={gridDepth} />
        ))}
        {!containerPreview.valid && (
          <group position={[centre.x, 0, centre.z]}>
            <BlockedCross sizeX={footprint.x} sizeZ={footprint.z} y={0.03} />
          </group>
        )}
        {!containerPreview.valid && (
          <WorldLabel
            position={[centre.x, height + 0.3, centre.z]}
            title={translate("scene.roomScene.theValueCannotBePlacedHere", {
              value0: translate(carriedContainer.kind === "box" ? "common.organizerBox" : "common.cabinet"),
            })}
            emphasised
          />
        )}
      </group>
    );
  }
  return null;
}
