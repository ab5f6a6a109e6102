// The floor plane and the ceiling slab, with their materials and tiling textures.

import { useEffect, useMemo } from "react";
import { isHexColor, lightenHex } from "../colors";
import { WALL_HEIGHT } from "../geometry";
import { CEILING_CENTRE_Y, FLOOR_Y, ceilingGeometry } from "./roomMeshes";
import { ceilingLook, floorLook, isMatte } from "../surfaces";
import type { CeilingStyle, FloorMaterial } from "../types";
import {
  acquireCeilingTextures,
  acquireFloorTexture,
  releaseCeilingTextures,
  releaseFloorTexture,
} from "./surfaceTextures";
import { useShared } from "./useShared";

const acquireFloorByName = (name: string) => acquireFloorTexture(name as Exclude<FloorMaterial, "solid">);
const acquireCeilingByName = (name: string) => acquireCeilingTextures(name as Exclude<CeilingStyle, "smooth">);

/** Marks a mesh as a surface kind for picking. */
export type SurfaceKind = "ground" | "ceiling";

export function Floor({
  gridWidth,
  gridDepth,
  color,
  material,
}: {
  gridWidth: number;
  gridDepth: number;
  color: string;
  material: FloorMaterial;
}) {
  const look = floorLook(material);
  const textured = material !== "solid";
  const texture = useShared(textured ? material : null, acquireFloorByName, releaseFloorTexture);
  // A material compiles for a map or for none, so the key changes when the texture arrives.
  // Each floor owns its repeat, so it is set on a clone that shares the texture's image and upload.
  const map = useMemo(() => {
    if (!texture) return null;
    const view = texture.clone();
    view.repeat.set(gridWidth / look.tileSize, gridDepth / look.tileSize);
    view.needsUpdate = true;
    return view;
  }, [texture, gridWidth, gridDepth, look.tileSize]);
  useEffect(() => () => map?.dispose(), [map]);
  const tint = textured && isHexColor(color) ? lightenHex(color, 0.72) : color;
  return (
    <mesh
      rotation-x={-Math.PI / 2}
      position={[0, FLOOR_Y, 0]}
      receiveShadow
      userData={{ surface: "ground" satisfies SurfaceKind }}
    >
      <planeGeometry args={[gridWidth, gridDepth]} />
      {isMatte(look) ? (
        <meshLambertMaterial key={`${material}:${map ? "map" : "plain"}`} color={tint} map={map} />
      ) : (
        <meshStandardMaterial
          key={`${material}:${map ? "map" : "plain"}`}
          color={tint}
          map={map}
          roughness={look.roughness}
          metalness={look.metalness}
        />
      )}
    </mesh>
  );
}

export function Ceiling({
  gridWidth,
  gridDepth,
  color,
  style,
}: {
  gridWidth: number;
  gridDepth: number;
  color: string;
  style: CeilingStyle;
}) {
  const look = ceilingLook(style);
  const textured = style !== "smooth";
  const geometry = useMemo(
    () => ceilingGeometry(gridWidth + 0.2, gridDepth + 0.2, look.tileSize),
    [gridWidth, gridDepth, look.tileSize],
  );
  useEffect(() => () => geometry.dispose(), [geometry]);
  const textures = useShared(textured ? style : null, acquireCeilingByName, releaseCeilingTextures);
  const tint = textured && isHexColor(color) ? lightenHex(color, 0.6) : color;
  return (
    <mesh
      geometry={geometry}
      position={[0, CEILING_CENTRE_Y, 0]}
      castShadow
      receiveShadow
      userData={{ surface: "ceiling" satisfies SurfaceKind }}
    >
      {textured ? (
        <meshStandardMaterial
          key={`${style}:${textures ? "map" : "plain"}`}
          color={tint}
          map={textures?.color ?? null}
          bumpMap={textures?.bump ?? null}
          bumpScale={look.bumpScale}
          roughness={look.roughness}
          metalness={look.metalness}
        />
      ) : (
        <meshLambertMaterial key={style} color={tint} />
      )}
    </mesh>
  );
}

export const CEILING_LINE = WALL_HEIGHT;
