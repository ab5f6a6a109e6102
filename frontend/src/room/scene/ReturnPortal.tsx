// The way back out of an internet world: a glowing ring over the return portal box's place. It is
// picked as that box, so a double-click opens it like any box.

import * as THREE from "three";
import { translate } from "../../client";
import { boxPlacement } from "./boxMeshes";
import type { RoomBox } from "../types";
import { WorldLabel } from "./WorldLabel";

export function ReturnPortal({
  box,
  gridWidth,
  gridDepth,
  labels,
}: {
  box: RoomBox;
  gridWidth: number;
  gridDepth: number;
  labels: boolean;
}) {
  const p = boxPlacement(box, gridWidth, gridDepth);
  const pick = { kind: "box", boxId: box.id };
  return (
    <group position={[p.x, p.y, p.z]} name="return-portal">
      <mesh userData={pick}>
        <torusGeometry args={[0.55, 0.11, 20, 48]} />
        <meshStandardMaterial color="#7c3aed" emissive="#4c1d95" emissiveIntensity={1.2} />
      </mesh>
      <mesh userData={pick}>
        <circleGeometry args={[0.55, 40]} />
        {/* One flat disc: drawn once a frame, not back faces then front faces. */}
        <meshBasicMaterial
          color="#c4b5fd"
          transparent
          opacity={0.28}
          side={THREE.DoubleSide}
          forceSinglePass
          depthWrite={false}
        />
      </mesh>
      <pointLight color="#a78bfa" intensity={1.4} distance={4} />
      {labels && (
        <WorldLabel
          position={[0, 0.92, 0]}
          title={translate("scene.roomScene.returnPORTALDOUBLECLICK")}
          distanceFactor={10}
        />
      )}
    </group>
  );
}
