// The floor and ceiling tiles as shared textures, built once per material or style.

import * as THREE from "three";
import { SharedResourceCache } from "../sharedResources";
import { CEILING_TEXTURE_SIZE, FLOOR_TEXTURE_SIZE, ceilingTexturePixels, floorTexturePixels } from "../surfaces";
import type { CeilingStyle, FloorMaterial } from "../types";

function tilingTexture(data: Uint8Array, size: number, format: THREE.PixelFormat, srgb: boolean): THREE.DataTexture {
  const texture = new THREE.DataTexture(data, size, size, format, THREE.UnsignedByteType);
  texture.wrapS = THREE.RepeatWrapping;
  texture.wrapT = THREE.RepeatWrapping;
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = THREE.LinearMipmapLinearFilter;
  texture.generateMipmaps = true;
  texture.colorSpace = srgb ? THREE.SRGBColorSpace : THREE.NoColorSpace;
  texture.needsUpdate = true;
  return texture;
}

const floorTextures = new SharedResourceCache<THREE.DataTexture>();

export function acquireFloorTexture(material: Exclude<FloorMaterial, "solid">): THREE.DataTexture {
  return floorTextures.acquire(material, () =>
    tilingTexture(floorTexturePixels(material), FLOOR_TEXTURE_SIZE, THREE.RGBAFormat, true),
  );
}

export function releaseFloorTexture(material: string): void {
  floorTextures.release(material);
}

interface CeilingTextures {
  color: THREE.DataTexture;
  bump: THREE.DataTexture;
  dispose(): void;
}

const ceilingTextures = new SharedResourceCache<CeilingTextures>();

export function acquireCeilingTextures(style: Exclude<CeilingStyle, "smooth">): CeilingTextures {
  return ceilingTextures.acquire(style, () => {
    const pixels = ceilingTexturePixels(style);
    const color = tilingTexture(pixels.color, CEILING_TEXTURE_SIZE, THREE.RGBAFormat, true);
    const bump = tilingTexture(pixels.bump, CEILING_TEXTURE_SIZE, THREE.RedFormat, false);
    return {
      color,
      bump,
      dispose() {
        color.dispose();
        bump.dispose();
      },
    };
  });
}

export function releaseCeilingTextures(style: string): void {
  ceilingTextures.release(style);
}
