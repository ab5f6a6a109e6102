// An opened box: its lid swung open and its folder's page standing in front of it, folders as small
// boxes on an arc and files as books above them, each labelled; the focused and selected entries glow,
// the folder a dragged entry would move into glows green. Each entry's model names the entry for picking,
// so that a double-click opens it.

import { useFrame } from "@react-three/fiber";
import { useEffect, useRef, useState } from "react";
import * as THREE from "three";

import {
  filePlacement,
  folderPlacement,
  entryHighlight,
  isOldFolder,
  LID_OPEN_ANGLE,
  type EntryHighlight,
  type EntryMarks,
  lidAngleStep,
  type EntryPlacement,
} from "../folderViewLayout";
import { useRenderScheduler } from "../sceneSettings";
import type { RoomBox } from "../types";
import { translate } from "../../client";
import {
  bookColours,
  fileKindLabelKey,
  fileKindOf,
  folderBoxShape,
  folderModelLabel,
  surfaceLabelFaces,
  type BookColours,
} from "../boxAppearance";
import { boxExtent, quarterTurnAngle } from "../geometry";
import { boxPlacement } from "./boxMeshes";
import { SurfaceLabels } from "./SurfaceLabels";
import { WorldLabel } from "./WorldLabel";

export interface UnpackedEntry {
  id: string;
  name: string;
  kind: "directory" | "file";
  directEntryCount?: number | null;
  modifiedAt?: number | null;
}

/** The opened box as the room draws it. */
export interface UnpackedBox {
  boxId: string;
  folderName: string;
  entries: readonly UnpackedEntry[];
  loading: boolean;
  nested: boolean;
  focusedEntryId: string | null;
  /** A managed box's folder: its entries can be selected and dragged onto its folders. */
  managed?: boolean;
  /** The entries chosen with Shift+click. */
  selectedEntryIds?: readonly string[];
}

function toWorld(
  centre: { x: number; z: number },
  angle: number,
  [x, y, z]: readonly [number, number, number],
): [number, number, number] {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return [centre.x + x * cos + z * sin, y, centre.z - x * sin + z * cos];
}

function Lid({
  box,
  open,
  gridWidth,
  gridDepth,
}: {
  box: RoomBox;
  open: boolean;
  gridWidth: number;
  gridDepth: number;
}) {
  const scheduler = useRenderScheduler();
  const hinge = useRef<THREE.Group>(null);
  const angle = useRef(0);
  const target = open ? LID_OPEN_ANGLE : 0;
  const reason = `box-lid:${box.id}`;
  useEffect(() => {
    scheduler.keepAlive(reason, true);
    return () => scheduler.keepAlive(reason, false);
  }, [scheduler, reason, target]);
  useFrame((_, delta) => {
    if (!hinge.current) return;
    angle.current = lidAngleStep(angle.current, target, Math.min(delta, 0.1));
    hinge.current.rotation.x = angle.current;
    if (angle.current === target) scheduler.keepAlive(reason, false);
  });
  const p = boxPlacement(box, gridWidth, gridDepth);
  const extent = boxExtent(box.size);
  const shape = folderBoxShape(extent.x - 0.05, p.sizeY - 0.05, extent.z - 0.05, { newItems: false });
  const [w, , d] = shape.lid.size;
  return (
    <group position={[p.x, p.y, p.z]} rotation={[0, quarterTurnAngle(box.rotationQuarterTurns), 0]}>
      <mesh position={[0, shape.innerFloor.y, 0]} rotation={[-Math.PI / 2, 0, 0]}>
        <planeGeometry args={[shape.innerFloor.width, shape.innerFloor.depth]} />
        <meshStandardMaterial color={open ? "#050505" : "#3f321f"} />
      </mesh>
      <group ref={hinge} position={shape.hinge}>
        <mesh position={shape.lid.position} castShadow>
          <boxGeometry args={[w, shape.lidThickness, d]} />
          <meshStandardMaterial color={box.color} roughness={0.66} emissive={box.color} emissiveIntensity={0.16} />
        </mesh>
      </group>
    </group>
  );
}

