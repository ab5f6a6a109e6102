import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { GRAPHICS_PRESETS } from "./graphicsPresets";
import { shadowSettings } from "./shadowSettings";

describe("shadow settings", () => {
  it.each([
    ["low", false, 256],
    ["medium", true, 512],
    ["high", true, 1024],
    ["ultra", true, 1024],
  ] as const)("the %s preset: shadow maps %s, %i texels a side", (name, enabled, mapSize) => {
    const settings = shadowSettings(GRAPHICS_PRESETS[name]);
    expect(settings.enabled).toBe(enabled);
    expect(settings.mapSize).toBe(mapSize);
  });

  // The coarsest map is reachable with shadows on through a custom record; its edges must be blended too.
  it.each([256, 512, 1024])("filters the edges of a %i-texel map over more than one texel", (shadowResolution) => {
    const settings = shadowSettings({ maxShadowLights: 4, shadowResolution });
    expect(settings.mapType).toBe(THREE.PCFShadowMap);
    expect(settings.filterRadius / 2).toBeGreaterThan(1);
  });

  it("turns shadow maps off for no shadow-casting lights, whatever the resolution", () => {
    expect(shadowSettings({ maxShadowLights: 0, shadowResolution: 1024 }).enabled).toBe(false);
    expect(shadowSettings({ maxShadowLights: 1, shadowResolution: 256 }).enabled).toBe(true);
  });
});
