import { describe, expect, it } from "vitest";
import { DEFAULT_GRAPHICS, GRAPHICS_PRESETS, graphicsProfileName, renderPixelRatio } from "./graphicsPresets";

describe("graphics profiles", () => {
  it("names each preset by itself and the default record medium", () => {
    for (const name of ["low", "medium", "high", "ultra"] as const)
      expect(graphicsProfileName({ ...GRAPHICS_PRESETS[name] })).toBe(name);
    expect(graphicsProfileName(DEFAULT_GRAPHICS)).toBe("medium");
  });

  it("calls a record that differs in one member custom, and high again once it is put back", () => {
    const record = { ...GRAPHICS_PRESETS.high, shadowResolution: 512 };
    expect(graphicsProfileName(record)).toBe("custom");
    record.shadowResolution = 1024;
    expect(graphicsProfileName(record)).toBe("high");
  });

  it("tells an unlimited object count from a limited one", () => {
    expect(graphicsProfileName({ ...GRAPHICS_PRESETS.medium, maxRenderedObjects: 10000 })).toBe("custom");
  });
});

describe("render pixel ratio", () => {
  it.each([
    [2, 125, 1.875],
    [1, 50, 0.5],
    [1.25, 100, 1.25],
    [0, 100, 1],
    [Number.NaN, 150, 1.5],
    [-2, 100, 1],
    [3, Number.POSITIVE_INFINITY, 1.5],
    [1, 0, 1],
    [undefined, undefined, 1],
  ])("device %s at %s%% gives %s", (device, percent, expected) => {
    expect(renderPixelRatio(device, percent)).toBeCloseTo(expected, 10);
  });
});
