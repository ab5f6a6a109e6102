// The ghost of a carried box at the place it would take, and the red cross under a blocked place.

import * as THREE from "three";
import { BOX_LEVEL_HEIGHT, boxExtent, boxFootprint, footprintCentre, quarterTurnAngle } from "../geometry";
import { useGraphics } from "../sceneSettings";
import type { RoomBox } from "../types";
import { fileBoxParts, fileKindOf } from "../boxAppearance";
import { PART_GEOMETRIES, partScale } from "./boxMeshes";

export const UNIT_BOX = new THREE.BoxGeometry(1, 1, 1);

export function BoxGhost({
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
export function BlockedCross({ sizeX, sizeZ, y }: { sizeX: number; sizeZ: number; y: number }) {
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
