// Floor materials and ceiling styles: their material values and the procedural tiling textures.

import type { CeilingStyle, FloorMaterial } from "./types";

export interface SurfaceLook {
  roughness: number;
  metalness: number;
  tileSize: number;
}

export const FLOOR_MATERIALS: Readonly<Record<FloorMaterial, SurfaceLook>> = {
  solid: { roughness: 0.98, metalness: 0, tileSize: 1 },
  concrete: { roughness: 0.94, metalness: 0, tileSize: 3.2 },
  wood: { roughness: 0.68, metalness: 0, tileSize: 2.4 },
  tiles: { roughness: 0.76, metalness: 0.02, tileSize: 2 },
  carpet: { roughness: 1, metalness: 0, tileSize: 1.6 },
  rubber: { roughness: 0.86, metalness: 0, tileSize: 1.2 },
  grass: { roughness: 0.99, metalness: 0, tileSize: 2.2 },
};

export type LightFixture =
  "pendant" | "recessed_led_panel" | "suspended_line" | "integrated_light_strip" | "armored_linear" | "recessed_round";

export interface CeilingLook extends SurfaceLook {
  bumpScale: number;
  fixture: LightFixture;
}

export const CEILING_STYLES: Readonly<Record<CeilingStyle, CeilingLook>> = {
  smooth: { roughness: 0.94, metalness: 0, tileSize: 1, bumpScale: 0, fixture: "pendant" },
  office_grid: { roughness: 0.9, metalness: 0.02, tileSize: 4, bumpScale: 0.025, fixture: "recessed_led_panel" },
  industrial_concrete: { roughness: 0.97, metalness: 0, tileSize: 5, bumpScale: 0.045, fixture: "suspended_line" },
  wood_slats: { roughness: 0.7, metalness: 0, tileSize: 3.2, bumpScale: 0.055, fixture: "integrated_light_strip" },
  technical_metal: { roughness: 0.64, metalness: 0.58, tileSize: 3.6, bumpScale: 0.018, fixture: "armored_linear" },
  acoustic_panels: { roughness: 1, metalness: 0, tileSize: 3.2, bumpScale: 0.032, fixture: "recessed_round" },
};

/**
 * Surfaces this rough and non-metallic look the same under the cheaper diffuse lighting model, which
 * the renderer uses for them; the others keep the physically based one.
 */
export function isMatte(look: SurfaceLook): boolean {
  return look.roughness >= 0.85 && look.metalness <= 0.02;
}

export function floorLook(material: string): SurfaceLook {
  return FLOOR_MATERIALS[material as FloorMaterial] ?? FLOOR_MATERIALS.solid;
}

export function ceilingLook(style: string): CeilingLook {
  return CEILING_STYLES[style as CeilingStyle] ?? CEILING_STYLES.smooth;
}

/** The texel hash of the surface patterns (32-bit integer arithmetic, low 8 bits). */
export function texelHash(x: number, y: number, k: number, kx = 101, ky = 47): number {
  let h = Math.imul(x + kx * k, 374761393) ^ Math.imul(y + ky * k, 668265263);
  h = Math.imul(h, 1274126177);
  h ^= h >>> 13;
  return h & 255;
}

const channel = (v: number): number => Math.min(255, Math.max(0, Math.round(v)));

export const FLOOR_TEXTURE_SIZE = 64;
export const CEILING_TEXTURE_SIZE = 128;

type Rgb = [number, number, number];

