// Carrying a box or a storage container through the room: the preview follows the crosshair (or the
// pointer outside look mode), R turns it, a click drops it where the placement rules allow, and a
// blocked place plays the collision cue and sends nothing.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useRef, useState } from "react";
import * as THREE from "three";
import { playCue, translate, translateMessage } from "../../client";
import {
  BOX_LEVEL_HEIGHT,
  boxExtent,
  boxFootprint,
  containerFootprint,
  footprintCentre,
  normaliseQuarterTurns,
} from "../geometry";
import { isLookModeActive } from "../lookMode";
import {
  supportsOthers,
  BLOCKED_STANDOFF,
  boxDropTarget,
  carriedContents,
  containerPlacementReason,
  type BoxPreview,
  type PlacementReason,
  type PlacementWorld,
} from "../placement";
import { useRenderScheduler } from "../sceneSettings";
import type { RoomBox, StorageContainer } from "../types";
import { dropBlockerDistance, pickAt, rayAt } from "./picking";

/** Less movement than this between press and release is a click, not a drag. */
const DRAG_THRESHOLD_PX = 2;
import { WorldLabel } from "./WorldLabel";

export interface CarryCallbacks {
  onMove?: (boxId: string, gridX: number, gridY: number, gridZ: number, turns: number, revision: number) => void;
  onMoveCabinet?: (id: string, gridX: number, gridZ: number, turns: number, revision: number) => void;
  onCarryComplete?: () => void;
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
  world: PlacementWorld;
  readOnly: boolean;
}

