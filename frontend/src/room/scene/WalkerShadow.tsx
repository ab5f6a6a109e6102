// An invisible figure that follows the walker, so that the user sees only its shadow.

import { useFrame } from "@react-three/fiber";
import { useRef } from "react";
import * as THREE from "three";

const material = new THREE.MeshBasicMaterial({ colorWrite: false, depthWrite: false });
const body = new THREE.CapsuleGeometry(0.24, 0.7, 6, 12);
const head = new THREE.SphereGeometry(0.22, 16, 12);
const limb = new THREE.CapsuleGeometry(0.075, 0.62, 4, 8);
const noPick = () => undefined;

export function WalkerShadow({ pose }: { pose: { x: number; z: number; yaw: number } }) {
  const group = useRef<THREE.Group>(null);
  useFrame(() => {
    const node = group.current;
    if (!node) return;
    node.position.set(pose.x, 0, pose.z);
    node.rotation.y = pose.yaw;
  });
  const part = (geometry: THREE.BufferGeometry, position: [number, number, number]) => (
    <mesh geometry={geometry} material={material} position={position} castShadow raycast={noPick} />
  );
  return (
    <group ref={group}>
      {part(body, [0, 1.02, 0])}
      {part(head, [0, 1.62, 0])}
      {part(limb, [-0.12, 0.4, 0])}
      {part(limb, [0.12, 0.4, 0])}
      {part(limb, [-0.33, 1.05, 0])}
      {part(limb, [0.33, 1.05, 0])}
    </group>
  );
}
