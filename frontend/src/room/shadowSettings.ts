// How the renderer draws shadows for a graphics record: whether shadow maps exist at all, their size and
// how their edges are filtered.

import * as THREE from "three";
import type { GraphicsPreferences } from "./types";

export interface ShadowSettings {
  /** Shadow maps exist only while some light may cast a shadow. */
  enabled: boolean;
  mapType: THREE.ShadowMapType;
  /** Width and height of each light's shadow map, in texels. */
  mapSize: number;
  /** The engine's filter radius: the edge is blended over a disc of half this many texels. */
  filterRadius: number;
}

// An unfiltered map draws every texel of a shadow's outline as a hard step, which the user sees as a
// staircase along the edge; percentage-closer filtering blends the edge over neighbouring texels instead.
// A disc of one and a half texels, on top of the hardware's bilinear comparison, hides the steps of the
// coarsest map and keeps the finer maps' edges as crisp as their resolution allows.
const FILTER_RADIUS = 3;

export function shadowSettings(
  graphics: Pick<GraphicsPreferences, "maxShadowLights" | "shadowResolution">,
): ShadowSettings {
  return {
    enabled: graphics.maxShadowLights > 0,
    mapType: THREE.PCFShadowMap,
    mapSize: graphics.shadowResolution,
    filterRadius: FILTER_RADIUS,
  };
}
