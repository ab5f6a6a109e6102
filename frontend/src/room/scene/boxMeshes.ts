// The boxes' and containers' drawing without the scene binding: where each box stands, its parts grouped
// into instanced meshes (parts alike in shape, colour and look share one), their materials and geometry.
// The room's components and the plain bench page both draw from here.

import * as THREE from "three";
import {
  CONTAINER_SELECTED_GLOW,
  boxEmissiveIntensity,
  boxLook,
  containerParts,
  fileBoxParts,
  fileKindOf,
  folderBoxShape,
  surfaceLabelFaces,
  type BoxLook,
  type BoxPart,
} from "../boxAppearance";
import {
  BOX_LEVEL_HEIGHT,
  boxExtent,
  boxFootprint,
  containerFootprint,
  footprintCentre,
  quarterTurnAngle,
} from "../geometry";
import type { RoomBox, StorageContainer } from "../types";

export interface BoxPickData {
  kind: "box";
  ids: readonly string[];
}

export interface ContainerPickData {
  kind: "container";
  ids: readonly string[];
}

export const unitBox = new THREE.BoxGeometry(1, 1, 1);
export const GAP = 0.05;

/** Centre and size of a box in metres. */
export function boxPlacement(box: RoomBox, gridWidth: number, gridDepth: number) {
  const footprint = boxFootprint(box.size, box.rotationQuarterTurns);
  const levels = boxExtent(box.size).levels;
  const centre = footprintCentre(box.gridX, box.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
  return {
    x: centre.x,
    y: (box.gridY + levels / 2) * BOX_LEVEL_HEIGHT,
    z: centre.z,
    sizeX: footprint.x,
    sizeY: levels * BOX_LEVEL_HEIGHT,
    sizeZ: footprint.z,
  };
}

/** Where a folder box's four surface labels go: its centre, its turn and the faces in its own frame. */
export function folderBoxLabelPlaces(box: RoomBox, gridWidth: number, gridDepth: number) {
  const p = boxPlacement(box, gridWidth, gridDepth);
  const extent = boxExtent(box.size);
  const w = extent.x - GAP;
  const d = extent.z - GAP;
  const shape = folderBoxShape(w, p.sizeY - GAP, d, { newItems: false });
  return {
    position: [p.x, p.y, p.z] as const,
    yaw: quarterTurnAngle(box.rotationQuarterTurns),
    faces: surfaceLabelFaces(w, d, shape.label),
  };
}

/** What the drawing needs to know about the room's state, beyond the boxes themselves. */
export interface BoxDrawState {
  selectedId: string | null;
  /** The box under the crosshair. */
  hoveredId?: string | null;
  /** The managed folder box a carried box would go into. */
  moveTargetId?: string | null;
  busyId?: string | null;
  cleanupIds?: ReadonlySet<string>;
  /** The box whose folder view is open: its lid is drawn swinging by the folder view. */
  openBoxId?: string | null;
  decorations?: boolean;
  transparency?: boolean;
}

export interface PartInstance {
  boxId: string;
  colour: string;
  matrix: THREE.Matrix4;
}

export interface PartGroup {
  key: string;
  part: BoxPart;
  look: BoxLook;
  /** The instance ids are those of boxes, or of containers. */
  instances: PartInstance[];
  /** A carried object cannot pass these parts. */
  dropBlocker?: boolean;
}

/** Unit shapes of the parts, scaled to each part's size. */
export const PART_GEOMETRIES: Record<BoxPart["shape"], THREE.BufferGeometry> = {
  box: unitBox,
  plane: new THREE.PlaneGeometry(1, 1),
  cylinder: new THREE.CylinderGeometry(1, 1, 1, 24),
  hexPrism: new THREE.CylinderGeometry(1, 1, 1, 6),
  octahedron: new THREE.OctahedronGeometry(1),
  triangle: new THREE.CircleGeometry(1, 3),
};

/** The scale that turns a part's unit geometry into its size. */
export function partScale(part: BoxPart): THREE.Vector3 {
  const [a, b, c] = part.size;
  switch (part.shape) {
    case "box":
      return new THREE.Vector3(a, b, c);
    case "plane":
      return new THREE.Vector3(a, b, 1);
    case "cylinder":
    case "hexPrism":
      return new THREE.Vector3(a, b, a);
    case "octahedron":
    case "triangle":
      return new THREE.Vector3(a, a, a);
  }
}

const localMatrix = (part: BoxPart) =>
  new THREE.Matrix4().compose(
    new THREE.Vector3(...part.position),
    new THREE.Quaternion().setFromEuler(new THREE.Euler(...part.rotation)),
    partScale(part),
  );

/** Every part of every box, grouped so that parts alike in shape, colour and look share one draw call. */
export function boxPartGroups(
  boxes: readonly RoomBox[],
  gridWidth: number,
  gridDepth: number,
  state: Pick<BoxDrawState, "busyId" | "cleanupIds" | "openBoxId" | "decorations" | "transparency">,
): PartGroup[] {
  const groups = new Map<string, PartGroup>();
  const add = (box: RoomBox, part: BoxPart, look: BoxLook, matrix: THREE.Matrix4) => {
    if (part.decoration && !state.decorations) return;
    const fixed = part.colour === "box" ? "box" : part.colour;
    const glow = part.emissive ? `${part.emissive.colour}:${part.emissive.intensity}` : "none";
    // Decorations lie on their box's faces: their shadow would fall on the box itself.
    const partLook = part.decoration && look.castShadow ? { ...look, castShadow: false } : look;
    const key = `${part.name}|${part.shape}|${fixed}|${glow}|${partLook.opacity}|${partLook.castShadow}|${part.roughness}|${part.metalness}`;
    let group = groups.get(key);
    if (!group) {
      group = { key, part, look: partLook, instances: [] };
      groups.set(key, group);
    }
    group.instances.push({ boxId: box.id, colour: box.color, matrix });
  };
  for (const box of boxes) {
    const p = boxPlacement(box, gridWidth, gridDepth);
    const cleanup = state.cleanupIds?.has(box.id) ?? false;
    // Emphasis is not part of the groups: each instance's glow is set apart (`instanceGlows`), so that
    // the crosshair moving on to another box rebuilds nothing.
    const look = boxLook({
      moving: false,
      available: (box.status ?? "available") === "available",
      busy: box.id === state.busyId,
      cleanupSelected: cleanup,
      transparencyEnabled: state.transparency ?? true,
    });
    const turned = boxExtent(box.size);
    const place = new THREE.Matrix4().compose(
      new THREE.Vector3(p.x, p.y, p.z),
      new THREE.Quaternion().setFromAxisAngle(UP, quarterTurnAngle(box.rotationQuarterTurns)),
      new THREE.Vector3(1, 1, 1),
    );
    // The parts are laid out unturned: the footprint's x and z swap back on odd turns.
    const w = turned.x - GAP;
    const h = p.sizeY - GAP;
    const d = turned.z - GAP;
    if (box.sourceKind === "file") {
      for (const part of fileBoxParts(fileKindOf(box.name), w, h, d))
        add(box, part, look, place.clone().multiply(localMatrix(part)));
      continue;
    }
    const shape = folderBoxShape(w, h, d, { newItems: (box.newItemCount ?? 0) > 0 });
    for (const part of shape.parts) add(box, part, look, place.clone().multiply(localMatrix(part)));
    if (box.id !== state.openBoxId) {
      const hinge = new THREE.Matrix4().makeTranslation(...shape.hinge);
      add(box, shape.lid, look, place.clone().multiply(hinge).multiply(localMatrix(shape.lid)));
    }
  }
  return [...groups.values()];
}

const UP = new THREE.Vector3(0, 1, 0);

/** The boxes drawn emphasised: the selected one, the one under the crosshair, the managed move target
 *  and those selected for clean-up. */
export function emphasisedBoxIds(
  state: Pick<BoxDrawState, "selectedId" | "hoveredId" | "moveTargetId" | "cleanupIds">,
): ReadonlySet<string> {
  const ids = new Set(state.cleanupIds ?? []);
  for (const id of [state.selectedId, state.hoveredId, state.moveTargetId]) if (id) ids.add(id);
  return ids;
}

/** The per-instance strength of a box's glow in its own colour. */
export const GLOW_ATTRIBUTE = "instanceGlow";

/** Each instance's glow: brighter for the emphasised boxes (selected, under the crosshair, the move
 *  target, selected for clean-up). */
export function instanceGlows(instances: readonly { boxId: string }[], emphasised: ReadonlySet<string>): Float32Array {
  const glows = new Float32Array(instances.length);
  instances.forEach((instance, i) => {
    glows[i] = boxEmissiveIntensity(emphasised.has(instance.boxId));
  });
  return glows;
}

/** Lets the emissive colour follow each instance's colour and glow strength, so that every box glows in
 *  its own colour, the emphasised ones brighter. */
export function glowInInstanceColour(shader: { vertexShader: string; fragmentShader: string }) {
  shader.vertexShader = shader.vertexShader
    .replace("#include <common>", `#include <common>\nattribute float ${GLOW_ATTRIBUTE};\nvarying float vInstanceGlow;`)
    .replace("#include <begin_vertex>", `#include <begin_vertex>\n\tvInstanceGlow = ${GLOW_ATTRIBUTE};`);
  shader.fragmentShader = shader.fragmentShader
    .replace("#include <common>", "#include <common>\nvarying float vInstanceGlow;")
    .replace(
      "#include <emissivemap_fragment>",
      "#include <emissivemap_fragment>\n#if defined( USE_COLOR )\n\ttotalEmissiveRadiance *= vColor.rgb;\n#endif\n\ttotalEmissiveRadiance *= vInstanceGlow;",
    );
}

/** Every part of every container, grouped by part and by whether its container is selected. */
export function containerPartGroups(
  containers: readonly StorageContainer[],
  gridWidth: number,
  gridDepth: number,
  selectedId: string | null,
): PartGroup[] {
  const groups = new Map<string, PartGroup>();
  const look: BoxLook = { opacity: 1, transparent: false, depthWrite: true, castShadow: true, labelOpacity: 1 };
  for (const c of containers) {
    const footprint = containerFootprint(c.kind, c.rotationQuarterTurns);
    const centre = footprintCentre(c.gridX, c.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
    const place = new THREE.Matrix4().compose(
      new THREE.Vector3(centre.x, 0, centre.z),
      new THREE.Quaternion().setFromAxisAngle(UP, quarterTurnAngle(c.rotationQuarterTurns)),
      new THREE.Vector3(1, 1, 1),
    );
    const selected = c.id === selectedId;
    for (const part of containerParts(c.kind)) {
      const key = `${c.kind}|${part.name}|${selected}`;
      let group = groups.get(key);
      if (!group) {
        const shown = selected ? { ...part, emissive: CONTAINER_SELECTED_GLOW } : part;
        group = { key, part: shown, look, instances: [], dropBlocker: part.dropBlocker };
        groups.set(key, group);
      }
      group.instances.push({ boxId: c.id, colour: part.colour, matrix: place.clone().multiply(localMatrix(part)) });
    }
  }
  return [...groups.values()];
}

/** The geometry of a group's instanced mesh: the shared unit shape, or a copy with a glow per instance. */
export function partGeometry(part: BoxPart, instanceGlow: boolean, count: number): THREE.BufferGeometry {
  const shared = PART_GEOMETRIES[part.shape];
  if (!instanceGlow) return shared;
  const own = shared.clone();
  own.setAttribute(GLOW_ATTRIBUTE, new THREE.InstancedBufferAttribute(new Float32Array(count), 1));
  return own;
}

/** The material of a group's instanced mesh. */
export function partMaterial(group: PartGroup, ownColour: boolean, instanceGlow: boolean): THREE.MeshStandardMaterial {
  const { part, look } = group;
  const glow = part.emissive;
  const m = new THREE.MeshStandardMaterial({
    color: ownColour ? "#ffffff" : part.colour,
    emissive: glow ? (instanceGlow ? "#ffffff" : glow.colour) : "#000000",
    emissiveIntensity: glow ? (instanceGlow ? 1 : glow.intensity) : 0,
    roughness: part.roughness,
    metalness: part.metalness,
    transparent: look.transparent,
    opacity: look.opacity,
    depthWrite: look.depthWrite,
    side: part.shape === "plane" || part.shape === "triangle" ? THREE.DoubleSide : THREE.FrontSide,
  });
  if (instanceGlow) {
    m.onBeforeCompile = glowInInstanceColour;
    m.customProgramCacheKey = () => "box-instance-glow";
  }
  return m;
}

// The depth materials that draw the instanced parts into the lamps' shadow maps. three.js draws every
// other caster with one shared depth material, whose program it looks up again (a parameters record and
// a joined key string, every time) whenever the next caster differs from the last in being instanced or
// in carrying instance colours; with the boxes between the walls, doors and walker that was several look-ups
// per cube face, lamp and frame. A material of their own for the instanced parts with colours and one for
// those without keeps each of the three on the program it compiled.
const instancedDistanceMaterials = {
  coloured: new THREE.MeshDistanceMaterial(),
  plain: new THREE.MeshDistanceMaterial(),
};

/** The depth material an instanced part casts its shadow with, by whether its instances carry colours. */
export function instancedDistanceMaterial(target: THREE.InstancedMesh): THREE.MeshDistanceMaterial {
  return target.instanceColor ? instancedDistanceMaterials.coloured : instancedDistanceMaterials.plain;
}

/** Puts each instance's matrix (and its box's colour, where the part takes it) into the mesh. */
export function fillPartInstances(target: THREE.InstancedMesh, instances: readonly PartInstance[], ownColour: boolean) {
  const color = new THREE.Color();
  instances.forEach((instance, i) => {
    target.setMatrixAt(i, instance.matrix);
    if (ownColour) target.setColorAt(i, color.set(instance.colour));
  });
  target.count = instances.length;
  target.instanceMatrix.needsUpdate = true;
  if (target.instanceColor) target.instanceColor.needsUpdate = true;
  target.computeBoundingSphere();
  // The first colour set makes the instance colours, so the depth material is chosen once they are there.
  target.customDistanceMaterial = instancedDistanceMaterial(target);
}

/** Sets each instance's glow from the emphasised boxes; false where the geometry glows in no instance's colour. */
export function setPartGlows(
  geometry: THREE.BufferGeometry,
  instances: readonly { boxId: string }[],
  emphasised: ReadonlySet<string>,
): boolean {
  const glows = geometry.getAttribute(GLOW_ATTRIBUTE) as THREE.InstancedBufferAttribute | undefined;
  if (!glows || glows.count !== instances.length) return false;
  (glows.array as Float32Array).set(instanceGlows(instances, emphasised));
  glows.needsUpdate = true;
  return true;
}
