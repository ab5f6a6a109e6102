// three.js draws a frame's shadow maps before it sets up that frame's lights, so the depth programs the
// maps compile take the previous frame's light counts into their keys. On the room's first frame those
// counts are still zero: the maps' programs are compiled once for no lights, then again, for the same
// pixels, the next time the maps are drawn. Setting the lights up first (a compile of an empty group
// against the scene does only that) gives each depth program the key it keeps.

import * as THREE from "three";

/** Sets the lights up before a frame that draws shadow maps, whenever the scene's lights have changed. */
export function lightsBeforeShadowMaps(): (
  renderer: THREE.WebGLRenderer,
  scene: THREE.Scene,
  camera: THREE.Camera,
) => void {
  const nothing = new THREE.Group();
  // Runs before every frame that draws the maps: the counting callback and its counts are made once.
  const prepared = { lights: -1, casting: -1 };
  const counted = { lights: 0, casting: 0, layers: null as THREE.Layers | null };
  const count = (object: THREE.Object3D) => {
    if (!(object as THREE.Light).isLight || !counted.layers || !object.layers.test(counted.layers)) return;
    counted.lights += 1;
    if (object.castShadow) counted.casting += 1;
  };
  return (renderer, scene, camera) => {
    const shadowMap = renderer.shadowMap;
    if (!shadowMap.enabled || !(shadowMap.autoUpdate || shadowMap.needsUpdate)) return;
    counted.lights = 0;
    counted.casting = 0;
    counted.layers = camera.layers;
    scene.traverseVisible(count);
    counted.layers = null;
    if (counted.lights === prepared.lights && counted.casting === prepared.casting) return;
    prepared.lights = counted.lights;
    prepared.casting = counted.casting;
    renderer.compile(nothing, camera, scene);
  };
}
