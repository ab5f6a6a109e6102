// Other devices in the same world: a capsule body, a head and a cone that shows where each one looks,
// gliding towards the pose its device last reported.

import { useFrame } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import type * as THREE from "three";
import { followAvatar, type AvatarPose } from "../avatarMotion";
import { useRenderScheduler } from "../sceneSettings";
import { WorldLabel } from "./WorldLabel";

export interface RemoteDevice {
  reference: string;
  name: string;
  avatarColor: string;
  status: string;
  x: number;
  z: number;
  yaw: number;
}

interface AvatarsProps {
  devices: readonly RemoteDevice[];
  transparent: boolean;
  labels: boolean;
}

const finite = (v: number) => (Number.isFinite(v) ? v : 0);

function Avatar({ device, transparent, labels }: { device: RemoteDevice; transparent: boolean; labels: boolean }) {
  const scheduler = useRenderScheduler();
  const group = useRef<THREE.Group>(null);
  const target = useMemo<AvatarPose>(
    () => ({ x: finite(device.x), z: finite(device.z), yaw: finite(device.yaw) }),
    [device.x, device.z, device.yaw],
  );
  const drawn = useRef<AvatarPose>({ ...target });
  const moving = useRef(false);
  const reason = `avatar:${device.reference}`;

  // A new report starts the glide; frames are asked for until the avatar arrives.
  useEffect(() => {
    moving.current = true;
    scheduler.keepAlive(reason, true);
  }, [target, scheduler, reason]);
  useEffect(() => () => scheduler.keepAlive(reason, false), [scheduler, reason]);

  useFrame((_, delta) => {
    if (!moving.current || !group.current) return;
    const step = followAvatar(drawn.current, target, delta);
    drawn.current = step.pose;
    group.current.position.set(step.pose.x, 0, step.pose.z);
    group.current.rotation.y = step.pose.yaw;
    if (step.settled) {
      moving.current = false;
      scheduler.keepAlive(reason, false);
    }
  });

  const opacity = transparent ? (device.status === "away" ? 0.48 : 0.78) : 1;
  const initial = drawn.current;
  return (
    <group ref={group} position={[initial.x, 0, initial.z]} rotation={[0, initial.yaw, 0]} name="avatar">
      <mesh position={[0, 0.78, 0]} raycast={() => null}>
        <capsuleGeometry args={[0.24, 0.75, 6, 16]} />
        <meshStandardMaterial color={device.avatarColor} transparent={transparent} opacity={opacity} />
      </mesh>
      <mesh position={[0, 1.55, 0]} raycast={() => null}>
        <sphereGeometry args={[0.22, 20, 14]} />
        <meshStandardMaterial color={device.avatarColor} transparent={transparent} opacity={opacity} />
      </mesh>
      {/* The cone lies along the facing direction (−z in the avatar's own frame). */}
      <mesh position={[0, 0.9, -0.3]} rotation={[-Math.PI / 2, 0, 0]} raycast={() => null}>
        <coneGeometry args={[0.12, 0.35, 16]} />
        <meshStandardMaterial color="#F8FAFC" transparent={transparent} opacity={opacity} />
      </mesh>
      {labels && <WorldLabel position={[0, 1.95, 0]} title={device.name} />}
    </group>
  );
}

export function Avatars({ devices, transparent, labels }: AvatarsProps) {
  return (
    <>
      {devices.map((device) => (
        <Avatar key={device.reference} device={device} transparent={transparent} labels={labels} />
      ))}
    </>
  );
}
