// Daylight from the sun's elevation and the light levels and colours derived from it.

import { blendHex } from "./colors";
import type { LightingMode } from "./types";

const RAD = Math.PI / 180;
const mod360 = (deg: number): number => ((deg % 360) + 360) % 360;

/** The sun's elevation in degrees at a time and place (a low-precision almanac model). */
export function sunElevationDegrees(date: Date, latitude: number, longitude: number): number {
  const n = date.getTime() / 86_400_000 + 2440587.5 - 2451545;
  const L = mod360(280.46 + 0.9856474 * n);
  const g = mod360(357.528 + 0.9856003 * n) * RAD;
  const lambda = mod360(L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * RAD;
  const epsilon = mod360(23.439 - 0.0000004 * n) * RAD;
  const alpha = Math.atan2(Math.cos(epsilon) * Math.sin(lambda), Math.cos(lambda)) / RAD;
  const delta = Math.asin(Math.sin(epsilon) * Math.sin(lambda));
  let hourAngle = mod360(280.46061837 + 360.98564736629 * n + longitude - alpha);
  if (hourAngle > 180) hourAngle -= 360;
  const phi = latitude * RAD;
  const sinElevation = Math.sin(phi) * Math.sin(delta) + Math.cos(phi) * Math.cos(delta) * Math.cos(hourAngle * RAD);
  return Math.asin(Math.min(1, Math.max(-1, sinElevation))) / RAD;
}

/** Daylight 0..1 from a sun elevation: 0 below −6°, 1 above +6°, smooth between. */
export function daylightFromElevation(elevationDegrees: number): number {
  const s = Math.min(1, Math.max(0, (elevationDegrees + 6) / 12));
  return s * s * (3 - 2 * s);
}

export function daylight(mode: LightingMode, date: Date, latitude: number, longitude: number): number {
  if (mode !== "astronomical") return 1;
  return daylightFromElevation(sunElevationDegrees(date, latitude, longitude));
}

/** The ceiling-light multiplier: full daylight dims the lamps to 30% in astronomical mode. */
export function ceilingLightFactor(mode: LightingMode, brightness: number, daylightLevel: number): number {
  return mode === "astronomical" ? brightness * (1 - 0.7 * daylightLevel) : brightness;
}

export interface RoomLightLevels {
  ambientIntensity: number;
  hemisphereIntensity: number;
  sunIntensity: number;
  background: string;
  windowExterior: string;
}

export const HEMISPHERE_SKY = "#FFFDF8";
export const HEMISPHERE_GROUND = "#44423D";
export const SUN_COLOR = "#FFF8E8";
export const SUN_POSITION: readonly [number, number, number] = [8, 12, 10];

export function roomLightLevels(d: number): RoomLightLevels {
  return {
    ambientIntensity: 0.1 + 0.14 * d,
    hemisphereIntensity: 0.12 + 0.4 * d,
    sunIntensity: 0.04 + 0.42 * d,
    background: blendHex("#111827", "#afc9d8", d),
    windowExterior: blendHex("#071225", "#c9e6f2", d),
  };
}
