// The room's fixed meshes without the scene binding: wall chunks' buffers, the ceiling slab, the floor
// grid, the walker's shadow figure, surface label plates, ceiling-light fixtures and door parts. The room's
// components and the plain bench page both build from here, so both draw the same pixels.

import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import type { SurfaceLabelFace } from "../boxAppearance";
import type { LightFixture } from "../surfaces";
import type { MergedGeometry } from "../wallGeometry";

export function toBufferGeometry(merged: MergedGeometry): THREE.BufferGeometry {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(merged.positions, 3));
  geometry.setAttribute("normal", new THREE.BufferAttribute(merged.normals, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(merged.colors, 3));
  geometry.setIndex(new THREE.BufferAttribute(merged.indices, 1));
  geometry.computeBoundingSphere();
  geometry.computeBoundingBox();
  return geometry;
}

// Walls are matte (roughness 0.94): the diffuse model draws them at a fraction of the cost.
export const WALL_MATERIAL = () => new THREE.MeshLambertMaterial({ vertexColors: true });

export const FLOOR_Y = -0.055;
export const CEILING_THICKNESS = 0.16;
export const CEILING_CENTRE_Y = 5.48;

/** A box whose texture coordinates are its vertex positions divided by the tile size. */
export function ceilingGeometry(width: number, depth: number, tileSize: number): THREE.BoxGeometry {
  const geometry = new THREE.BoxGeometry(width, CEILING_THICKNESS, depth);
  const position = geometry.getAttribute("position");
  const normal = geometry.getAttribute("normal");
  const uv = geometry.getAttribute("uv");
  for (let i = 0; i < position.count; i += 1) {
    const x = position.getX(i);
    const y = position.getY(i) + CEILING_CENTRE_Y;
    const z = position.getZ(i);
    if (Math.abs(normal.getY(i)) > 0.5) uv.setXY(i, x / tileSize, z / tileSize);
    else if (Math.abs(normal.getX(i)) > 0.5) uv.setXY(i, z / tileSize, y / tileSize);
    else uv.setXY(i, x / tileSize, y / tileSize);
  }
  uv.needsUpdate = true;
  return geometry;
}

/** The floor's grid: a line along every cell edge. */
export function gridLinesGeometry(gridWidth: number, gridDepth: number): THREE.BufferGeometry {
  const halfW = gridWidth / 2;
  const halfD = gridDepth / 2;
  const vertices: number[] = [];
  for (let x = 0; x <= gridWidth; x += 1) vertices.push(x - halfW, 0, -halfD, x - halfW, 0, halfD);
  for (let z = 0; z <= gridDepth; z += 1) vertices.push(-halfW, 0, z - halfD, halfW, 0, z - halfD);
  const g = new THREE.BufferGeometry();
  g.setAttribute("position", new THREE.Float32BufferAttribute(vertices, 3));
  return g;
}

export const GRID_LINE_Y = 0.012;
export const GRID_LINE_LOOK = { color: "#64717a", transparent: true, opacity: 0.23, depthWrite: false } as const;

// The walker's figure, invisible (it writes neither colour nor depth) but casting its shadow. It lies on a
// layer of its own that only the lamps' shadow cameras see: drawn in the view it would change no pixel, yet
// cost the first frame a program of its own (about 60-90 ms of a software renderer's compile on a first start).
export const WALKER_MATERIAL = new THREE.MeshBasicMaterial({ colorWrite: false, depthWrite: false });
export const WALKER_LAYER = 1;

/** Puts a part of the walker's figure on its layer, out of the view's pass. */
export function onWalkerLayer(object: THREE.Object3D | null) {
  object?.layers.set(WALKER_LAYER);
}

