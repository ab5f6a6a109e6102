// A camera-facing label with an optional eyebrow line. Its size in metres is its pixel size × the distance
// factor / the canvas height; it shows only within its maximum distance and while in view, and holds its
// texture only while within that distance.

import { useFrame, useThree } from "@react-three/fiber";
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import * as THREE from "three";
import { acquireWorldLabel, releaseWorldLabel, type WorldLabelContent } from "./labelTextures";
import { usePreparedLabel } from "./usePreparedLabel";
import { WORLD_LABEL_DISTANCE, WORLD_LABEL_DISTANCE_FACTOR, labelSphereInView, labelWithin } from "./roomMeshes";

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
  // Taken as the label is committed: the frame that brings it near draws it.
  useLayoutEffect(() => {
    const acquired = acquireWorldLabel({ title, eyebrow, eyebrowColor, emphasised });
    setLabel(acquired);
    return () => releaseWorldLabel(acquired.key);
  }, [title, eyebrow, eyebrowColor, emphasised]);
  usePreparedLabel(label?.image.texture ?? null);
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

/** Whether a label at `position` is within `limit` metres, where it holds its texture; while it is, `shown`
 *  is drawn only while a sphere of 1.5 m around the label is in view. Both are checked each frame: turning
 *  the view shows and hides a near label without rendering it again or drawing its texture anew. */
export function useShownWithin(
  position: readonly [number, number, number],
  limit: number,
  shown: RefObject<THREE.Object3D | null>,
): boolean {
  // Judged from where the view stands when the label is made, too: the room draws only on demand, so a
  // label made after the last drawn frame would otherwise wait for the next one (the first of a turn) to
  // learn it is near, and make its texture inside that turn.
  const camera = useThree((state) => state.camera);
  const [near, setNear] = useState(() => labelWithin(camera, position, limit));
  useFrame(({ camera, clock }) => {
    const within = labelWithin(camera, position, limit);
    if (within !== near) setNear(within);
    const object = shown.current;
    // A label judged near from where the view stood at its making (the scene's start, before the walker's
    // pose arrives) hides in this very frame once it is out of reach, not only after its next render.
    if (object) object.visible = within && labelSphereInView(position, viewFrustum(camera, clock.elapsedTime));
  });
  return near;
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
  const group = useRef<THREE.Group>(null);
  const near = useShownWithin(position, limit, group);
  return (
    <group ref={group} position={[position[0], position[1], position[2]]}>
      {near && (
        <LabelSprite content={content} canvasHeight={canvasHeight} distanceFactor={distanceFactor} opacity={opacity} />
      )}
    </group>
  );
}
