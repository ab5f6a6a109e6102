import { describe, expect, it } from "vitest";
import { ceilingLightFactor, daylight, daylightFromElevation, roomLightLevels, sunElevationDegrees } from "./lighting";

describe("daylight", () => {
  it.each([
    [-90, 0],
    [-6, 0],
    [0, 0.5],
    [6, 1],
    [45, 1],
  ])("an elevation of %s° gives %s", (elevation, expected) => {
    expect(daylightFromElevation(elevation)).toBeCloseTo(expected, 10);
  });

  it("puts the sun high at noon in Amsterdam in June and below the horizon at midnight", () => {
    expect(sunElevationDegrees(new Date("2026-06-21T11:40:00Z"), 52.37, 4.9)).toBeGreaterThan(58);
    expect(sunElevationDegrees(new Date("2026-06-21T11:40:00Z"), 52.37, 4.9)).toBeLessThan(63);
    expect(sunElevationDegrees(new Date("2026-12-21T23:40:00Z"), 52.37, 4.9)).toBeLessThan(-50);
  });

  it("lights a manual room as at noon", () => {
    expect(daylight("manual", new Date("2026-12-21T23:40:00Z"), 52.37, 4.9)).toBe(1);
    expect(daylight("astronomical", new Date("2026-12-21T23:40:00Z"), 52.37, 4.9)).toBe(0);
  });

  it("dims the lamps to 30% in full daylight only in astronomical mode", () => {
    expect(ceilingLightFactor("astronomical", 1.2, 1)).toBeCloseTo(0.36);
    expect(ceilingLightFactor("astronomical", 1.2, 0)).toBe(1.2);
    expect(ceilingLightFactor("manual", 1.2, 1)).toBe(1.2);
  });

  it("blends the background and window colours between night and day", () => {
    expect(roomLightLevels(0)).toMatchObject({
      background: "#111827",
      windowExterior: "#071225",
      ambientIntensity: 0.1,
    });
    expect(roomLightLevels(1)).toMatchObject({ background: "#AFC9D8", windowExterior: "#C9E6F2" });
    expect(roomLightLevels(0.5).background).toBe("#607180");
  });
});
