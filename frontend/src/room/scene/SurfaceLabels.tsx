// Text plates on the faces of an object: a folder box's four sides carry its name. The four plates of one
// object are one mesh over one shared texture; they show only within 11 m and while in view, and hold
// their texture only while they show.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import * as THREE from "three";
import type { SurfaceLabelFace } from "../boxAppearance";
import { SURFACE_LABEL_DISTANCE, SURFACE_LABEL_MATERIAL, surfaceLabelGeometry } from "./roomMeshes";
import { acquireSurfaceLabelTexture, releaseSurfaceLabelTexture } from "./labelTextures";
import { usePreparedLabel } from "./usePreparedLabel";
import { useShownWithin } from "./WorldLabel";

function Plates({
  faces,
  text,
  background,
  opacity,
  onOpaqueBody,
}: {
  faces: readonly SurfaceLabelFace[];
  text: string;
  background: string;
  opacity: number;
  onOpaqueBody: boolean;
}) {
  const [texture, setTexture] = useState<THREE.CanvasTexture | null>(null);
  // Taken as the label is committed, so that the frame that first shows its box shows its name too (a
  // passive effect may run only after that frame, and on a software renderer each frame more is a long one).
  useLayoutEffect(() => {
    const acquired = acquireSurfaceLabelTexture(text, background);
    setTexture(acquired.texture);
    return () => releaseSurfaceLabelTexture(acquired.key);
  }, [text, background]);
  // The faces are rebuilt with each render of the owner; their numbers decide the geometry.
  const shape = JSON.stringify(faces);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const geometry = useMemo(() => surfaceLabelGeometry(faces), [shape]);
  useEffect(() => () => geometry.dispose(), [geometry]);
  usePreparedLabel(texture);
  if (!texture) return null;
  return (
    <mesh geometry={geometry} raycast={() => undefined} renderOrder={5}>
      <meshBasicMaterial map={texture} opacity={opacity} {...SURFACE_LABEL_MATERIAL} forceSinglePass={onOpaqueBody} />
    </mesh>
  );
}

/** The plates of one object standing at `position`, turned by `yaw`, its faces given in its own frame. */
export function SurfaceLabels({
  position,
  yaw,
  viewPoint = position,
  faces,
  text,
  background,
  opacity = 1,
  onOpaqueBody = false,
}: {
  position: readonly [number, number, number];
  yaw: number;
  /** Where the object stands in the room, when `position` is in a parent's frame. */
  viewPoint?: readonly [number, number, number];
  faces: readonly SurfaceLabelFace[];
  text: string;
  /** The colour of the face behind the text, which decides the ink. */
  background: string;
  opacity?: number;
  /**
   * The plates lie on the faces of an opaque body, which hides every plate turned away from the camera.
   * three.js draws a see-through two-sided material twice a frame, its back faces and then its front
   * faces, and looks up its program again for each (a parameters record, a joined key string and a new
   * uniforms list every time); on an opaque body that order cannot show, so the plates are drawn once.
   */
  onOpaqueBody?: boolean;
}) {
  const group = useRef<THREE.Group>(null);
  const near = useShownWithin(viewPoint, SURFACE_LABEL_DISTANCE, group);
  return (
    <group ref={group} position={[position[0], position[1], position[2]]} rotation={[0, yaw, 0]}>
      {near && (
        <Plates faces={faces} text={text} background={background} opacity={opacity} onOpaqueBody={onOpaqueBody} />
      )}
    </group>
  );
}