/** Lets a lamp's shadow maps draw the walker's figure as well as the room. */
export function shadowSeesWalker(light: THREE.PointLight | null) {
  light?.shadow.camera.layers.enable(WALKER_LAYER);
}
// The figure's parts merged into one geometry: a caster is a draw call in every face of each lamp's shadow
// map it falls in, so six parts were six times the calls for the same shadow.
function walkerFigure(): THREE.BufferGeometry {
  const limb = () => new THREE.CapsuleGeometry(0.075, 0.62, 4, 8);
  const parts: [THREE.BufferGeometry, [number, number, number]][] = [
    [new THREE.CapsuleGeometry(0.24, 0.7, 6, 12), [0, 1.02, 0]],
    [new THREE.SphereGeometry(0.22, 16, 12), [0, 1.62, 0]],
    [limb(), [-0.12, 0.4, 0]],
    [limb(), [0.12, 0.4, 0]],
    [limb(), [-0.33, 1.05, 0]],
    [limb(), [0.33, 1.05, 0]],
  ];
  const figure = mergeGeometries(parts.map(([geometry, [x, y, z]]) => geometry.translate(x, y, z)));
  if (!figure) throw new Error("The walker's figure could not be merged.");
  return figure;
}
export const WALKER_FIGURE = walkerFigure();

/** The plates as one geometry: a quad per face, turned to face outwards, its texture the whole plate. */
export function surfaceLabelGeometry(faces: readonly SurfaceLabelFace[]): THREE.BufferGeometry {
  const positions = new Float32Array(faces.length * 12);
  const uvs = new Float32Array(faces.length * 8);
  const indices: number[] = [];
  const corner = new THREE.Vector3();
  faces.forEach((face, i) => {
    const turn = new THREE.Matrix4()
      .makeTranslation(...face.centre)
      .multiply(new THREE.Matrix4().makeRotationY(face.yaw));
    const corners: [number, number, number, number][] = [
      [-face.width / 2, -face.height / 2, 0, 0],
      [face.width / 2, -face.height / 2, 1, 0],
      [-face.width / 2, face.height / 2, 0, 1],
      [face.width / 2, face.height / 2, 1, 1],
    ];
    corners.forEach(([x, y, u, v], j) => {
      corner.set(x, y, 0).applyMatrix4(turn);
      positions.set([corner.x, corner.y, corner.z], (i * 4 + j) * 3);
      uvs.set([u, v], (i * 4 + j) * 2);
    });
    const a = i * 4;
    indices.push(a, a + 1, a + 2, a + 2, a + 1, a + 3);
  });
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("uv", new THREE.BufferAttribute(uvs, 2));
  geometry.setIndex(indices);
  geometry.computeBoundingSphere();
  return geometry;
}

// A ceiling light's fixture, its materials and its point light 0.72 m below the ceiling line.
export const LIGHT_DROP = 0.72;

export interface FixturePart {
  geometry: THREE.BufferGeometry;
  y: number;
  x?: number;
  lamp?: boolean;
  material?: "rod" | "shade";
}

const cylinder = (top: number, bottom: number, height: number, open = false) =>
  new THREE.CylinderGeometry(top, bottom, height, 24, 1, open);
const lying = (radius: number, length: number) =>
  new THREE.CylinderGeometry(radius, radius, length, 20).rotateZ(Math.PI / 2);
const box = (x: number, y: number, z: number) => new THREE.BoxGeometry(x, y, z);

let fixtureCache: Map<LightFixture, FixturePart[]> | null = null;

