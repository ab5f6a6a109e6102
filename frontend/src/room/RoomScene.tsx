// The walkable 3D room of one world: floor, ceiling, merged walls, doors, windows, lights, floor lines,
// boxes and labels, under the graphics preferences, drawn only when something changes.

import { Canvas } from "@react-three/fiber";
import { type ReactNode, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import * as THREE from "three";
import { translate } from "../client";
import { roomRendererParameters, takeRoomRenderer } from "./earlyRenderer";
import { DEFAULT_GRAPHICS, renderPixelRatio } from "./graphicsPresets";
import { RenderActivityScheduler } from "./renderScheduler";
import type { RoomSceneProps } from "./roomSceneProps";
import { shadowSettings } from "./shadowSettings";
import { installPointShadowSampling } from "./shadowShader";
import { keepCompiledPrograms } from "./programKeeper";
import { releaseSharedPartsOnRetirement } from "./rendererRetirement";
import { limitAnisotropy } from "./textureFiltering";
import { carryLookAcrossCanvasSwap, exitLookMode } from "./lookMode";
import { GraphicsContext, SchedulerContext } from "./sceneSettings";
import type { GraphicsPreferences, PlayerPose } from "./types";
import { DEFAULT_FIELD_OF_VIEW, type DoorState } from "./walker";
import { farPlane, useVisibility } from "./scene/CanvasLinks";
import { RoomContent } from "./scene/RoomContent";
import type { WalkerMemory } from "./scene/walkerProps";
import { SCENE_ELEMENT_ID } from "./scene/roomMeshes";

// Every lit surface reads the lamps' shadow maps for every pixel; the cheaper lookup must be in place
// before the first material compiles.
installPointShadowSampling();

export { SCENE_ELEMENT_ID, farPlane };
export type { RoomSceneProps };

/** The canvas of one set of context attributes. As it is replaced, while it is still in the page, a held
 *  look is kept for the canvas that follows. */
function CanvasGeneration({ children }: { children: ReactNode }) {
  useLayoutEffect(() => () => carryLookAcrossCanvasSwap(), []);
  return children;
}

export function RoomScene(props: RoomSceneProps) {
  // Leaving the room ends the look, before any canvas of it goes.
  useLayoutEffect(() => () => void exitLookMode(), []);
  const graphics: GraphicsPreferences = props.preferences?.graphics ?? DEFAULT_GRAPHICS;
  const scheduler = useMemo(() => new RenderActivityScheduler(), []);
  useVisibility(scheduler);
  useEffect(() => scheduler.setMaximumFps(graphics.frameRateLimit), [scheduler, graphics.frameRateLimit]);
  const frameCost = useRef(props.onFrameCost);
  frameCost.current = props.onFrameCost;
  useEffect(() => {
    scheduler.onFrameCost((cost) => frameCost.current?.(cost));
    return () => scheduler.onFrameCost(null);
  }, [scheduler]);
  useEffect(() => {
    scheduler.keepAlive("frame-timing", props.measureFrames === true);
    return () => scheduler.keepAlive("frame-timing", false);
  }, [scheduler, props.measureFrames]);
  // The walker's floor pose and the door leaves outlive a rebuilt canvas.
  const pose = useMemo<PlayerPose>(() => ({ x: 0, z: 10, yaw: 0 }), []);
  const doorStates = useMemo(() => new Map<string, DoorState>(), []);
  const memory = useMemo<WalkerMemory>(() => ({ lastTeleport: null, lastResume: 0 }), []);
  const [devicePixelRatio, setDevicePixelRatio] = useState(() =>
    typeof window !== "undefined" ? window.devicePixelRatio : 1,
  );
  useEffect(() => {
    const update = () => setDevicePixelRatio(window.devicePixelRatio);
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  const { gridWidth, gridDepth } = props.world.room;
  const shadows = shadowSettings(graphics);
  const shadowMap = useMemo(
    () => (shadows.enabled ? { type: shadows.mapType } : false),
    [shadows.enabled, shadows.mapType],
  );
  const label = props.ariaLabel ?? translate("scene.roomScene.firstPersonNumberDRoomWithRegisteredFoldersAnd");
  const pulse = () => scheduler.pulse("input");

  return (
    <GraphicsContext.Provider value={graphics}>
      <SchedulerContext.Provider value={scheduler}>
        <CanvasGeneration
          // Anti-aliasing cannot change on a live context, and shadow maps decide every material's program.
          key={`${graphics.antiAliasing ? "aa" : "plain"}:${shadows.enabled ? "shadows" : "flat"}`}
        >
          <Canvas
            frameloop="demand"
            // The canvas is made once its size is known. The engine's default waits 50 ms after each
            // observed size (meant to calm scrolling), which every room's first frame paid; the room fills
            // the window and does not scroll, so its size is taken as soon as it is observed.
            resize={{ debounce: 0 }}
            dpr={renderPixelRatio(devicePixelRatio, graphics.resolutionScalePercent)}
            // The first room takes the renderer made behind the picker, its context already warmed.
            gl={({ canvas }) => {
              const attributes = { antialias: graphics.antiAliasing };
              const renderer =
                takeRoomRenderer(canvas as HTMLCanvasElement, attributes) ??
                new THREE.WebGLRenderer({ canvas: canvas as HTMLCanvasElement, ...roomRendererParameters(attributes) });
              releaseSharedPartsOnRetirement(renderer);
              return renderer;
            }}
            shadows={shadowMap}
            camera={{
              fov: props.preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW,
              near: 0.06,
              far: farPlane(gridWidth, gridDepth),
              position: [0, 1.65, 10],
            }}
            style={{ width: "100%", height: "100%", display: "block" }}
            onCreated={({ gl }) => {
              const canvas = gl.domElement;
              canvas.id = SCENE_ELEMENT_ID;
              canvas.tabIndex = 0;
              canvas.setAttribute("aria-label", label);
              canvas.style.outline = "none";
              // Read by the frame-rate figures: the frames the room drew, not the animation frames that passed.
              Object.defineProperty(canvas, "drawnFrames", { get: () => scheduler.framesDrawn, configurable: true });
              // Read by whatever waits for the room at rest: true while the room still draws after a change.
              Object.defineProperty(canvas, "drawingActive", { get: () => scheduler.isActive(), configurable: true });
              gl.toneMapping = THREE.ACESFilmicToneMapping;
              gl.outputColorSpace = THREE.SRGBColorSpace;
              limitAnisotropy(gl);
              keepCompiledPrograms(gl);
            }}
            onKeyDown={pulse}
          >
            <RoomContent {...props} pose={pose} doorStates={doorStates} memory={memory} />
          </Canvas>
        </CanvasGeneration>
      </SchedulerContext.Provider>
    </GraphicsContext.Provider>
  );
}

export default RoomScene;
