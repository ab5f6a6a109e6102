// An opened box: its lid swung open and its folder's page standing in front of it, folders as small
// boxes on an arc and files as books above them, each labelled; the focused and selected entries glow,
// the folder a dragged entry would move into glows green. Each entry's model names the entry for picking,
// so that a double-click opens it.

import { useEffect, useState } from "react";
import { translate } from "../../client";
import { bookColours, fileKindLabelKey, fileKindOf } from "../boxAppearance";
import {
  entryHighlight,
  entryToWorld,
  filePlacement,
  folderPlacement,
  isOldFolder,
  type EntryMarks,
} from "../folderViewLayout";
import { quarterTurnAngle } from "../geometry";
import type { RoomBox } from "../types";
import { boxPlacement } from "./boxMeshes";
import { BookModel, FolderModel, PLAIN, entryPick } from "./EntryModels";
import { FolderLid } from "./FolderLid";
import type { UnpackedBox } from "./unpackedBox";
import { WorldLabel } from "./WorldLabel";

export type { UnpackedBox, UnpackedEntry } from "./unpackedBox";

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
      <FolderLid box={box} open={unpacked !== null} gridWidth={gridWidth} gridDepth={gridDepth} />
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
                label={labels ? { text: entry.name, viewPoint: entryToWorld(centre, turn, placed.position) } : null}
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
              position={entryToWorld(centre, turn, [0, top + 0.75, 0])}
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
                position={entryToWorld(centre, turn, [x, y + 0.55 * placed.scale, z])}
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
                position={entryToWorld(centre, turn, [x, y + 0.55, z])}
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
