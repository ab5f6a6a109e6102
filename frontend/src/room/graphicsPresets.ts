// The four named graphics presets, the name of the profile a record matches, and the renderer's pixel ratio.

import type { GraphicsPreferences } from "./types";

export type GraphicsPresetName = "low" | "medium" | "high" | "ultra";
export type GraphicsProfileName = GraphicsPresetName | "custom";

export const GRAPHICS_PRESET_NAMES: readonly GraphicsPresetName[] = ["low", "medium", "high", "ultra"];

export const GRAPHICS_PRESETS: Readonly<Record<GraphicsPresetName, Readonly<GraphicsPreferences>>> = {
  low: {
    renderDistanceChunks: 1,
    maxRenderedObjects: 500,
    frameRateLimit: 30,
    resolutionScalePercent: 50,
    antiAliasing: false,
    maxShadowLights: 0,
    shadowResolution: 256,
    labelsEnabled: false,
    postersEnabled: false,
    transparencyEnabled: false,
    decorationsEnabled: false,
    floorLinesEnabled: false,
  },
  medium: {
    renderDistanceChunks: 3,
    maxRenderedObjects: null,
    frameRateLimit: 60,
    resolutionScalePercent: 100,
    antiAliasing: true,
    maxShadowLights: 4,
    shadowResolution: 512,
    labelsEnabled: true,
    postersEnabled: true,
    transparencyEnabled: true,
    decorationsEnabled: true,
    floorLinesEnabled: true,
  },
  high: {
    renderDistanceChunks: 5,
    maxRenderedObjects: 10000,
    frameRateLimit: 90,
    resolutionScalePercent: 125,
    antiAliasing: true,
    maxShadowLights: 4,
    shadowResolution: 1024,
    labelsEnabled: true,
    postersEnabled: true,
    transparencyEnabled: true,
    decorationsEnabled: true,
    floorLinesEnabled: true,
  },
  ultra: {
    renderDistanceChunks: 7,
    maxRenderedObjects: null,
    frameRateLimit: null,
    resolutionScalePercent: 150,
    antiAliasing: true,
    maxShadowLights: 8,
    shadowResolution: 1024,
    labelsEnabled: true,
    postersEnabled: true,
    transparencyEnabled: true,
    decorationsEnabled: true,
    floorLinesEnabled: true,
  },
};

/** The default graphics record, also used while the preferences are not loaded yet. */
export const DEFAULT_GRAPHICS: Readonly<GraphicsPreferences> = GRAPHICS_PRESETS.medium;

const MEMBERS: readonly (keyof GraphicsPreferences)[] = Object.keys(DEFAULT_GRAPHICS) as (keyof GraphicsPreferences)[];

/** The first preset whose twelve members all equal the record, else "custom". */
export function graphicsProfileName(graphics: GraphicsPreferences): GraphicsProfileName {
  for (const name of GRAPHICS_PRESET_NAMES) {
    const preset = GRAPHICS_PRESETS[name];
    if (MEMBERS.every((member) => preset[member] === graphics[member])) return name;
  }
  return "custom";
}

const positiveFinite = (value: number | null | undefined): value is number =>
  typeof value === "number" && Number.isFinite(value) && value > 0;

/** min(device ratio, 1.5) × scale / 100, with unusable inputs counting as 1 and 100. */
export function renderPixelRatio(
  devicePixelRatio: number | null | undefined,
  resolutionScalePercent: number | null | undefined,
): number {
  const device = positiveFinite(devicePixelRatio) ? devicePixelRatio : 1;
  const percent = positiveFinite(resolutionScalePercent) ? resolutionScalePercent : 100;
  return (Math.min(device, 1.5) * percent) / 100;
}
