// The carried box at its old place, drawn faint as moving while its preview shows where it would go.

import type { RoomBox } from "../types";
import { boxLook } from "../boxAppearance";
import { boxPlacement } from "./boxMeshes";

export function CarriedGhost({
  box,
  gridWidth,
  gridDepth,
  transparencyEnabled,
}: {
  box: RoomBox;
  gridWidth: number;
  gridDepth: number;
  transparencyEnabled: boolean;
}) {
  const p = boxPlacement(box, gridWidth, gridDepth);
  const look = boxLook({ moving: true, available: true, busy: false, cleanupSelected: false, transparencyEnabled });
  return (
    <mesh position={[p.x, p.y, p.z]} scale={[p.sizeX - 0.05, p.sizeY - 0.05, p.sizeZ - 0.05]} raycast={() => null}>
      <boxGeometry />
      <meshStandardMaterial
        color={box.color}
        transparent={look.transparent}
        opacity={look.opacity}
        depthWrite={look.depthWrite}
      />
    </mesh>
  );
}
