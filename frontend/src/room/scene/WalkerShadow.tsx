// An invisible figure that follows the walker, so that the user sees only its shadow (only the lamps' shadow
// cameras draw it).

import { useFrame } from "@react-three/fiber";
import { useRef } from "react";
import type * as THREE from "three";
import { WALKER_FIGURE, WALKER_MATERIAL, onWalkerLayer } from "./roomMeshes";

const noPick = () => undefined;

export function WalkerShadow({ pose }: { pose: { x: number; z: number; yaw: number } }) {
  const group = useRef<THREE.Group>(null);
  useFrame(() => {
    const node = group.current;
    if (!node) return;
    node.position.set(pose.x, 0, pose.z);
    node.rotation.y = pose.yaw;
  });
  return (
    <group ref={group}>
      <mesh ref={onWalkerLayer} geometry={WALKER_FIGURE} material={WALKER_MATERIAL} castShadow raycast={noPick} />
    </group>
  );
}