/** The clock that decides which folders are old, read again every minute. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), OLD_CLOCK_INTERVAL_MS);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

const OLD_CLOCK_INTERVAL_MS = 60_000;

/** What picking reads from an entry's group. */
const entryPick = (entry: UnpackedEntry) => ({ entryId: entry.id, entryKind: entry.kind });
const NO_PICK = {};

const ORIGIN = [0, 0, 0] as const;

const PLAIN: EntryHighlight = { glow: "#000000", body: 0, lid: 0, opacity: 1, moveTarget: false };

function FolderModel({
  placement,
  old,
  highlight,
  pick,
  label = null,
}: {
  placement: EntryPlacement;
  old: boolean;
  highlight: EntryHighlight;
  pick?: ReturnType<typeof entryPick>;
  /** The name on its four sides, with where the model stands in the room. */
  label?: { text: string; viewPoint: readonly [number, number, number] } | null;
}) {
  const s = placement.scale;
  const faint = highlight.opacity < 1;
  const body = old ? "#8c7652" : "#d9a83e";
  return (
    <group position={placement.position} rotation={placement.rotation} userData={pick ?? NO_PICK}>
      {label && (
        <SurfaceLabels
          position={ORIGIN}
          yaw={0}
          viewPoint={label.viewPoint}
          faces={surfaceLabelFaces(0.62 * s, 0.56 * s, folderModelLabel(0.46 * s))}
          text={label.text}
          background={body}
          opacity={highlight.opacity}
        />
      )}
      <mesh castShadow>
        <boxGeometry args={[0.62 * s, 0.46 * s, 0.56 * s]} />
        <meshStandardMaterial
          color={body}
          roughness={old ? 0.93 : 0.72}
          emissive={highlight.glow}
          emissiveIntensity={highlight.body}
          transparent={faint}
          opacity={highlight.opacity}
        />
      </mesh>
      <mesh position={[0, 0.23 * s + 0.0375 * s, 0]} rotation={[-0.12, 0, 0]} castShadow>
        <boxGeometry args={[0.66 * s, 0.075 * s, 0.59 * s]} />
        <meshStandardMaterial
          color={old ? "#a88e5b" : "#edc45f"}
          roughness={old ? 0.93 : 0.72}
          emissive={highlight.glow}
          emissiveIntensity={highlight.lid}
          transparent={faint}
          opacity={highlight.opacity}
        />
      </mesh>
      {old && (
        <mesh position={[0, 0.23 * s + 0.08 * s, 0]} rotation={[-0.12 - Math.PI / 2, 0, 0]}>
          <planeGeometry args={[0.64 * s, 0.57 * s]} />
          <meshStandardMaterial color="#ddd0ad" transparent opacity={0.28} depthWrite={false} />
        </mesh>
      )}
    </group>
  );
}

function BookModel({
  placement,
  colours,
  highlight,
  pick,
}: {
  placement: EntryPlacement;
  colours: BookColours;
  highlight: EntryHighlight;
  pick: ReturnType<typeof entryPick>;
}) {
  const glow = highlight.glow;
  const faint = highlight.opacity < 1;
  return (
    <group position={placement.position} rotation={placement.rotation} userData={pick}>
      <mesh castShadow>
        <boxGeometry args={[0.58, 0.78, 0.14]} />
        <meshStandardMaterial
          color={colours.page}
          emissive={glow}
          emissiveIntensity={highlight.body}
          transparent={faint}
          opacity={highlight.opacity}
        />
      </mesh>
      {[-0.0825, 0.0825].map((z) => (
        <mesh key={z} position={[0, 0, z]}>
          <boxGeometry args={[0.6, 0.8, 0.025]} />
          <meshStandardMaterial
            color={colours.cover}
            emissive={glow}
            emissiveIntensity={highlight.lid}
            transparent={faint}
            opacity={highlight.opacity}
          />
        </mesh>
      ))}
      <mesh position={[-0.3, 0, 0]}>
        <boxGeometry args={[0.03, 0.8, 0.19]} />
        <meshStandardMaterial color={colours.spine} />
      </mesh>
      <mesh position={[0.05, 0.1, 0.096]}>
        <boxGeometry args={[0.04, 0.6, 0.004]} />
        <meshStandardMaterial color="#fff8dc" />
      </mesh>
    </group>
  );
}

