// The graphics level fitted to the renderer: while the user has not chosen the graphics themselves, the
// room's frames are timed and, as long as their median stays above FIT_FRAME_MS, the next lower level of
// FIT_LEVELS is taken. The levels lower the resolution, the shadows and the anti-aliasing first and leave
// out labels, posters, floor lines, decorations and transparency after; a renderer that still misses the
// frame time then gets a quarter of the window's resolution, the next of the levels' 25-point steps.

import { GRAPHICS_PRESETS } from "./graphicsPresets";
import type { GraphicsPreferences } from "./types";

/** The frame time a level must keep: 30 frames a second. */
export const FIT_FRAME_MS = 1000 / 30;
/** Frames drawn after a change of level that are not counted (its programs compile, its maps are made). */
const SETTLING_FRAMES = 3;
/** Frames whose median decides a level. */
const DECIDING_FRAMES = 8;

const medium = GRAPHICS_PRESETS.medium;
const withoutShadows = { ...medium, resolutionScalePercent: 75, maxShadowLights: 0 };
const plain = { ...withoutShadows, antiAliasing: false };
const halfScale = { ...plain, resolutionScalePercent: 50 };
const bare = {
  ...halfScale,
  labelsEnabled: false,
  postersEnabled: false,
  transparencyEnabled: false,
  decorationsEnabled: false,
  floorLinesEnabled: false,
};

/** From the default level down; each is what the one above is with one more saving. */
export const FIT_LEVELS: readonly Readonly<GraphicsPreferences>[] = [
  medium,
  { ...medium, resolutionScalePercent: 75 },
  withoutShadows,
  plain,
  halfScale,
  bare,
  { ...bare, resolutionScalePercent: 25 },
];

const MEMBERS = Object.keys(medium) as (keyof GraphicsPreferences)[];
const same = (a: GraphicsPreferences, b: GraphicsPreferences) => MEMBERS.every((member) => a[member] === b[member]);

/** The record's place among FIT_LEVELS, or −1 when it is none of them. */
export function fitLevelOf(graphics: GraphicsPreferences): number {
  return FIT_LEVELS.findIndex((level) => same(level, graphics));
}

/** What a record leaves out of the room, in the order the settings page lists the members. */
export type LeftOut = "labels" | "posters" | "floorLines" | "decorations" | "transparency";
export function leftOut(graphics: GraphicsPreferences): LeftOut[] {
  const out: LeftOut[] = [];
  if (!graphics.labelsEnabled) out.push("labels");
  if (!graphics.postersEnabled) out.push("posters");
  if (!graphics.floorLinesEnabled) out.push("floorLines");
  if (!graphics.decorationsEnabled) out.push("decorations");
  if (!graphics.transparencyEnabled) out.push("transparency");
  return out;
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
};

export type FitStep =
  /** Nothing to do yet, or the record is the user's. */
  | { kind: "none" }
  /** Lower the graphics to this level. */
  | { kind: "lower"; graphics: GraphicsPreferences };

/**
 * Times the frames of one record. `measuring` tells whether frames are still wanted to decide the level
 * (the room then keeps drawing); `frame` takes one frame's cost and answers the step to take.
 */
export class GraphicsFitter {
  private level = -1;
  private seen = 0;
  private costs: number[] = [];
  private decided = false;

  /** A new record (or the user's choice): the timing starts again for it. */
  reset(graphics: GraphicsPreferences, chosenByUser: boolean): void {
    const level = chosenByUser ? -1 : fitLevelOf(graphics);
    if (level === this.level && !chosenByUser) return;
    this.level = level;
    this.seen = 0;
    this.costs = [];
    this.decided = false;
  }

  /** Frames are wanted until the current level is decided. */
  get measuring(): boolean {
    return this.level >= 0 && !this.decided;
  }

  frame(costMs: number): FitStep {
    if (this.level < 0 || !Number.isFinite(costMs)) return { kind: "none" };
    this.seen += 1;
    if (this.seen <= SETTLING_FRAMES) return { kind: "none" };
    this.costs.push(costMs);
    if (this.costs.length > DECIDING_FRAMES) this.costs.shift();
    if (this.costs.length < DECIDING_FRAMES) return { kind: "none" };
    this.decided = true;
    // A level that fits is kept; its frames keep being timed, and a level that no longer fits (a bigger
    // window, a fuller room) is lowered then.
    const lower = FIT_LEVELS[this.level + 1];
    if (median(this.costs) <= FIT_FRAME_MS || !lower) return { kind: "none" };
    // Once: the timing starts again with the lower record.
    this.level = -1;
    return { kind: "lower", graphics: { ...lower } };
  }
}

/** What the user is told of a fitted level: how it differs from the default level. */
export function fitNotice(
  graphics: GraphicsPreferences,
  say: (key: string, values?: Record<string, string | number>) => string,
): string {
  const changes: string[] = [];
  if (graphics.resolutionScalePercent < medium.resolutionScalePercent)
    changes.push(say("graphicsFit.resolution", { value0: graphics.resolutionScalePercent }));
  if (graphics.maxShadowLights === 0) changes.push(say("graphicsFit.noShadows"));
  if (!graphics.antiAliasing) changes.push(say("graphicsFit.noAntiAliasing"));
  if (leftOut(graphics).length > 0) changes.push(say("graphicsFit.leavesOut"));
  return say("graphicsFit.lowered", { changes: changes.join(", ") });
}
