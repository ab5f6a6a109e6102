// Shadow maps are drawn again only when something that casts or receives shadows may have changed: the
// walker (whose figure casts the only moving shadow), a swinging door leaf, the lights' shadow budget or
// a change of what casts shadows. Looking around alone reuses the maps of the previous frame.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { lightsBeforeShadowMaps } from "../shadowLights";
import type { DoorState } from "../walker";
import type { PlayerPose } from "../types";
import { SHADOW_YAW_STEP } from "./roomMeshes";

export interface ShadowInvalidation {
  dirty: boolean;
}

export function ShadowUpdates({
  pose,
  doorStates,
  invalidation,
  casters,
}: {
  pose: PlayerPose;
  doorStates: ReadonlyMap<string, DoorState>;
  invalidation: ShadowInvalidation;
  /** What decides the shadows cast: the maps are drawn again when any of these values is another. */
  casters: readonly unknown[];
}) {
  const gl = useThree((state) => state.gl);
  const scene = useThree((state) => state.scene);
  const last = useMemo(() => ({ x: Number.NaN, z: Number.NaN, yaw: Number.NaN, doors: Number.NaN }), []);
  useEffect(() => {
    gl.shadowMap.autoUpdate = false;
    gl.shadowMap.needsUpdate = true;
    return () => {
      gl.shadowMap.autoUpdate = true;
    };
  }, [gl]);
  // After every frame callback has settled which lamps cast shadows, just before the frame is drawn.
  useEffect(() => {
    const prepare = lightsBeforeShadowMaps();
    scene.onBeforeRender = (renderer, _scene, camera) => prepare(renderer, scene, camera);
    return () => {
      scene.onBeforeRender = () => {};
    };
  }, [scene]);
  // A change of what casts shadows redraws the maps once; a change of emphasis alone does not. Compared as
  // the change is committed: the frame it asks for draws the maps for it (a passive effect may run only
  // after that frame, a new world's first, and have the next draw them all again).
  const drawnFor = useRef<readonly unknown[] | null>(null);
  useLayoutEffect(() => {
    const before = drawnFor.current;
    if (before && before.length === casters.length && before.every((value, i) => Object.is(value, casters[i]))) return;
    drawnFor.current = casters;
    invalidation.dirty = true;
  });
  useFrame(() => {
    let doors = 0;
    for (const state of doorStates.values()) doors += state.angle;
    const moved =
      pose.x !== last.x ||
      pose.z !== last.z ||
      !(Math.abs(pose.yaw - last.yaw) <= SHADOW_YAW_STEP) ||
      doors !== last.doors;
    if (moved || invalidation.dirty) {
      // The maps drawn now show the walker as it stands: the next turn step is counted from here.
      last.x = pose.x;
      last.z = pose.z;
      last.yaw = pose.yaw;
      last.doors = doors;
      invalidation.dirty = false;
      gl.shadowMap.needsUpdate = true;
    }
  });
  return null;
}
