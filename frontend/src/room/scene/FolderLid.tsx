// The lid of an opened box, swung open on its hinge over the dark inside, and shut again when the box
// closes; the frame loop runs only while it swings.

import { useFrame } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import type * as THREE from "three";
import { folderBoxShape } from "../boxAppearance";
import { LID_OPEN_ANGLE, lidAngleStep } from "../folderViewLayout";
import { boxExtent, quarterTurnAngle } from "../geometry";
import { useRenderScheduler } from "../sceneSettings";
import type { RoomBox } from "../types";
import { boxPlacement } from "./boxMeshes";

export function FolderLid({
  box,
  open,
  gridWidth,
  gridDepth,
}: {
  box: RoomBox;
  open: boolean;
  gridWidth: number;
  gridDepth: number;
}) {
  const scheduler = useRenderScheduler();
  const hinge = useRef<THREE.Group>(null);
  const angle = useRef(0);
  const target = open ? LID_OPEN_ANGLE : 0;
  const reason = `box-lid:${box.id}`;
  useEffect(() => {
    scheduler.keepAlive(reason, true);
    return () => scheduler.keepAlive(reason, false);
  }, [scheduler, reason, target]);
  useFrame((_, delta) => {
    if (!hinge.current) return;
    angle.current = lidAngleStep(angle.current, target, Math.min(delta, 0.1));
    hinge.current.rotation.x = angle.current;
    if (angle.current === target) scheduler.keepAlive(reason, false);
  });
  const p = boxPlacement(box, gridWidth, gridDepth);
  const extent = boxExtent(box.size);
  const shape = folderBoxShape(extent.x - 0.05, p.sizeY - 0.05, extent.z - 0.05, { newItems: false });
  const [w, , d] = shape.lid.size;
  return (
    <group position={[p.x, p.y, p.z]} rotation={[0, quarterTurnAngle(box.rotationQuarterTurns), 0]}>
      <mesh position={[0, shape.innerFloor.y, 0]} rotation={[-Math.PI / 2, 0, 0]}>
        <planeGeometry args={[shape.innerFloor.width, shape.innerFloor.depth]} />
        <meshStandardMaterial color={open ? "#050505" : "#3f321f"} />
      </mesh>
      <group ref={hinge} position={shape.hinge}>
        <mesh position={shape.lid.position} castShadow>
          <boxGeometry args={[w, shape.lidThickness, d]} />
          <meshStandardMaterial color={box.color} roughness={0.66} emissive={box.color} emissiveIntensity={0.16} />
        </mesh>
      </group>
    </group>
  );
}