export function FolderView({
  box,
  unpacked,
  gridWidth,
  gridDepth,
  labels,
  entryDrag = null,
}: {
  box: RoomBox;
  unpacked: UnpackedBox | null;
  gridWidth: number;
  gridDepth: number;
  labels: boolean;
  entryDrag?: { entryId: string; targetId: string | null } | null;
}) {
  const p = boxPlacement(box, gridWidth, gridDepth);
  const top = p.y + p.sizeY / 2;
  const turn = quarterTurnAngle(box.rotationQuarterTurns);
  const marks: EntryMarks = {
    focusedId: unpacked?.focusedEntryId ?? null,
    selectedIds: unpacked?.selectedEntryIds ?? [],
    dragTargetId: entryDrag?.targetId ?? null,
    draggedId: entryDrag?.entryId ?? null,
  };
  const centre = { x: p.x, z: p.z };
  const now = useMinuteClock();
  const entries = unpacked && !unpacked.loading ? unpacked.entries : [];
  const folders = entries.filter((e) => e.kind === "directory");
  const files = entries.filter((e) => e.kind === "file");
  return (
    <>
      <Lid box={box} open={unpacked !== null} gridWidth={gridWidth} gridDepth={gridDepth} />
      {unpacked && (
        <group position={[p.x, 0, p.z]} rotation={[0, turn, 0]}>
          {unpacked.nested && (
            <FolderModel
              placement={{ position: [0, top + 0.27, 0], rotation: [0, 0, 0], scale: 0.94 }}
              old={false}
              highlight={PLAIN}
            />
          )}
          {folders.map((entry, i) => {
            const placed = folderPlacement(i, folders.length, top, entry.directEntryCount);
            return (
              <FolderModel
                key={entry.id}
                placement={placed}
                old={isOldFolder(entry.modifiedAt, now)}
                highlight={entryHighlight(entry.id, marks)}
                pick={entryPick(entry)}
                label={labels ? { text: entry.name, viewPoint: toWorld(centre, turn, placed.position) } : null}
              />
            );
          })}
          {files.map((entry, i) => (
            <BookModel
              key={entry.id}
              placement={filePlacement(i, files.length, top)}
              colours={bookColours(entry.name)}
              highlight={entryHighlight(entry.id, marks)}
              pick={entryPick(entry)}
            />
          ))}
        </group>
      )}
      {unpacked && labels && (
        <>
          {unpacked.nested && (
            <WorldLabel
              position={toWorld(centre, turn, [0, top + 0.75, 0])}
              title={unpacked.folderName}
              distanceFactor={8}
            />
          )}
          {folders.map((entry, i) => {
            const placed = folderPlacement(i, folders.length, top, entry.directEntryCount);
            const [x, y, z] = placed.position;
            const old = isOldFolder(entry.modifiedAt, now);
            const target = entry.id === marks.dragTargetId;
            // The name stands on the folder's sides; above it only for an old folder or the move target.
            if (!old && !target) return null;
            return (
              <WorldLabel
                key={entry.id}
                position={toWorld(centre, turn, [x, y + 0.55 * placed.scale, z])}
                title={entry.name}
                eyebrow={
                  target ? translate("scene.folderView.moveHERE") : old ? translate("scene.folderView.old") : null
                }
                eyebrowColor={target ? "#8ff0c4" : "#e7d6aa"}
                emphasised={entry.id === unpacked.focusedEntryId || target}
                distanceFactor={4.5}
              />
            );
          })}
          {files.map((entry, i) => {
            const [x, y, z] = filePlacement(i, files.length, top).position;
            return (
              <WorldLabel
                key={entry.id}
                position={toWorld(centre, turn, [x, y + 0.55, z])}
                title={entry.name}
                eyebrow={`◆ ${translate(fileKindLabelKey(fileKindOf(entry.name)))}`}
                eyebrowColor={bookColours(entry.name).cover}
                emphasised={entry.id === unpacked.focusedEntryId}
                distanceFactor={4.5}
                maxDistance={9}
              />
            );
          })}
        </>
      )}
    </>
  );
}
