// Text plates on the faces of an object: a folder box's four sides carry its name. The four plates of one
// object are one mesh over one shared texture; they show only within 11 m and while in view, and hold
// their texture only while they show.

import { useEffect, useMemo, useState } from "react";
import * as THREE from "three";
import type { SurfaceLabelFace } from "../boxAppearance";
import { acquireSurfaceLabelTexture, releaseSurfaceLabelTexture } from "./labelTextures";
import { useShownWithin } from "./WorldLabel";

const SURFACE_LABEL_DISTANCE = 11;

/** The plates as one geometry: a quad per face, turned to face outwards, its texture the whole plate. */
export function surfaceLabelGeometry(faces: readonly SurfaceLabelFace[]): THREE.BufferGeometry {
  const positions = new Float32Array(faces.length * 12);
  const uvs = new Float32Array(faces.length * 8);
  const indices: number[] = [];
  const corner = new THREE.Vector3();
  faces.forEach((face, i) => {
    const turn = new THREE.Matrix4()
      .makeTranslation(...face.centre)
      .multiply(new THREE.Matrix4().makeRotationY(face.yaw));
    const corners: [number, number, number, number][] = [
      [-face.width / 2, -face.height / 2, 0, 0],
      [face.width / 2, -face.height / 2, 1, 0],
      [-face.width / 2, face.height / 2, 0, 1],
      [face.width / 2, face.height / 2, 1, 1],
    ];
    corners.forEach(([x, y, u, v], j) => {
      corner.set(x, y, 0).applyMatrix4(turn);
      positions.set([corner.x, corner.y, corner.z], (i * 4 + j) * 3);
      uvs.set([u, v], (i * 4 + j) * 2);
    });
    const a = i * 4;
    indices.push(a, a + 1, a + 2, a + 2, a + 1, a + 3);
  });
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("uv", new THREE.BufferAttribute(uvs, 2));
  geometry.setIndex(indices);
  geometry.computeBoundingSphere();
  return geometry;
}

function Plates({
  faces,
  text,
  background,
  opacity,
}: {
  faces: readonly SurfaceLabelFace[];
  text: string;
  background: string;
  opacity: number;
}) {
  const [texture, setTexture] = useState<THREE.CanvasTexture | null>(null);
  useEffect(() => {
    const acquired = acquireSurfaceLabelTexture(text, background);
    setTexture(acquired.texture);
    return () => releaseSurfaceLabelTexture(acquired.key);
  }, [text, background]);
  // The faces are rebuilt with each render of the owner; their numbers decide the geometry.
  const shape = JSON.stringify(faces);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const geometry = useMemo(() => surfaceLabelGeometry(faces), [shape]);
  useEffect(() => () => geometry.dispose(), [geometry]);
  if (!texture) return null;
  return (
    <mesh geometry={geometry} raycast={() => undefined} renderOrder={5}>
      <meshBasicMaterial
        map={texture}
        transparent
        opacity={opacity}
        depthWrite={false}
        side={THREE.DoubleSide}
        polygonOffset
        polygonOffsetFactor={-1}
      />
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
}) {
  const shown = useShownWithin(viewPoint, SURFACE_LABEL_DISTANCE);
  return (
    <group position={[position[0], position[1], position[2]]} rotation={[0, yaw, 0]}>
      {shown && <Plates faces={faces} text={text} background={background} opacity={opacity} />}
    </group>
  );
}
