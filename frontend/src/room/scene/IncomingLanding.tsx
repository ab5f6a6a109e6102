// The marker of the landing cell where new top-level entries of the managed root arrive as boxes.

import { translate } from "../../client";
import { footprintCentre } from "../geometry";
import { WorldLabel } from "./WorldLabel";

export function IncomingLanding({
  gridX,
  gridZ,
  gridWidth,
  gridDepth,
  transparent,
  labels,
}: {
  gridX: number;
  gridZ: number;
  gridWidth: number;
  gridDepth: number;
  transparent: boolean;
  labels: boolean;
}) {
  const centre = footprintCentre(gridX, gridZ, 1, 1, gridWidth, gridDepth);
  return (
    <group position={[centre.x, 0.035, centre.z]}>
      <mesh rotation-x={-Math.PI / 2} raycast={() => undefined}>
        <ringGeometry args={[0.32, 0.48, 40]} />
        <meshStandardMaterial
          key={transparent ? "clear" : "opaque"}
          color="#5EEAD4"
          emissive="#0F766E"
          emissiveIntensity={0.75}
          transparent={transparent}
          opacity={transparent ? 0.86 : 1}
        />
      </mesh>
      <mesh rotation-x={-Math.PI / 2} position={[0, 0.001, 0]} raycast={() => undefined}>
        <circleGeometry args={[0.28, 32]} />
        <meshStandardMaterial
          key={transparent ? "clear" : "opaque"}
          color="#134E4A"
          emissive="#0F766E"
          emissiveIntensity={0.38}
          transparent={transparent}
          opacity={transparent ? 0.7 : 1}
        />
      </mesh>
      <pointLight color="#5EEAD4" intensity={0.9} distance={2.8} position={[0, 0.2, 0]} />
      {labels && (
        <WorldLabel
          position={[0, 0.36, 0]}
          title={translate("roomDialogs.incoming")}
          eyebrow={translate("scene.incomingLanding.managedARRIVALS")}
          eyebrowColor="#99F6E4"
        />
      )}
    </group>
  );
}
