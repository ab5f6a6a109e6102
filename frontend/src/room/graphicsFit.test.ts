import { describe, expect, it } from "vitest";
import { FIT_FRAME_MS, FIT_LEVELS, fitLevelOf, fitNotice, GraphicsFitter, leftOut } from "./graphicsFit";
import { GRAPHICS_PRESETS } from "./graphicsPresets";

const frames = (fitter: GraphicsFitter, cost: number, count: number) => {
  const steps = [];
  for (let i = 0; i < count; i += 1) steps.push(fitter.frame(cost));
  return steps.filter((step) => step.kind === "lower");
};

describe("graphics fitted to the renderer", () => {
  it("lowers resolution, shadows and anti-aliasing before it leaves anything out", () => {
    const firstLeaving = FIT_LEVELS.findIndex((level) => leftOut(level).length > 0);
    expect(firstLeaving).toBe(FIT_LEVELS.length - 2);
    const before = FIT_LEVELS[firstLeaving - 1]!;
    expect([before.resolutionScalePercent, before.maxShadowLights, before.antiAliasing]).toEqual([50, 0, false]);
    // Below it only the resolution goes, to a quarter.
    expect(FIT_LEVELS.at(-1)).toEqual({ ...FIT_LEVELS[firstLeaving]!, resolutionScalePercent: 25 });
    expect(fitLevelOf(GRAPHICS_PRESETS.medium)).toBe(0);
    expect(fitLevelOf(GRAPHICS_PRESETS.low)).toBe(-1);
  });

  it.each([
    { cost: FIT_FRAME_MS + 5, lowered: true },
    { cost: FIT_FRAME_MS - 5, lowered: false },
  ])("frames of $cost ms at the default level: lowered $lowered, once the level is decided", ({ cost, lowered }) => {
    const fitter = new GraphicsFitter();
    fitter.reset(GRAPHICS_PRESETS.medium, false);
    expect(fitter.measuring).toBe(true);
    const steps = frames(fitter, cost, 30);
    expect(steps.length).toBe(lowered ? 1 : 0);
    if (lowered) expect(steps[0]).toEqual({ kind: "lower", graphics: FIT_LEVELS[1] });
    expect(fitter.measuring).toBe(false);
  });

  it("goes to a quarter of the resolution when half still misses the frame time, and no lower", () => {
    const fitter = new GraphicsFitter();
    const bare = FIT_LEVELS.at(-2)!;
    fitter.reset(bare, false);
    const steps = frames(fitter, FIT_FRAME_MS + 12, 30);
    expect(steps).toEqual([{ kind: "lower", graphics: { ...bare, resolutionScalePercent: 25 } }]);
    const quarter = steps[0]!.kind === "lower" ? steps[0]!.graphics : bare;
    fitter.reset(quarter, false);
    expect(fitter.measuring).toBe(true);
    expect(frames(fitter, FIT_FRAME_MS + 12, 30)).toEqual([]);
    expect(leftOut(quarter)).toEqual(["labels", "posters", "floorLines", "decorations", "transparency"]);
  });

  it("never touches the user's choice, a record of their own, or the lowest level", () => {
    for (const [graphics, chosen] of [
      [GRAPHICS_PRESETS.medium, true],
      [GRAPHICS_PRESETS.low, false],
      [FIT_LEVELS.at(-1)!, false],
    ] as const) {
      const fitter = new GraphicsFitter();
      fitter.reset(graphics, chosen);
      expect(frames(fitter, 500, 30)).toEqual([]);
    }
  });

  it("says how the level differs from the default", () => {
    const say = (key: string, values?: Record<string, string | number>) =>
      `${key}${values ? JSON.stringify(values) : ""}`;
    expect(fitNotice(FIT_LEVELS[1]!, say)).toBe(
      'graphicsFit.lowered{"changes":"graphicsFit.resolution{\\"value0\\":75}"}',
    );
    expect(fitNotice(FIT_LEVELS.at(-1)!, say)).toBe(
      'graphicsFit.lowered{"changes":"graphicsFit.resolution{\\"value0\\":25}, graphicsFit.noShadows, ' +
        'graphicsFit.noAntiAliasing, graphicsFit.leavesOut"}',
    );
  });
});
