// The walker inside the scene: keyboard and pointer input, look mode, the frame update of camera, lift,
// walking and doors, portal crossings, zoom, pose reports and teleports.

import { useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import type * as THREE from "three";
import { setCrosshairEntryProbe } from "../crosshairAim";
import { dropCarriedLook, releaseLookOf, takeCarriedLook } from "../lookMode";
import { coverBlocks } from "../walkerInput";
import { useRenderScheduler } from "../sceneSettings";
import { pickAt } from "./picking";
import { useWalkerFrame } from "./useWalkerFrame";
import { useWalkerKeys } from "./useWalkerKeys";
import { useWalkerPointer } from "./useWalkerPointer";
import { useWalkerSetup } from "./useWalkerSetup";
import type { WalkerControllerProps } from "./walkerProps";

export type {
  ContextTarget,
  NewItemPlacement,
  TeleportRequest,
  WalkerCallbacks,
  WalkerControllerProps,
  WalkerMemory,
} from "./walkerProps";
export { DOUBLE_CLICK_MS, GROUND_DOUBLE_CLICK_DISTANCE } from "../walkerInput";

export function WalkerController(props: WalkerControllerProps) {
  const scheduler = useRenderScheduler();
  const camera = useThree((state) => state.camera) as THREE.PerspectiveCamera;
  const canvas = useThree((state) => state.gl.domElement);
  const scene = useThree((state) => state.scene);

  // The latest properties, read by listeners and the frame loop without re-subscribing.
  const latest = useRef(props);
  latest.current = props;

  const { walker, reporter, zoom } = useWalkerSetup(props, latest, camera, canvas, scheduler);
  const three = { canvas, camera, scene, scheduler };
  useWalkerKeys(latest, walker, zoom, three);
  useWalkerPointer(latest, walker, zoom, three);

  // A look held as the room's canvas was replaced goes on here, unless the room is covered meanwhile.
  // Leaving the room leaves look mode and clears the crosshair name.
  useEffect(() => {
    if (coverBlocks(latest.current)) dropCarriedLook();
    else takeCarriedLook(canvas);
    return () => {
      releaseLookOf(canvas);
      latest.current.onCrosshairTargetChange?.(null);
    };
  }, [canvas]);

  // The entry the crosshair rests on, for the opened box's keys.
  useEffect(
    () =>
      setCrosshairEntryProbe(() => {
        const target = pickAt(scene, camera, 0, 0);
        return target?.kind === "entry" ? { entryId: target.entryId, entryKind: target.entryKind } : null;
      }),
    [scene, camera],
  );

  useWalkerFrame(latest, walker, reporter, three);
  return null;
}
