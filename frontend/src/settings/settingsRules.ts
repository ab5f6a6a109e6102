// The settings page's derived texts: the daylight box, the shown language and slider read-outs.

import { ceilingLightFactor } from "../room/lighting";
import type { LightingMode } from "../room/types";

export const SUPPORTED_LANGUAGES = ["en", "nl"] as const;

/** The stored language reduced to its part before a hyphen, lower case; unsupported ones show as English. */
export function shownLanguage(stored: string | null | undefined): "en" | "nl" {
  const base = (stored ?? "").split("-")[0]!.toLowerCase();
  return (SUPPORTED_LANGUAGES as readonly string[]).includes(base) ? (base as "en" | "nl") : "en";
}

export type DaylightWord = "daylight" | "twilight" | "night";

export function daylightWord(daylight: number): DaylightWord {
  if (daylight >= 0.85) return "daylight";
  return daylight > 0.1 ? "twilight" : "night";
}

/** The ceiling lights' share of their normal output in percent, as the automatic box reports it. */
export function ceilingLightPercent(mode: LightingMode, brightness: number, daylight: number): number {
  return Math.round(ceilingLightFactor(mode, brightness, daylight) * 100);
}

export const degreesPerSecond = (radians: number) => Math.round((radians * 180) / Math.PI);
