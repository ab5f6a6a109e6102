import { describe, expect, it } from "vitest";
import { isLightBackground, surfaceLabelInk } from "./labelTextures";

describe("surface label ink", () => {
  it.each([
    ["#ffffff", { fill: "#17130f", outline: "#fffdf5" }],
    ["#2F7664", { fill: "#fffdf5", outline: "#17130f" }],
    ["#b4b4b4", { fill: "#17130f", outline: "#fffdf5" }],
    ["#a0a0a0", { fill: "#fffdf5", outline: "#17130f" }],
    ["teal", { fill: "#ffffff", outline: "#fffdf5" }],
  ])("on %s", (background, ink) => {
    expect(surfaceLabelInk(background)).toEqual(ink);
  });

  it("tells light from dark by relative luminance above 0.42", () => {
    expect(isLightBackground("#000000")).toBe(false);
    expect(isLightBackground("#fff")).toBeNull();
  });
});
