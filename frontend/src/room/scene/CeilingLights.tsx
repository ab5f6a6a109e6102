// Ceiling lights: the fixture of the ceiling style at each light's grid point and a point light 0.72 m
// below the ceiling line. Only the nearest lights of the shadow budget cast shadows. The fixtures cast
// none: each one surrounds its own light, whose shadow map would otherwise throw the fixture's outline
// over the ceiling and the upper walls.

import { useFrame } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { rankShadowLights } from "../culling";
import { shadowSettings } from "../shadowSettings";
import { WALL_HEIGHT } from "../geometry";
import type { LightFixture } from "../surfaces";
import {
  CEILING_LIGHT,
  LIGHT_DROP,
  MAX_CEILING_LIGHTS,
  fixtureMaterials,
  fixtureParts,
  lampGlow,
  shadowSeesWalker,
} from "./roomMeshes";
import type { FloorPoint, PlanLight } from "../types";

export interface CeilingLightsProps {
  lights: readonly PlanLight[];
  gridWidth: number;
  gridDepth: number;
  fixture: LightFixture;
  /** The ceiling-light multiplier of the lighting preferences. */
  factor: number;
  maxShadowLights: number;
  shadowResolution: number;
  /** Told when the shadow budget moves to other lights. */
  shadowInvalidation?: { dirty: boolean };
}

// A lamp the budget leaves gives its maps back (a point light's are two cube maps, 12 MB at 512 pixels a
// side): the engine keeps them while the light lives, so a walk past every lamp of a large room would hold
// one pair each. They are made again when the lamp casts once more, and drawn then anyway.
function releaseShadowMap(light: THREE.PointLight) {
  light.shadow.map?.dispose();
  light.shadow.map = null;
}

export function CeilingLights({
  lights,
  gridWidth,
  gridDepth,
  fixture,
  factor,
  maxShadowLights,
  shadowResolution,
  shadowInvalidation,
}: CeilingLightsProps) {
  const drawn = useMemo(() => lights.slice(0, MAX_CEILING_LIGHTS), [lights]);
  const points = useMemo<FloorPoint[]>(
    () => drawn.map((light) => ({ x: light.gridX - gridWidth / 2, z: light.gridZ - gridDepth / 2 })),
    [drawn, gridWidth, gridDepth],
  );
  const materials = useMemo(fixtureMaterials, []);
  useEffect(() => () => Object.values(materials).forEach((m) => m.dispose()), [materials]);
  materials.lamp.emissiveIntensity = lampGlow(factor);

  const lightRefs = useRef<(THREE.PointLight | null)[]>([]);
  const ranking = useMemo(() => ({ flags: [] as boolean[], scratch: [] as number[], camera: { x: 0, z: 0 } }), []);
  useFrame(({ camera }) => {
    if (maxShadowLights <= 0) return;
    ranking.camera.x = camera.position.x;
    ranking.camera.z = camera.position.z;
    rankShadowLights(points, ranking.camera, maxShadowLights, ranking.flags, ranking.scratch);
    const lights = lightRefs.current;
    for (let i = 0; i < lights.length; i += 1) {
      const light = lights[i];
      const cast = ranking.flags[i] === true;
      if (light && light.castShadow !== cast) {
        light.castShadow = cast;
        if (!cast) releaseShadowMap(light);
        if (shadowInvalidation) shadowInvalidation.dirty = true;
      }
    }
  });

  const parts = fixtureParts(fixture);
  const shadows = shadowSettings({ maxShadowLights, shadowResolution });
  return (
    <group key={shadowResolution}>
      {points.map((point, i) => (
        <group key={drawn[i]?.id ?? i} position={[point.x, WALL_HEIGHT, point.z]}>
          {parts.map((part, p) => (
            <mesh
              key={p}
              geometry={part.geometry}
              position={[part.x ?? 0, part.y, 0]}
              material={part.lamp ? materials.lamp : part.material ? materials[part.material] : materials.body}
              userData={{ kind: "light", lightId: drawn[i]?.id }}
            />
          ))}
          <pointLight
            ref={(light) => {
              lightRefs.current[i] = light;
              shadowSeesWalker(light);
            }}
            position={[0, -LIGHT_DROP, 0]}
            color={CEILING_LIGHT.color}
            intensity={CEILING_LIGHT.intensity * factor}
            decay={CEILING_LIGHT.decay}
            distance={CEILING_LIGHT.distance}
            castShadow={false}
            shadow-bias={CEILING_LIGHT.shadowBias}
            shadow-normalBias={CEILING_LIGHT.shadowNormalBias}
            shadow-camera-far={CEILING_LIGHT.distance}
            shadow-mapSize-width={shadows.mapSize}
            shadow-mapSize-height={shadows.mapSize}
            shadow-radius={shadows.filterRadius}
          />
        </group>
      ))}
    </group>
  );
}
