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
import type { FloorPoint, PlanLight } from "../types";

export const MAX_CEILING_LIGHTS = 14;
export const LIGHT_DROP = 0.72;

interface Part {
  geometry: THREE.BufferGeometry;
  y: number;
  x?: number;
  lamp?: boolean;
  material?: "rod" | "shade";
}

const cylinder = (top: number, bottom: number, height: number, open = false) =>
  new THREE.CylinderGeometry(top, bottom, height, 24, 1, open);
const lying = (radius: number, length: number) =>
  new THREE.CylinderGeometry(radius, radius, length, 20).rotateZ(Math.PI / 2);
const box = (x: number, y: number, z: number) => new THREE.BoxGeometry(x, y, z);

let fixtureCache: Map<LightFixture, Part[]> | null = null;

function fixtureParts(fixture: LightFixture): Part[] {
  fixtureCache ??= new Map();
  let parts = fixtureCache.get(fixture);
  if (parts) return parts;
  switch (fixture) {
    case "pendant":
      parts = [
        { geometry: cylinder(0.24, 0.28, 0.1), y: -0.035 },
        { geometry: cylinder(0.025, 0.025, 0.48), y: -0.28, material: "rod" },
        { geometry: cylinder(0.2, 0.55, 0.36, true), y: -0.58, material: "shade" },
        { geometry: new THREE.SphereGeometry(0.13, 20, 14), y: -0.72, lamp: true },
      ];
      break;
    case "recessed_led_panel":
      parts = [
        { geometry: box(0.92, 0.07, 0.92), y: -0.035 },
        { geometry: box(0.8, 0.018, 0.8), y: -0.079, lamp: true },
      ];
      break;
    case "suspended_line":
      parts = [
        { geometry: box(0.7, 0.08, 0.2), y: -0.04 },
        { geometry: cylinder(0.012, 0.012, 0.28), y: -0.2, x: -0.42, material: "rod" },
        { geometry: cylinder(0.012, 0.012, 0.28), y: -0.2, x: 0.42, material: "rod" },
        { geometry: box(1.28, 0.14, 0.25), y: -0.34 },
        { geometry: box(1.12, 0.025, 0.14), y: -0.42, lamp: true },
      ];
      break;
    case "integrated_light_strip":
      parts = [
        { geometry: box(1.38, 0.1, 0.18), y: -0.05 },
        { geometry: box(1.24, 0.02, 0.075), y: -0.11, lamp: true },
      ];
      break;
    case "armored_linear":
      parts = [
        { geometry: box(0.92, 0.17, 0.46), y: -0.085 },
        { geometry: lying(0.12, 1.16), y: -0.2 },
        { geometry: lying(0.085, 1.02), y: -0.24, lamp: true },
      ];
      break;
    case "recessed_round":
      parts = [
        { geometry: cylinder(0.38, 0.38, 0.08), y: -0.04 },
        { geometry: cylinder(0.3, 0.3, 0.018), y: -0.089, lamp: true },
      ];
      break;
  }
  fixtureCache.set(fixture, parts);
  return parts;
}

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
  const materials = useMemo(
    () => ({
      body: new THREE.MeshStandardMaterial({ color: "#4b4a45", roughness: 0.6, metalness: 0.2 }),
      rod: new THREE.MeshStandardMaterial({ color: "#292825", roughness: 0.5, metalness: 0.3 }),
      shade: new THREE.MeshStandardMaterial({ color: "#dbd2bd", roughness: 0.8, side: THREE.DoubleSide }),
      lamp: new THREE.MeshStandardMaterial({ color: "#FFF1C8", emissive: "#FFD796", emissiveIntensity: 0 }),
    }),
    [],
  );
  useEffect(() => () => Object.values(materials).forEach((m) => m.dispose()), [materials]);
  materials.lamp.emissiveIntensity = Math.max(0, 3 * factor);

  const lightRefs = useRef<(THREE.PointLight | null)[]>([]);
  const ranking = useMemo(() => ({ flags: [] as boolean[], scratch: [] as number[], camera: { x: 0, z: 0 } }), []);
  useFrame(({ camera }) => {
    if (maxShadowLights <= 0) return;
    ranking.camera.x = camera.position.x;
    ranking.camera.z = camera.position.z;
    rankShadowLights(points, ranking.camera, maxShadowLights, ranking.flags, ranking.scratch);
    lightRefs.current.forEach((light, i) => {
      const cast = ranking.flags[i] === true;
      if (light && light.castShadow !== cast) {
        light.castShadow = cast;
        if (shadowInvalidation) shadowInvalidation.dirty = true;
      }
    });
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
            }}
            position={[0, -LIGHT_DROP, 0]}
            color="#ffdca2"
            intensity={95 * factor}
            decay={2}
            distance={44}
            castShadow={false}
            shadow-bias={-0.00045}
            shadow-normalBias={0.025}
            shadow-camera-far={44}
            shadow-mapSize-width={shadows.mapSize}
            shadow-mapSize-height={shadows.mapSize}
            shadow-radius={shadows.filterRadius}
          />
        </group>
      ))}
    </group>
  );
}