export function fixtureParts(fixture: LightFixture): FixturePart[] {
  fixtureCache ??= new Map();
  let parts = fixtureCache.get(fixture);
  if (parts) return parts;
  switch (fixture) {
    case "pendant":
      parts = [
        { geometry: cylinder(0.24, 0.28, 0.1), y: -0.035 },
        { geometry: cylinder(0.025, 0.025, 0.48), y: -0.28, material: "rod" },
        { geometry: cylinder(0.2, 0.55, 0.36, true), y: -0.58, material: "shade" },
        { geometry: new THREE.SphereGeometry(0.13, 20, 14), y: -0.72, lamp: true },
      ];
      break;
    case "recessed_led_panel":
      parts = [
        { geometry: box(0.92, 0.07, 0.92), y: -0.035 },
        { geometry: box(0.8, 0.018, 0.8), y: -0.079, lamp: true },
      ];
      break;
    case "suspended_line":
      parts = [
        { geometry: box(0.7, 0.08, 0.2), y: -0.04 },
        { geometry: cylinder(0.012, 0.012, 0.28), y: -0.2, x: -0.42, material: "rod" },
        { geometry: cylinder(0.012, 0.012, 0.28), y: -0.2, x: 0.42, material: "rod" },
        { geometry: box(1.28, 0.14, 0.25), y: -0.34 },
        { geometry: box(1.12, 0.025, 0.14), y: -0.42, lamp: true },
      ];
      break;
    case "integrated_light_strip":
      parts = [
        { geometry: box(1.38, 0.1, 0.18), y: -0.05 },
        { geometry: box(1.24, 0.02, 0.075), y: -0.11, lamp: true },
      ];
      break;
    case "armored_linear":
      parts = [
        { geometry: box(0.92, 0.17, 0.46), y: -0.085 },
        { geometry: lying(0.12, 1.16), y: -0.2 },
        { geometry: lying(0.085, 1.02), y: -0.24, lamp: true },
      ];
      break;
    case "recessed_round":
      parts = [
        { geometry: cylinder(0.38, 0.38, 0.08), y: -0.04 },
        { geometry: cylinder(0.3, 0.3, 0.018), y: -0.089, lamp: true },
      ];
      break;
  }
  fixtureCache.set(fixture, parts);
  return parts;
}

/** The fixtures' materials: body, rod, shade and the glowing lamp. */
export function fixtureMaterials() {
  return {
    body: new THREE.MeshStandardMaterial({ color: "#4b4a45", roughness: 0.6, metalness: 0.2 }),
    rod: new THREE.MeshStandardMaterial({ color: "#292825", roughness: 0.5, metalness: 0.3 }),
    shade: new THREE.MeshStandardMaterial({ color: "#dbd2bd", roughness: 0.8, side: THREE.DoubleSide }),
    lamp: new THREE.MeshStandardMaterial({ color: "#FFF1C8", emissive: "#FFD796", emissiveIntensity: 0 }),
  };
}

/** The lamp's glow under the ceiling-light multiplier of the lighting preferences. */
export const lampGlow = (factor: number) => Math.max(0, 3 * factor);

/** The point light of a ceiling light, at full brightness (its intensity scales with the multiplier). */
export const CEILING_LIGHT = {
  color: "#ffdca2",
  intensity: 95,
  decay: 2,
  distance: 44,
  shadowBias: -0.00045,
  shadowNormalBias: 0.025,
} as const;

// The parts of a door, shared by every door of every world.
export const LEAF = { width: 1.88, height: 3.08, depth: 0.11, hinge: -0.94, centreY: 1.56 };

let shared: ReturnType<typeof buildShared> | null = null;

function buildShared() {
  return {
    leaf: new THREE.BoxGeometry(LEAF.width, LEAF.height, LEAF.depth),
    leafMaterial: new THREE.MeshStandardMaterial({ color: "#826344", roughness: 0.76 }),
    backplate: new THREE.BoxGeometry(0.18, 0.46, 0.035),
    rose: new THREE.CylinderGeometry(0.09, 0.09, 0.03, 20).rotateX(Math.PI / 2),
    lever: new THREE.BoxGeometry(0.3, 0.035, 0.035),
    keyCylinder: new THREE.CylinderGeometry(0.022, 0.022, 0.02, 12).rotateX(Math.PI / 2),
    keyBit: new THREE.BoxGeometry(0.008, 0.03, 0.021),
    brass: new THREE.MeshStandardMaterial({ color: "#b99752", metalness: 0.72, roughness: 0.28 }),
    roseMaterial: new THREE.MeshStandardMaterial({ color: "#d0af63", metalness: 0.72, roughness: 0.28 }),
    leverMaterial: new THREE.MeshStandardMaterial({ color: "#c3a058", metalness: 0.72, roughness: 0.28 }),
    keyMaterial: new THREE.MeshStandardMaterial({ color: "#30291f", metalness: 0.4, roughness: 0.5 }),
    sheet: new THREE.PlaneGeometry(1.76, 2.99),
    portalSheet: new THREE.PlaneGeometry(1.72, 3.01),
    label: new THREE.PlaneGeometry(1.84, 0.46),
  };
}

