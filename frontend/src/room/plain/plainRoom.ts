// The room drawn by plain three.js, without React, the scene binding or the application: every mesh is
// built from the room's own modules (geometry, wall chunks, box parts and their materials, fixtures, label
// textures, lights, shadow settings and the shadow lookup), so it draws the same pixels with the same
// shader programs. The frame-rate bench's anchor page draws it, and so does the desktop host's shader
// warm-up, which has the graphics driver compile the default room's programs before the first world opens.
// A frame does only what drawing needs: the lights' shadow budget, the labels in view and the shadow maps
// when the walker moved or turned.

import * as THREE from "three";
import { boxLook, fileKindLabelKey, fileKindOf, folderBoxTitle } from "../boxAppearance";
import { translate } from "../../client/catalog";
import { isHexColor, lightenHex } from "../colors";
import { boxCullCandidate, chunkWindow, cullObjects, rankShadowLights } from "../culling";
import { WALL_HEIGHT, boxExtent, segmentCentre, worldSegments } from "../geometry";
import { renderPixelRatio } from "../graphicsPresets";
import {
  HEMISPHERE_GROUND,
  HEMISPHERE_SKY,
  SUN_COLOR,
  SUN_POSITION,
  ceilingLightFactor,
  daylight,
  roomLightLevels,
} from "../lighting";
import { lightsBeforeShadowMaps } from "../shadowLights";
import { shadowSettings } from "../shadowSettings";
import { installPointShadowSampling } from "../shadowShader";
import { limitAnisotropy } from "../textureFiltering";
import { ceilingLook, floorLook, isMatte } from "../surfaces";
import type { GraphicsPreferences, PlayerPose, RoomPreferences, RoomWorldView } from "../types";
import { EYE_HEIGHT, INITIAL_PITCH } from "../walker";
import { buildWalls, buildWindowPanes } from "../wallGeometry";
import {
  boxPartGroups,
  boxPlacement,
  fillPartInstances,
  folderBoxLabelPlaces,
  partGeometry,
  partMaterial,
  setPartGlows,
} from "../scene/boxMeshes";
import { acquireDoorLabelTexture, acquireSurfaceLabelTexture, acquireWorldLabel } from "../scene/labelTextures";
import {
  CEILING_CENTRE_Y,
  CEILING_LIGHT,
  DOOR_LABEL_MATERIAL,
  FILE_LABEL_LIFT,
  FLOOR_Y,
  GRID_LINE_LOOK,
  GRID_LINE_Y,
  LEAF,
  LIGHT_DROP,
  MAX_CEILING_LIGHTS,
  SCENE_ELEMENT_ID,
  SHADOW_YAW_STEP,
  SURFACE_LABEL_DISTANCE,
  SURFACE_LABEL_MATERIAL,
  WALKER_MATERIAL,
  WALKER_FIGURE,
  WALL_MATERIAL,
  WORLD_LABEL_DISTANCE,
  WORLD_LABEL_DISTANCE_FACTOR,
  ceilingGeometry,
  doorHandleParts,
  doorParts,
  fixtureMaterials,
  fixtureParts,
  gridLinesGeometry,
  labelInView,
  lampGlow,
  onWalkerLayer,
  shadowSeesWalker,
  surfaceLabelGeometry,
  toBufferGeometry,
  windowPaneMaterial,
} from "../scene/roomMeshes";

export interface PlainRoomInput {
  world: RoomWorldView;
  graphics: GraphicsPreferences;
  preferences: Partial<RoomPreferences>;
  /** Where the walker stands; `draw` reads it, so a caller may move or turn it between frames. */
  pose: PlayerPose;
  /** The canvas size in CSS pixels. */
  size: { width: number; height: number };
}

export interface PlainRoom {
  renderer: THREE.WebGLRenderer;
  canvas: HTMLCanvasElement;
  /** The view's turn and tilt; `draw` turns the walker's figure with the pose. */
  view: { yaw: number; pitch: number };
  /**
   * Draws one frame at the pose and view, with the shadow maps where they are due; the labels show within
   * their distance, or all that are in view where `everyLabel` is set.
   */
  draw(options?: { everyLabel?: boolean }): void;
}