function floorTexel(material: FloorMaterial, x: number, y: number, h: number): Rgb {
  switch (material) {
    case "concrete": {
      const dark = h > 242 ? 24 : 0;
      const n = (h - 128) * 0.12;
      return [184 + n - dark, 181 + n - dark, 176 + n - dark];
    }
    case "wood": {
      const plank = Math.floor(y / 16);
      const offset = plank % 2 === 1 ? 32 : 0;
      if (y % 16 < 2 || (x + offset) % 64 === 0) return [74, 48, 30];
      const grain = 9 * Math.sin((x + 0.03 * h) * 0.7);
      return [172 + 4 * plank + grain, 116 + 3 * plank + grain * 0.45, 64 + grain * 0.2];
    }
    case "tiles": {
      if (x % 16 < 2 || y % 16 < 2) return [112, 112, 112];
      const checker = (Math.floor(x / 16) + Math.floor(y / 16)) % 2;
      const t = 206 + 10 * checker + (h - 128) * 0.025;
      return [t, t - 3, t - 7];
    }
    case "carpet": {
      const rib = (x + y) % 3 === 0 ? 8 : -4;
      const n = (h - 128) * 0.08;
      return [139 + rib + n, 111 + rib + n * 0.7, 101 + rib + n * 0.65];
    }
    case "rubber": {
      const dx = (x % 8) - 4;
      const dy = (y % 8) - 4;
      const base = dx * dx + dy * dy < 5 ? 91 : 59;
      const n = (h - 128) * 0.025;
      return [base + n, base + n + 2, base + n + 4];
    }
    case "grass": {
      const blade = (3 * x + 5 * y + h) % 11 < 3 ? 22 : 0;
      return [56 + (h - 128) * 0.06, 114 + (h - 128) * 0.12 + blade, 49 + (h - 128) * 0.045];
    }
    case "solid":
      return [255, 255, 255];
  }
}

/** RGBA texels of a floor material's 64 × 64 tile. */
export function floorTexturePixels(material: FloorMaterial): Uint8Array {
  const size = FLOOR_TEXTURE_SIZE;
  const data = new Uint8Array(size * size * 4);
  const k = material.length;
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const [r, g, b] = floorTexel(material, x, y, texelHash(x, y, k));
      const i = (y * size + x) * 4;
      data[i] = channel(r);
      data[i + 1] = channel(g);
      data[i + 2] = channel(b);
      data[i + 3] = 255;
    }
  }
  return data;
}

type RgbBump = [number, number, number, number];

function ceilingTexel(style: CeilingStyle, x: number, y: number, h: number): RgbBump {
  switch (style) {
    case "office_grid": {
      if (x % 32 <= 2 || y % 32 <= 2) return [112, 116, 119, 58];
      const t = 222 + (h - 128) * 0.025;
      return [t, t + 1, t + 2, 188 + (h - 128) * 0.02];
    }
    case "industrial_concrete": {
      if (x % 64 <= 1 || y % 64 <= 1) return [103, 101, 98, 92];
      const row = y % 64;
      if (row === 13 || row === 20) return [74, 76, 79, 210];
      if (row > 13 && row < 20) return [126, 128, 132, 174];
      const r = (h - 128) * 0.1;
      return [173 + r, 171 + r, 168 + r, 151 + r];
    }
    case "wood_slats": {
      if (x % 12 <= 2) return [45, 42, 39, 54];
      const t = 8 * Math.sin((y + 0.025 * h) * 0.42);
      return [166 + t, 112 + 0.5 * t, 66 + 0.25 * t, 191 + t];
    }
    case "technical_metal": {
      const mx = x % 32;
      const my = y % 32;
      if (mx <= 1 || my <= 1) return [91, 96, 101, 99];
      if ((mx <= 2 || mx >= 30) && (my <= 2 || my >= 30)) return [75, 80, 85, 213];
      const d = ((x + h) % 7) - 3;
      return [167 + d, 172 + d, 178 + d, 160 + d];
    }
    case "acoustic_panels": {
      if (x % 32 <= 2 || y % 32 <= 2) return [139, 140, 141, 106];
      if ((7 * x + 11 * y + h) % 29 === 0) return [119, 120, 121, 123];
      const n = (h - 128) * 0.045;
      return [207 + n, 204 + n, 198 + n, 177 + n];
    }
    case "smooth":
      return [255, 255, 255, 128];
  }
}

export interface CeilingTexturePixels {
  color: Uint8Array;
  bump: Uint8Array;
}

/** RGBA colour texels and single-channel bump texels of a ceiling style's 128 × 128 tile. */
export function ceilingTexturePixels(style: CeilingStyle): CeilingTexturePixels {
  const size = CEILING_TEXTURE_SIZE;
  const color = new Uint8Array(size * size * 4);
  const bump = new Uint8Array(size * size);
  const k = style.length;
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const [r, g, b, height] = ceilingTexel(style, x, y, texelHash(x, y, k, 113, 59));
      const i = y * size + x;
      color[i * 4] = channel(r);
      color[i * 4 + 1] = channel(g);
      color[i * 4 + 2] = channel(b);
      color[i * 4 + 3] = 255;
      bump[i] = channel(height);
    }
  }
  return { color, bump };
}