/** Door parts are shared by every door of every world and live as long as the page. */
export function doorParts() {
  shared ??= buildShared();
  return shared;
}

/** A label is drawn within `limit` metres of the camera while a sphere of 1.5 m around it is in view. */
const LABEL_VIEW_RADIUS = 1.5;
const labelSphere = new THREE.Sphere();

// Every label asks both on every drawn frame, so they read the position by index and take the frustum
// as it is, making nothing for the collector.
export function labelWithin(camera: THREE.Camera, position: readonly [number, number, number], limit: number) {
  const dx = camera.position.x - position[0];
  const dy = camera.position.y - position[1];
  const dz = camera.position.z - position[2];
  return dx * dx + dy * dy + dz * dz <= limit * limit;
}

/** Whether the sphere around a label at `position` is in the view's frustum. */
export function labelSphereInView(position: readonly [number, number, number], frustum: THREE.Frustum): boolean {
  labelSphere.center.set(position[0], position[1], position[2]);
  labelSphere.radius = LABEL_VIEW_RADIUS;
  return frustum.intersectsSphere(labelSphere);
}

export function labelInView(
  camera: THREE.Camera,
  position: readonly [number, number, number],
  limit: number,
  frustum: () => THREE.Frustum,
): boolean {
  return labelWithin(camera, position, limit) && labelSphereInView(position, frustum());
}

export const SCENE_ELEMENT_ID = "vantarel-scene";
export const MAX_CEILING_LIGHTS = 14;
/** Turning in place changes the walker's shadow only slightly; the maps are redrawn once a turn exceeds this. */
export const SHADOW_YAW_STEP = 0.25;
/** A file box's world label stands this far above its top. */
export const FILE_LABEL_LIFT = 0.2;
/** A world label's size in metres is its pixel size × this factor / the canvas height. */
export const WORLD_LABEL_DISTANCE_FACTOR = 5.6;
/** How far a world label (at the default factor) and a box's surface labels show. */
export const WORLD_LABEL_DISTANCE = 11;
export const SURFACE_LABEL_DISTANCE = 11;
export const SURFACE_LABEL_MATERIAL = {
  transparent: true,
  depthWrite: false,
  side: THREE.DoubleSide,
  polygonOffset: true,
  polygonOffsetFactor: -1,
} as const;
export const DOOR_LABEL_MATERIAL = {
  transparent: true,
  depthWrite: false,
  polygonOffset: true,
  polygonOffsetFactor: -4,
  polygonOffsetUnits: -4,
} as const;

/** A door's handles on one face of its leaf, in the leaf's frame. */
export function doorHandleParts(face: 1 | -1) {
  const parts = doorParts();
  // 0.23 m from the free edge, at 1.15 m above the floor, on the face's side of the leaf.
  const position: [number, number, number] = [
    LEAF.width / 2 - 0.23,
    1.15 - LEAF.centreY,
    face * (LEAF.depth / 2 + 0.0175),
  ];
  const part = (
    geometry: THREE.BufferGeometry,
    material: THREE.Material,
    at: [number, number, number],
    castShadow = false,
  ) => ({
    geometry,
    material,
    position: at,
    castShadow,
  });
  return {
    position,
    parts: [
      part(parts.backplate, parts.brass, [0, 0, 0], true),
      part(parts.rose, parts.roseMaterial, [0, 0.08, face * 0.03]),
      part(parts.lever, parts.leverMaterial, [-0.13, 0.08, face * 0.06]),
      part(parts.keyCylinder, parts.keyMaterial, [0, -0.13, face * 0.025]),
      part(parts.keyBit, parts.keyMaterial, [0, -0.13, face * 0.036]),
    ],
  };
}

/** The window panes' glass, lit by the daylight outside. */
export function windowPaneMaterial(exteriorColor: string, daylight: number, transparent: boolean) {
  return new THREE.MeshStandardMaterial({
    color: exteriorColor,
    emissive: exteriorColor,
    emissiveIntensity: 0.08 + 0.24 * daylight,
    metalness: 0.08,
    roughness: 0.18,
    transparent,
    opacity: transparent ? 0.44 : 1,
    depthWrite: !transparent,
  });
}
