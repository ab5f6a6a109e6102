// The anchor of the bundle bench: the least a page needs to show a lit room with three.js (a floor, four
// walls and a ceiling as one box seen from inside, one point light with a shadow map, anti-aliased), with
// nothing of the application. `drawnFrames` on the canvas counts its frames, as the room's canvas does.

import * as THREE from "three";

const renderer = new THREE.WebGLRenderer({ antialias: true, alpha: false });
renderer.setSize(window.innerWidth, window.innerHeight);
renderer.shadowMap.enabled = true;
const canvas = renderer.domElement;
canvas.id = "vantarel-scene";
document.body.appendChild(canvas);

const scene = new THREE.Scene();
const room = new THREE.Mesh(
  new THREE.BoxGeometry(30, 5.5, 30),
  new THREE.MeshLambertMaterial({ color: "#b8b4ab", side: THREE.BackSide }),
);
room.position.y = 2.75;
room.receiveShadow = true;
scene.add(room);
const box = new THREE.Mesh(new THREE.BoxGeometry(1, 0.88, 1), new THREE.MeshStandardMaterial({ color: "#2f7664" }));
box.position.set(2, 0.44, -4);
box.castShadow = true;
scene.add(box);
scene.add(new THREE.AmbientLight("#ffffff", 0.4));
const lamp = new THREE.PointLight("#ffdca2", 95, 44, 2);
lamp.position.set(0, 4.7, 0);
lamp.castShadow = true;
scene.add(lamp);
const camera = new THREE.PerspectiveCamera(70, window.innerWidth / window.innerHeight, 0.06, 300);
camera.position.set(0, 1.65, 10);

let drawn = 0;
Object.defineProperty(canvas, "drawnFrames", { get: () => drawn });
requestAnimationFrame(() => {
  renderer.render(scene, camera);
  drawn += 1;
});