// Every lit surface reads the lamps' shadow maps; the cheaper lookup is in place before a material compiles.
export function buildPlainRoom({ world, graphics, preferences, pose, size }: PlainRoomInput): PlainRoom {
  installPointShadowSampling();
  const { room, floorPlan, boxes } = world;
  const { gridWidth, gridDepth } = room;
  // The renderer, as the room's canvas makes it.
  const shadows = shadowSettings(graphics);
  const renderer = new THREE.WebGLRenderer({
    antialias: graphics.antiAliasing,
    alpha: false,
    powerPreference: "high-performance",
  });
  renderer.setPixelRatio(renderPixelRatio(window.devicePixelRatio, graphics.resolutionScalePercent));
  renderer.setSize(size.width, size.height);
  renderer.shadowMap.enabled = shadows.enabled;
  renderer.shadowMap.type = shadows.mapType;
  renderer.shadowMap.autoUpdate = false;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  // The labels filtered as the room filters them, so that the warm-up compiles the room's own programs.
  limitAnisotropy(renderer);
  const canvas = renderer.domElement;
  canvas.id = SCENE_ELEMENT_ID;
  canvas.style.display = "block";

  const camera = new THREE.PerspectiveCamera(
    preferences.fieldOfView ?? 70,
    size.width / size.height,
    0.06,
    Math.ceil(Math.sqrt(gridWidth * gridWidth + gridDepth * gridDepth + WALL_HEIGHT * WALL_HEIGHT) + 8),
  );
  camera.rotation.order = "YXZ";
  const view = { yaw: pose.yaw, pitch: INITIAL_PITCH };

  const scene = new THREE.Scene();
  // As the room does: the lights are set up before the first shadow maps are drawn.
  const prepareLights = lightsBeforeShadowMaps();
  scene.onBeforeRender = (_renderer, _scene, view) => prepareLights(renderer, scene, view);
  const mode = preferences.lightingMode ?? "manual";
  const day = daylight(mode, new Date(), preferences.latitude ?? 0, preferences.longitude ?? 0);
  const factor = ceilingLightFactor(mode, preferences.lightBrightness ?? 1, day);
  const levels = roomLightLevels(day);
  scene.background = new THREE.Color(levels.background);
  scene.add(new THREE.AmbientLight("#FFFFFF", levels.ambientIntensity));
  scene.add(new THREE.HemisphereLight(HEMISPHERE_SKY, HEMISPHERE_GROUND, levels.hemisphereIntensity));
  const sun = new THREE.DirectionalLight(SUN_COLOR, levels.sunIntensity);
  sun.position.set(...SUN_POSITION);
  scene.add(sun);

  const add = <T extends THREE.Object3D>(object: T, parent: THREE.Object3D = scene): T => {
    parent.add(object);
    return object;
  };

  // Floor and ceiling (solid and smooth, as the default world has them; textures tinted as the room does).
  const floor = floorLook(room.floorMaterial);
  const floorTint =
    room.floorMaterial !== "solid" && isHexColor(room.floorColor) ? lightenHex(room.floorColor, 0.72) : room.floorColor;
  const floorMesh = add(
    new THREE.Mesh(
      new THREE.PlaneGeometry(gridWidth, gridDepth),
      isMatte(floor)
        ? new THREE.MeshLambertMaterial({ color: floorTint })
        : new THREE.MeshStandardMaterial({ color: floorTint, roughness: floor.roughness, metalness: floor.metalness }),
    ),
  );
  floorMesh.rotation.x = -Math.PI / 2;
  floorMesh.position.y = FLOOR_Y;
  floorMesh.receiveShadow = true;
  const ceilingStyle = ceilingLook(room.ceilingStyle);
  const ceilingMesh = add(
    new THREE.Mesh(
      ceilingGeometry(gridWidth + 0.2, gridDepth + 0.2, ceilingStyle.tileSize),
      new THREE.MeshLambertMaterial({ color: room.ceilingColor }),
    ),
  );
  ceilingMesh.position.y = CEILING_CENTRE_Y;
  ceilingMesh.castShadow = true;
  ceilingMesh.receiveShadow = true;

  // Walls, window panes and doors.
  const segments = worldSegments(room, floorPlan);
  const wallMaterial = WALL_MATERIAL();
  const walls = add(new THREE.Mesh(toBufferGeometry(buildWalls(segments, gridWidth, gridDepth)), wallMaterial));
  walls.castShadow = true;
  walls.receiveShadow = true;
  const panes = buildWindowPanes(segments, gridWidth, gridDepth);
  if (panes.indices.length > 0)
    add(
      new THREE.Mesh(
        toBufferGeometry(panes),
        windowPaneMaterial(levels.windowExterior, day, graphics.transparencyEnabled),
      ),
    );
  const door = doorParts();
  for (const segment of segments.filter((s) => s.kind === "door")) {
    const centre = segmentCentre(segment, gridWidth, gridDepth);
    const frame = add(new THREE.Group());
    frame.position.set(centre.x, 0, centre.z);
    frame.rotation.y = segment.orientation === "vertical" ? -Math.PI / 2 : 0;
    const hinge = add(new THREE.Group(), frame);
    hinge.position.x = LEAF.hinge;
    const leafGroup = add(new THREE.Group(), hinge);
    leafGroup.position.set(-LEAF.hinge, LEAF.centreY, 0);
    const leaf = add(new THREE.Mesh(door.leaf, door.leafMaterial), leafGroup);
    leaf.castShadow = true;
    leaf.receiveShadow = true;
    if (graphics.decorationsEnabled)
      for (const face of [1, -1] as const) {
        const handles = doorHandleParts(face);
        const group = add(new THREE.Group(), leafGroup);
        group.position.set(...handles.position);
        for (const part of handles.parts) {
          const mesh = add(new THREE.Mesh(part.geometry, part.material), group);
          mesh.position.set(...part.position);
          mesh.castShadow = part.castShadow;
        }
      }
    if (graphics.labelsEnabled && segment.label) {
      const material = new THREE.MeshBasicMaterial({
        map: acquireDoorLabelTexture(segment.label),
        ...DOOR_LABEL_MATERIAL,
      });
      for (const side of [1, -1]) {
        const label = add(new THREE.Mesh(door.label, material), frame);
        label.position.set(0, 3.59, side * 0.076);
        label.rotation.y = side > 0 ? 0 : Math.PI;
      }
    }
  }

  // Ceiling lights: fixtures and point lights; only the nearest of the shadow budget cast shadows.
  const fixtureLook = fixtureMaterials();
  fixtureLook.lamp.emissiveIntensity = lampGlow(factor);
  const lights = floorPlan.lights.slice(0, MAX_CEILING_LIGHTS);
  const lightPoints = lights.map((light) => ({ x: light.gridX - gridWidth / 2, z: light.gridZ - gridDepth / 2 }));
  const pointLights = lightPoints.map((point) => {
    const group = add(new THREE.Group());
    group.position.set(point.x, WALL_HEIGHT, point.z);
    for (const part of fixtureParts(ceilingStyle.fixture)) {
      const material = part.lamp ? fixtureLook.lamp : part.material ? fixtureLook[part.material] : fixtureLook.body;
      add(new THREE.Mesh(part.geometry, material), group).position.set(part.x ?? 0, part.y, 0);
    }
    const light = add(
      new THREE.PointLight(
        CEILING_LIGHT.color,
        CEILING_LIGHT.intensity * factor,
        CEILING_LIGHT.distance,
        CEILING_LIGHT.decay,
      ),
      group,
    );
    light.position.y = -LIGHT_DROP;
    light.shadow.bias = CEILING_LIGHT.shadowBias;
    light.shadow.normalBias = CEILING_LIGHT.shadowNormalBias;
    light.shadow.camera.far = CEILING_LIGHT.distance;
    light.shadow.mapSize.set(shadows.mapSize, shadows.mapSize);
    light.shadow.radius = shadows.filterRadius;
    shadowSeesWalker(light);
    return light;
  });

  if (graphics.floorLinesEnabled) {
    const grid = add(
      new THREE.LineSegments(gridLinesGeometry(gridWidth, gridDepth), new THREE.LineBasicMaterial(GRID_LINE_LOOK)),
    );
    grid.position.y = GRID_LINE_Y;
  }

  // The boxes in the chunk window, their parts as instanced meshes.
  const window3 = chunkWindow(pose, graphics.renderDistanceChunks, gridWidth, gridDepth);
  const drawnIds = cullObjects(
    boxes.map((box) => boxCullCandidate(box, gridWidth, gridDepth, false)),
    {
      window: window3,
      camera: pose,
      maxRenderedObjects: graphics.maxRenderedObjects,
      postersEnabled: graphics.postersEnabled,
    },
  );
  const drawnBoxes = boxes.filter((box) => drawnIds.has(box.id));
  const noEmphasis = new Set<string>();
  for (const group of boxPartGroups(drawnBoxes, gridWidth, gridDepth, {
    decorations: graphics.decorationsEnabled,
    transparency: graphics.transparencyEnabled,
  })) {
    const ownColour = group.part.colour === "box";
    const instanceGlow = ownColour && group.part.emissive?.colour === "box";
    const geometry = partGeometry(group.part, instanceGlow, group.instances.length);
    setPartGlows(geometry, group.instances, noEmphasis);
    const mesh = add(
      new THREE.InstancedMesh(geometry, partMaterial(group, ownColour, instanceGlow), group.instances.length),
    );
    fillPartInstances(mesh, group.instances, ownColour);
    mesh.castShadow = group.look.castShadow;
    mesh.receiveShadow = true;
  }

  // Labels: a folder box's name on its four sides, a file's name above it; each drawn while in view.
  interface Label {
    object: THREE.Object3D;
    at: readonly [number, number, number];
    limit: number;
  }
  const labels: Label[] = [];
  if (graphics.labelsEnabled) {
    for (const box of drawnBoxes) {
      const look = boxLook({
        moving: false,
        available: (box.status ?? "available") === "available",
        busy: false,
        cleanupSelected: false,
        transparencyEnabled: graphics.transparencyEnabled,
      });
      if (box.sourceKind !== "file") {
        const place = folderBoxLabelPlaces(box, gridWidth, gridDepth);
        const text = folderBoxTitle(box.name, box.newItemCount, translate("scene.incomingLanding.new"));
        const { texture } = acquireSurfaceLabelTexture(text, box.color);
        const plates = new THREE.Mesh(
          surfaceLabelGeometry(place.faces),
          new THREE.MeshBasicMaterial({
            map: texture,
            opacity: look.labelOpacity,
            ...SURFACE_LABEL_MATERIAL,
            // As the room does: plates on an opaque body are drawn in one pass.
            forceSinglePass: !look.transparent,
          }),
        );
        plates.renderOrder = 5;
        const group = add(new THREE.Group());
        group.position.set(...place.position);
        group.rotation.y = place.yaw;
        group.add(plates);
        labels.push({ object: plates, at: place.position, limit: SURFACE_LABEL_DISTANCE });
        continue;
      }
      const p = boxPlacement(box, gridWidth, gridDepth);
      const at = [p.x, (box.gridY + boxExtent(box.size).levels) * 0.88 + FILE_LABEL_LIFT, p.z] as const;
      const { image } = acquireWorldLabel({
        title: box.name,
        eyebrow: `◆ ${translate(fileKindLabelKey(fileKindOf(box.name)))}`,
        emphasised: false,
      });
      const sprite = add(
        new THREE.Sprite(
          new THREE.SpriteMaterial({
            map: image.texture,
            transparent: true,
            depthWrite: false,
            opacity: look.labelOpacity,
          }),
        ),
      );
      const scale = WORLD_LABEL_DISTANCE_FACTOR / Math.max(1, size.height);
      sprite.scale.set(image.width * scale, image.height * scale, 1);
      sprite.position.set(...at);
      sprite.renderOrder = 10;
      labels.push({ object: sprite, at, limit: WORLD_LABEL_DISTANCE });
    }
  }

  // The walker's invisible figure, which casts its shadow.
  const walker = add(new THREE.Group());
  const figure = add(new THREE.Mesh(WALKER_FIGURE, WALKER_MATERIAL), walker);
  onWalkerLayer(figure);
  figure.castShadow = true;

  const ranking = { flags: [] as boolean[], scratch: [] as number[] };
  const frustum = new THREE.Frustum();
  const projection = new THREE.Matrix4();
  const viewFrustum = () => frustum;
  const lastShadow = { x: Number.NaN, z: Number.NaN, yaw: Number.NaN };
  const draw = ({ everyLabel = false }: { everyLabel?: boolean } = {}) => {
    camera.position.set(pose.x, EYE_HEIGHT, pose.z);
    camera.rotation.set(view.pitch, view.yaw, 0, "YXZ");
    walker.position.set(pose.x, 0, pose.z);
    walker.rotation.y = pose.yaw;
    camera.updateMatrixWorld();
    projection.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
    frustum.setFromProjectionMatrix(projection);
    for (const label of labels)
      label.object.visible = everyLabel || labelInView(camera, label.at, label.limit, viewFrustum);
    if (graphics.maxShadowLights > 0) {
      rankShadowLights(
        lightPoints,
        { x: camera.position.x, z: camera.position.z },
        graphics.maxShadowLights,
        ranking.flags,
        ranking.scratch,
      );
      pointLights.forEach((light, i) => {
        const cast = ranking.flags[i] === true;
        if (light.castShadow !== cast) {
          light.castShadow = cast;
          renderer.shadowMap.needsUpdate = true;
        }
      });
      if (
        pose.x !== lastShadow.x ||
        pose.z !== lastShadow.z ||
        !(Math.abs(pose.yaw - lastShadow.yaw) <= SHADOW_YAW_STEP)
      ) {
        lastShadow.x = pose.x;
        lastShadow.z = pose.z;
        lastShadow.yaw = pose.yaw;
        renderer.shadowMap.needsUpdate = true;
      }
    }
    renderer.render(scene, camera);
  };
  return { renderer, canvas, view, draw };
}
