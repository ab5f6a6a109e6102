// The canvas's links to the page and the room: the render scheduler drives the on-demand frame loop and
// counts the drawn frames, pauses while the page is hidden, and the far plane reaches across the room.
// What the room soon needs but its first frame does not draw loads once that frame is on the screen.

import { addAfterEffect, addEffect, useFrame, useThree } from "@react-three/fiber";
import { useEffect, useLayoutEffect, useRef } from "react";
import type * as THREE from "three";
import { loadScreenTexts } from "../../client";
import { firstRoomFrameShown } from "../../common/afterFirstFrame";
import { WALL_HEIGHT } from "../geometry";
import type { RenderActivityScheduler } from "../renderScheduler";
import { useRenderScheduler } from "../sceneSettings";

/** The camera's far plane reaches across the whole room. */
export function farPlane(gridWidth: number, gridDepth: number): number {
  return Math.ceil(Math.sqrt(gridWidth * gridWidth + gridDepth * gridDepth + WALL_HEIGHT * WALL_HEIGHT) + 8);
}

export function useVisibility(scheduler: RenderActivityScheduler): void {
  useEffect(() => {
    const update = () => scheduler.setVisible(document.visibilityState !== "hidden");
    const hide = () => scheduler.setVisible(false);
    const show = () => scheduler.setVisible(true);
    document.addEventListener("visibilitychange", update);
    window.addEventListener("pagehide", hide);
    window.addEventListener("pageshow", show);
    update();
    return () => {
      document.removeEventListener("visibilitychange", update);
      window.removeEventListener("pagehide", hide);
      window.removeEventListener("pageshow", show);
    };
  }, [scheduler]);
}

/** Connects the scheduler to the canvas's on-demand frame loop. */
export function SchedulerLink() {
  const scheduler = useRenderScheduler();
  const invalidate = useThree((state) => state.invalidate);
  const camera = useThree((state) => state.camera);
  const canvas = useThree((state) => state.gl.domElement);
  const frameTime = useRef(0);
  // Where the last drawn frame was seen from (the floor position), for what waits for a move to show.
  const drawnPose = useRef({ x: 0, z: 0 });
  useEffect(() => {
    Object.defineProperty(canvas, "drawnPose", { get: () => ({ ...drawnPose.current }), configurable: true });
  }, [canvas]);
  useEffect(() => {
    // The frame loop's own time for each frame (the display's clock, steadier than the time its callbacks
    // happen to run), and the end of each frame's work.
    const stopTiming = addEffect((time) => {
      frameTime.current = time;
    });
    const stopEnding = addAfterEffect(() => scheduler.frameEnded());
    scheduler.attach(() => invalidate());
    return () => {
      stopTiming();
      stopEnding();
      scheduler.detach();
    };
  }, [scheduler, invalidate]);
  useFrame(() => {
    drawnPose.current.x = camera.position.x;
    drawnPose.current.z = camera.position.z;
    scheduler.frameDrawn(frameTime.current);
    if (scheduler.framesDrawn === 1) loadAfterFirstFrame();
  });
  return null;
}

/** Two animation frames on, the first frame is on the screen: the screens' texts and whatever else waited
 *  for the frame load then, so that no screen opened later waits for them. A failed load of the texts is
 *  left to the screen that needs them, which loads them again and reports its own failure. */
function loadAfterFirstFrame(): void {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      loadScreenTexts().catch(() => undefined);
      firstRoomFrameShown();
    }),
  );
}

/** Keeps the far plane across the whole room when the grid changes, from the first frame of the new grid. */
export function FarPlane({ gridWidth, gridDepth }: { gridWidth: number; gridDepth: number }) {
  const camera = useThree((state) => state.camera) as THREE.PerspectiveCamera;
  const scheduler = useRenderScheduler();
  useLayoutEffect(() => {
    camera.far = farPlane(gridWidth, gridDepth);
    camera.updateProjectionMatrix();
    scheduler.requestRender();
  }, [camera, gridWidth, gridDepth, scheduler]);
  return null;
}
