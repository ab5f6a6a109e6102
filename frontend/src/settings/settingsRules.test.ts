import { describe, expect, it } from "vitest";

import { graphicsProfileName, GRAPHICS_PRESETS } from "../room/graphicsPresets";
import { ceilingLightPercent, daylightWord, degreesPerSecond, shownLanguage } from "./settingsRules";

describe("settings read-outs", () => {
  it.each([
    [1.5, 1, 45],
    [1, 0, 100],
    [2, 0.5, 130],
  ])("brightness %s at daylight %s lights the lamps at %s %%", (brightness, daylight, percent) => {
    expect(ceilingLightPercent("astronomical", brightness, daylight)).toBe(percent);
  });

  it("keeps the manual brightness whatever the daylight", () => {
    expect(ceilingLightPercent("manual", 1.5, 1)).toBe(150);
  });

  it.each([
    [1, "daylight"],
    [0.85, "daylight"],
    [0.84, "twilight"],
    [0.11, "twilight"],
    [0.1, "night"],
    [0, "night"],
  ])("calls daylight %s %s", (d, word) => {
    expect(daylightWord(d)).toBe(word);
  });

  it.each([
    ["nl-BE", "nl"],
    ["NL", "nl"],
    ["en-GB", "en"],
    ["de", "en"],
    ["", "en"],
    [null, "en"],
  ])("shows the stored language %j as %s", (stored, shown) => {
    expect(shownLanguage(stored)).toBe(shown);
  });

  it("shows the turning speed in whole degrees per second", () => {
    expect(degreesPerSecond(1.8)).toBe(103);
  });

  it("names medium with a 1024 shadow resolution custom", () => {
    expect(graphicsProfileName({ ...GRAPHICS_PRESETS.medium, shadowResolution: 1024 })).toBe("custom");
    expect(graphicsProfileName({ ...GRAPHICS_PRESETS.medium })).toBe("medium");
  });
});
