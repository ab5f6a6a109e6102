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
  let prepared = "";
  return (renderer, scene, camera) => {
    const shadowMap = renderer.shadowMap;
    if (!shadowMap.enabled || !(shadowMap.autoUpdate || shadowMap.needsUpdate)) return;
    let lights = 0;
    let casting = 0;
    scene.traverseVisible((object) => {
      if (!(object as THREE.Light).isLight || !object.layers.test(camera.layers)) return;
      lights += 1;
      if (object.castShadow) casting += 1;
    });
    const counts = `${lights}:${casting}`;
    if (counts === prepared) return;
    prepared = counts;
    renderer.compile(nothing, camera, scene);
  };
}
