// The models of a folder view's entries: a folder as a small box with its lid (faded when old, its name on
// its sides), a file as a book in its kind's colours; each glows as the entry is focused, chosen or the
// move target, and carries the entry for picking.

import type { BookColours } from "../boxAppearance";
import { folderModelLabel, surfaceLabelFaces } from "../boxAppearance";
import type { EntryHighlight, EntryPlacement } from "../folderViewLayout";
import type { UnpackedEntry } from "./unpackedBox";
import { SurfaceLabels } from "./SurfaceLabels";

/** What picking reads from an entry's group. */
export const entryPick = (entry: UnpackedEntry) => ({ entryId: entry.id, entryKind: entry.kind });
const NO_PICK = {};

const ORIGIN = [0, 0, 0] as const;

export const PLAIN: EntryHighlight = { glow: "#000000", body: 0, lid: 0, opacity: 1, moveTarget: false };

export function FolderModel({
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

export function BookModel({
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
