// The preview of a screen being moved: its plane and outline where it would stand and its footprint on the
// floor, green where it may stand and red where it may not, with a caption above.

import * as THREE from "three";
import { translate } from "../../client";
import type { SurfaceMoveTarget } from "../surfaceMove";
import { surfaceFootprint, surfacePreviewCaption, surfaceTransformFor } from "../spatialSurfaces";
import { WorldLabel } from "./WorldLabel";

const VALID_COLOR = "#34D399";
const BLOCKED_COLOR = "#EF4444";

export function SurfacePreview({
  preview,
  gridWidth,
  gridDepth,
}: {
  preview: SurfaceMoveTarget;
  gridWidth: number;
  gridDepth: number;
}) {
  const t = surfaceTransformFor(preview.cell, gridWidth, gridDepth, preview.width, preview.height);
  const color = preview.valid ? VALID_COLOR : BLOCKED_COLOR;
  const size = surfaceFootprint(preview.width, preview.cell.turns);
  const caption = surfacePreviewCaption(preview.valid, preview.width, preview.cell.turns, translate);
  const flag = { surfacePreview: true };
  return (
    <group>
      <group position={[t.x, t.y, t.z]} rotation={[0, t.rotationY, 0]}>
        <mesh userData={flag} raycast={() => null}>
          <planeGeometry args={[t.width, t.height]} />
          {/* One plane: drawn once a frame, not back faces then front faces. */}
          <meshBasicMaterial
            color={color}
            transparent
            opacity={0.38}
            side={THREE.DoubleSide}
            forceSinglePass
            depthWrite={false}
          />
        </mesh>
        <mesh userData={flag} raycast={() => null}>
          <planeGeometry args={[t.width + 0.05, t.height + 0.05]} />
          <meshBasicMaterial color={color} wireframe />
        </mesh>
      </group>
      <mesh position={[t.x, 0.02, t.z]} rotation={[-Math.PI / 2, 0, 0]} userData={flag} raycast={() => null}>
        <planeGeometry args={[size.x, size.z]} />
        <meshBasicMaterial color={color} transparent opacity={0.32} depthWrite={false} />
      </mesh>
      <WorldLabel position={[t.x, t.height + 0.35, t.z]} title={caption} eyebrow={null} emphasised={false} />
    </group>
  );
}
