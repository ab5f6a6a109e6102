// @vitest-environment jsdom
import { act, useRef } from "react";
import { createRoot } from "react-dom/client";
import * as THREE from "three";
import { describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The scene's camera and its frame loop, driven by hand.
const camera = new THREE.PerspectiveCamera(60, 1, 0.06, 200);
const frames: Array<(state: { camera: THREE.Camera; clock: { elapsedTime: number } }) => void> = [];
vi.mock("@react-three/fiber", () => ({
  useThree: (pick: (state: { camera: THREE.Camera }) => unknown) => pick({ camera }),
  useFrame: (callback: (typeof frames)[number]) => frames.push(callback),
}));

const { useShownWithin } = await import("./WorldLabel");

function drawFrame(time: number) {
  camera.updateMatrixWorld();
  for (const callback of frames) callback({ camera, clock: { elapsedTime: time } });
}

describe("a label's reach", () => {
  it("hides a label judged near at the scene's start in the first frame drawn from the walker's pose", async () => {
    // The scene starts with the view at its default spot, two metres from the label, facing it.
    camera.position.set(0, 1.65, 10);
    camera.lookAt(0, 1, 8);
    const object = new THREE.Group();
    const near: boolean[] = [];
    function Label() {
      const shown = useRef<THREE.Object3D>(object);
      near.push(useShownWithin([0, 1, 8], 11, shown));
      return null;
    }
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(<Label />));
    expect(near.at(-1)).toBe(true);

    // The walker's stored pose puts the view 17 m away, still facing the label; the first frame shows it
    // without the label, and the label then lets go of its texture.
    camera.position.set(0, 1.65, 25);
    camera.lookAt(0, 1, 8);
    await act(async () => drawFrame(1));
    expect(object.visible).toBe(false);
    expect(near.at(-1)).toBe(false);

    // Back within reach and in view, it shows again.
    camera.position.set(0, 1.65, 12);
    camera.lookAt(0, 1, 8);
    await act(async () => drawFrame(2));
    expect(object.visible).toBe(true);
    expect(near.at(-1)).toBe(true);
    await act(async () => root.unmount());
  });
});
