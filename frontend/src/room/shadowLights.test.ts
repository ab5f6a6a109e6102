import * as THREE from "three";
import { describe, expect, it, vi } from "vitest";
import { lightsBeforeShadowMaps } from "./shadowLights";

// A renderer as far as the preparation looks at it: whether the maps are drawn this frame, and its compile.
function renderer() {
  const compile = vi.fn();
  const shadowMap = { enabled: true, autoUpdate: false, needsUpdate: true };
  return { fake: { shadowMap, compile } as unknown as THREE.WebGLRenderer, compile, shadowMap };
}

describe("the lights set up before the shadow maps", () => {
  it("sets them up again only on a frame whose lights or casters differ from the last one's", () => {
    const { fake, compile, shadowMap } = renderer();
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera();
    const lamp = new THREE.PointLight();
    scene.add(lamp, new THREE.PointLight());
    const prepare = lightsBeforeShadowMaps();
    const frames: Array<[string, () => void, number]> = [
      ["the first frame", () => undefined, 1],
      ["the same lights", () => undefined, 1],
      ["a lamp casting", () => (lamp.castShadow = true), 2],
      ["still casting", () => undefined, 2],
      ["a lamp hidden", () => (lamp.visible = false), 3],
      [
        "the maps not drawn, a lamp added",
        () => ((shadowMap.needsUpdate = false), scene.add(new THREE.PointLight())),
        3,
      ],
      ["the maps drawn again", () => (shadowMap.needsUpdate = true), 4],
      ["a lamp on a layer the camera does not see", () => lamp.layers.set(3), 4],
      [
        "its layer seen and its shadow off",
        () => ((lamp.visible = true), camera.layers.enable(3), (lamp.castShadow = false)),
        5,
      ],
    ];
    for (const [what, change, compiles] of frames) {
      change();
      prepare(fake, scene, camera);
      expect(compile, what).toHaveBeenCalledTimes(compiles);
    }
  });
});
