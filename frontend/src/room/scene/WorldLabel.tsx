// A camera-facing label with an optional eyebrow line. Its size in metres is its pixel size × the distance
// factor / the canvas height; it shows only within its maximum distance and while in view, and holds its
// texture only while it shows.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useState } from "react";
import * as THREE from "three";
import { acquireWorldLabel, releaseWorldLabel, type WorldLabelContent } from "./labelTextures";
import { WORLD_LABEL_DISTANCE, WORLD_LABEL_DISTANCE_FACTOR, labelInView } from "./roomMeshes";

export const DEFAULT_DISTANCE_FACTOR = WORLD_LABEL_DISTANCE_FACTOR;

const frustum = new THREE.Frustum();
const projection = new THREE.Matrix4();
let frustumFrame = -1;

function viewFrustum(camera: THREE.Camera, frame: number): THREE.Frustum {
  if (frame !== frustumFrame) {
    frustumFrame = frame;
    projection.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
    frustum.setFromProjectionMatrix(projection);
  }
  return frustum;
}

export interface WorldLabelProps extends WorldLabelContent {
  position: readonly [number, number, number];
  distanceFactor?: number;
  maxDistance?: number;
  /** Fainter for an unavailable or clean-up-selected box. */
  opacity?: number;
}

function LabelSprite({
  content,
  canvasHeight,
  distanceFactor,
  opacity,
}: {
  content: WorldLabelContent;
  canvasHeight: number;
  distanceFactor: number;
  opacity: number;
}) {
  const [label, setLabel] = useState<ReturnType<typeof acquireWorldLabel> | null>(null);
  const { title, eyebrow, eyebrowColor, emphasised } = content;
  useEffect(() => {
    const acquired = acquireWorldLabel({ title, eyebrow, eyebrowColor, emphasised });
    setLabel(acquired);
    return () => releaseWorldLabel(acquired.key);
  }, [title, eyebrow, eyebrowColor, emphasised]);
  if (!label) return null;
  const scale = distanceFactor / Math.max(1, canvasHeight);
  return (
    <sprite
      scale={[label.image.width * scale, label.image.height * scale, 1]}
      raycast={() => undefined}
      renderOrder={10}
    >
      <spriteMaterial map={label.image.texture} transparent depthWrite={false} opacity={opacity} />
    </sprite>
  );
}

/** Whether a label at `position` shows: within `limit` metres and a sphere of 1.5 m around it in view,
 *  checked each frame. */
export function useShownWithin(position: readonly [number, number, number], limit: number): boolean {
  const [shown, setShown] = useState(false);
  useFrame(({ camera, clock }) => {
    const visible = labelInView(camera, position, limit, () => viewFrustum(camera, clock.elapsedTime));
    if (visible !== shown) setShown(visible);
  });
  return shown;
}

export function WorldLabel({
  position,
  distanceFactor = DEFAULT_DISTANCE_FACTOR,
  maxDistance,
  opacity = 1,
  ...content
}: WorldLabelProps) {
  const canvasHeight = useThree((state) => state.size.height);
  const limit = maxDistance ?? Math.max(7, (distanceFactor / DEFAULT_DISTANCE_FACTOR) * WORLD_LABEL_DISTANCE);
  const shown = useShownWithin(position, limit);
  return (
    <group position={[position[0], position[1], position[2]]}>
      {shown && (
        <LabelSprite content={content} canvasHeight={canvasHeight} distanceFactor={distanceFactor} opacity={opacity} />
      )}
    </group>
  );
}