const CABINET_HEIGHT = 4 * BOX_LEVEL_HEIGHT;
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
  const footprint = containerFootprint(container.kind, turns);
  if (ray.direction.y >= -1e-9) return null;
  const t = -ray.origin.y / ray.direction.y;
  const len = Math.hypot(ray.direction.x, ray.direction.y, ray.direction.z);
  let reach = t;
  let blocked = false;
  if (t * len > blocker + 0.02) {
    reach = Math.max(0, blocker - BLOCKED_STANDOFF) / len;
    blocked = true;
  }
  const x = ray.origin.x + reach * ray.direction.x;
  const z = ray.origin.z + reach * ray.direction.z;
  const clamp = (v: number, hi: number) => Math.min(Math.max(v, 0), Math.max(0, hi));
  const target = {
    gridX: clamp(Math.round(x + world.gridWidth / 2 - footprint.x / 2), world.gridWidth - footprint.x),
    gridZ: clamp(Math.round(z + world.gridDepth / 2 - footprint.z / 2), world.gridDepth - footprint.z),
    rotationQuarterTurns: normaliseQuarterTurns(turns),
  };
  const reason = blocked ? "wall" : containerPlacementReason(container, target, world, true);
  return {
    containerId: container.id,
    ...target,
    valid: reason === "none",
    reason,
    contents: carriedContents(container, target, world.boxes),
  };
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
  const footprint = boxFootprint(box.size, at.rotationQuarterTurns);
  const levels = boxExtent(box.size).levels;
  const centre = footprintCentre(at.gridX, at.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
  const y = (at.gridY + levels / 2) * BOX_LEVEL_HEIGHT;
  const colour = valid ? box.color : "#EF4444";
  return (
    <group position={[centre.x, y, centre.z]}>
      <mesh scale={[footprint.x - 0.05, levels * BOX_LEVEL_HEIGHT - 0.05, footprint.z - 0.05]} raycast={() => null}>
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
      <lineSegments
        scale={[footprint.x * 1.015, levels * BOX_LEVEL_HEIGHT * 1.015, footprint.z * 1.015]}
        raycast={() => null}
      >
        <edgesGeometry args={[new THREE.BoxGeometry(1, 1, 1)]} />
        <lineBasicMaterial color={valid ? "#FEF08A" : "#FECACA"} />
      </lineSegments>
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
  const previewRef = useRef<{ box: BoxPreview | null; container: ContainerPreview | null }>({
    box: null,
    container: null,
  });

  const movingBoxId = props.carryBoxId ?? props.dragBoxId;
  const carriedBox = movingBoxId ? (props.world.boxes.find((b) => b.id === movingBoxId) ?? null) : null;
  const carriedContainer = props.carryCabinetId
    ? (props.world.containers.find((c) => c.id === props.carryCabinetId) ?? null)
    : null;

  // Each carry starts from the object's own turn.
  useEffect(() => {
    turns.current = carriedBox?.rotationQuarterTurns ?? carriedContainer?.rotationQuarterTurns ?? 0;
    previewRef.current = { box: null, container: null };
    setBoxPreview(null);
    setContainerPreview(null);
    // Only a new carried object resets the turn.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [movingBoxId, props.carryCabinetId]);

  useEffect(() => {
    scheduler.keepAlive("carry", Boolean(movingBoxId || props.carryCabinetId));
    return () => scheduler.keepAlive("carry", false);
  }, [scheduler, movingBoxId, props.carryCabinetId]);

  useFrame(() => {
    const p = latest.current;
    const boxId = p.carryBoxId ?? p.dragBoxId;
    if (!boxId && !p.carryCabinetId) return;
    const look = isLookModeActive(canvas);
    const x = look ? 0 : pointer.current.x;
    const y = look ? 0 : pointer.current.y;
    const ray = rayAt(camera, x, y);
    const blocker = dropBlockerDistance(scene, camera, x, y);
    if (boxId) {
      const box = p.world.boxes.find((b) => b.id === boxId);
      const next = box ? boxDropTarget(box, turns.current, ray, p.world, blocker) : null;
      if (!sameBoxPreview(previewRef.current.box, next)) {
        previewRef.current.box = next;
        setBoxPreview(next);
      }
    } else if (p.carryCabinetId) {
      const container = p.world.containers.find((c) => c.id === p.carryCabinetId);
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
      Boolean(latest.current.carryBoxId || latest.current.carryCabinetId || latest.current.dragBoxId);
    const press = { boxId: null as string | null, moved: 0 };
    const finish = () => {
      press.boxId = null;
      if (latest.current.dragBoxId) latest.current.onDragChange(null);
      if (latest.current.carryBoxId || latest.current.carryCabinetId) latest.current.onCarryComplete?.();
    };
    const drop = () => {
      const p = latest.current;
      if (p.readOnly) return finish();
      const boxId = p.carryBoxId ?? p.dragBoxId;
      if (boxId) {
        const preview = previewRef.current.box;
        const box = p.world.boxes.find((b) => b.id === boxId);
        if (box && preview?.valid) {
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
      } else if (p.carryCabinetId) {
        const preview = previewRef.current.container;
        const container = p.world.containers.find((c) => c.id === p.carryCabinetId);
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
      const rect = canvas.getBoundingClientRect();
      pointer.current.x = ((event.clientX - rect.left) / Math.max(1, rect.width)) * 2 - 1;
      pointer.current.y = -(((event.clientY - rect.top) / Math.max(1, rect.height)) * 2 - 1);
      if (event.button !== 0) return;
      if (carrying()) return drop();
      // A press in look mode on a box that carries nothing may become a drag.
      const p = latest.current;
      if (p.readOnly || !isLookModeActive(canvas)) return;
      const target = pickAt(scene, camera, 0, 0);
      const box = target?.kind === "box" ? p.world.boxes.find((b) => b.id === target.id) : undefined;
      if (!box || supportsOthers(box, p.world.boxes, p.world.containers)) return;
      press.boxId = box.id;
      press.moved = 0;
    };
    const onPointerUp = (event: PointerEvent) => {
      if (event.button !== 0) return;
      if (latest.current.dragBoxId) drop();
      press.boxId = null;
    };
    const onPointerMove = (event: PointerEvent) => {
      if (press.boxId && !latest.current.dragBoxId) {
        press.moved += Math.abs(event.movementX) + Math.abs(event.movementY);
        if (press.moved >= DRAG_THRESHOLD_PX) latest.current.onDragChange(press.boxId);
      }
      if (isLookModeActive(canvas)) return;
      const rect = canvas.getBoundingClientRect();
      pointer.current.x = ((event.clientX - rect.left) / Math.max(1, rect.width)) * 2 - 1;
      pointer.current.y = -(((event.clientY - rect.top) / Math.max(1, rect.height)) * 2 - 1);
    };
    const turn = (delta: number) => {
      turns.current = normaliseQuarterTurns(turns.current + delta);
      scheduler.requestRender();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (!carrying() || event.repeat) return;
      if (event.code === "KeyR" && !event.ctrlKey && !event.metaKey && !event.altKey) {
        event.preventDefault();
        turn(1);
      } else if (event.code === "Escape") {
        finish();
      }
    };
    const onWheel = (event: WheelEvent) => {
      if (!carrying() || event.deltaY === 0) return;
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
