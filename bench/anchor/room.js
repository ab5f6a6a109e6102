// A world drawn by plain three.js, written apart from the interface: it imports nothing of frontend/src,
// takes the world's answer as `get_world` gives it and builds its own meshes, as a developer who knew only
// the world's records and how the room should look would. The room's benchmarks measure the application
// against it (the CPU a drawn frame costs and its draw calls), and a browser test holds its picture to the
// application's.
//
// What it draws: floor, ceiling, walls, doors and windows, the ceiling lights with their point lights
// (the nearest few casting shadows), the floor grid, folder and file boxes with their labels, and the
// walker's shadow. Parts alike in shape and colour are one instanced mesh; every wall is one merged mesh;
// the shadow maps are drawn only when the walker moves or turns past a step, as the walker's own figure
// casts a shadow.
//
// Input: `window.__anchorScene` = { world: get_world's `bootstrap`, size: { width, height } in CSS pixels,
// pose?: { x, z, yaw } }, set before the page loads. Holding PageUp turns the view; `drawnFrames` on the
// canvas counts the frames drawn.

import * as THREE from "three";

const scene = window.__anchorScene;
const { room, boxes, floorPlan, preferences } = scene.world;
const graphics = preferences.graphics;
const W = room.gridWidth;
const D = room.gridDepth;
const pose = scene.pose ?? { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
const size = scene.size ?? { width: innerWidth, height: innerHeight };

const WALL_HEIGHT = 5.4;
const WALL_THICKNESS = 0.14;
const LEVEL = 0.88;
const GAP = 0.05;
const EYE = 1.65;
const PITCH = -0.14;
const LABEL_DISTANCE = 11;
const SHADOW_TURN_STEP = 0.25;
const FONT = '"Segoe UI", "Liberation Sans", "DejaVu Sans", sans-serif';
const KIND_WORDS = {
  image: "IMAGE",
  audio: "AUDIO",
  video: "VIDEO",
  spreadsheet: "SPREADSHEET",
  archive: "ARCHIVE",
  code: "CODE",
  document: "DOCUMENT",
  generic: "FILE",
};

// ---- renderer, camera, lights ----
const renderer = new THREE.WebGLRenderer({ antialias: graphics.antiAliasing, powerPreference: "high-performance" });
renderer.setPixelRatio((Math.min(devicePixelRatio || 1, 1.5) * graphics.resolutionScalePercent) / 100);
renderer.setSize(size.width, size.height);
renderer.toneMapping = THREE.ACESFilmicToneMapping;
renderer.outputColorSpace = THREE.SRGBColorSpace;
renderer.shadowMap.enabled = graphics.maxShadowLights > 0;
renderer.shadowMap.type = THREE.PCFShadowMap;
renderer.shadowMap.autoUpdate = false;
const canvas = renderer.domElement;
canvas.id = "vantarel-scene";
canvas.style.display = "block";
document.body.appendChild(canvas);

const far = Math.ceil(Math.hypot(W, D, WALL_HEIGHT) + 8);
const camera = new THREE.PerspectiveCamera(preferences.fieldOfView ?? 70, size.width / size.height, 0.06, far);
camera.rotation.order = "YXZ";

const world = new THREE.Scene();
// The lighting preferences: in "manual" mode the daylight is full and the lamps burn at the chosen brightness.
const day = preferences.lightingMode === "astronomical" ? astronomicalDaylight() : 1;
const lampFactor =
  preferences.lightingMode === "astronomical"
    ? (preferences.lightBrightness ?? 1) * (1 - 0.7 * day)
    : (preferences.lightBrightness ?? 1);
world.background = new THREE.Color("#111827").lerp(new THREE.Color("#afc9d8"), day);
world.add(new THREE.AmbientLight("#ffffff", 0.1 + 0.14 * day));
world.add(new THREE.HemisphereLight("#fffdf8", "#44423d", 0.12 + 0.4 * day));
const sun = new THREE.DirectionalLight("#fff8e8", 0.04 + 0.42 * day);
sun.position.set(8, 12, 10);
world.add(sun);

// ---- floor, ceiling ----
const floor = new THREE.Mesh(new THREE.PlaneGeometry(W, D), new THREE.MeshLambertMaterial({ color: room.floorColor }));
floor.rotation.x = -Math.PI / 2;
floor.position.y = -0.055;
floor.receiveShadow = true;
world.add(floor);
const ceiling = new THREE.Mesh(
  new THREE.BoxGeometry(W + 0.2, 0.16, D + 0.2),
  new THREE.MeshLambertMaterial({ color: room.ceilingColor }),
);
ceiling.position.y = 5.48;
ceiling.castShadow = true;
ceiling.receiveShadow = true;
world.add(ceiling);

// ---- walls: every piece one box in one merged, vertex-coloured mesh ----
const wallBoxes = [];
const colour = new THREE.Color();
// A box along a segment: `along` from the segment's centre, `across` its thickness; colours per face.
function segmentBox(segment, along, y, length, height, thickness, faceColour) {
  const centre = segmentCentreOf(segment);
  if (segment.orientation === "horizontal")
    wallBoxes.push({ x: centre.x + along, y, z: centre.z, sx: length, sy: height, sz: thickness, faceColour });
  else wallBoxes.push({ x: centre.x, y, z: centre.z + along, sx: thickness, sy: height, sz: length, faceColour });
}
function segmentCentreOf(segment) {
  const span = segment.span ?? 1;
  return segment.orientation === "horizontal"
    ? { x: segment.gridX + span / 2 - W / 2, z: segment.gridZ - D / 2 }
    : { x: segment.gridX - W / 2, z: segment.gridZ + span / 2 - D / 2 };
}
// The faces looking into either side take that side's colour.
const sideColours = (segment) => (axis, sign) => {
  const across = segment.orientation === "horizontal" ? "z" : "x";
  if (axis !== across) return segment.color;
  return sign > 0 ? segment.positiveColor : segment.negativeColor;
};
const plainColour = (value) => () => value;
const doors = [];
for (const segment of floorPlan.segments) {
  const faces = sideColours(segment);
  if (segment.kind === "wall") {
    segmentBox(segment, 0, WALL_HEIGHT / 2, (segment.span ?? 1) + 0.04, WALL_HEIGHT, WALL_THICKNESS, faces);
  } else if (segment.kind === "door") {
    const frame = plainColour(
      segment.internetTargetUrl ? "#0369a1" : segment.portalTargetRoomId ? "#6d28d9" : "#6e5238",
    );
    for (const post of [-0.97, 0.97]) segmentBox(segment, post, 3.15 / 2, 0.12, 3.15, 0.22, frame);
    segmentBox(segment, 0, 3.15, 2.06, 0.16, 0.22, frame);
    segmentBox(segment, 0, 3.15 + (WALL_HEIGHT - 3.15) / 2, 2.04, WALL_HEIGHT - 3.15, WALL_THICKNESS, faces);
    doors.push(segment);
  } else {
    segmentBox(segment, 0, 0.55, 1.04, 1.1, WALL_THICKNESS, faces);
    segmentBox(segment, 0, 4.35, 1.04, 2.1, WALL_THICKNESS, faces);
    const trim = plainColour("#d9d3c7");
    for (const jamb of [-0.46, 0.46]) segmentBox(segment, jamb, 2.2, 0.09, 2.2, 0.18, trim);
    for (const rail of [1.1, 3.3]) segmentBox(segment, 0, rail, 1.02, 0.1, 0.18, trim);
  }
}
// The outer wall, one box per side.
const outer = [
  ["north", 0, -D / 2, W, room.boundaryNorthColor],
  ["south", 0, D / 2, W, room.boundarySouthColor],
  ["west", -W / 2, 0, D, room.boundaryWestColor],
  ["east", W / 2, 0, D, room.boundaryEastColor],
];
for (const [side, x, z, length, value] of outer) {
  const alongX = side === "north" || side === "south";
  wallBoxes.push({
    x,
    y: WALL_HEIGHT / 2,
    z,
    sx: alongX ? length + 0.04 : WALL_THICKNESS,
    sy: WALL_HEIGHT,
    sz: alongX ? WALL_THICKNESS : length + 0.04,
    faceColour: plainColour(value),
  });
}
const walls = new THREE.Mesh(mergedBoxes(wallBoxes), new THREE.MeshLambertMaterial({ vertexColors: true }));
walls.castShadow = true;
walls.receiveShadow = true;
world.add(walls);

function mergedBoxes(list) {
  const positions = new Float32Array(list.length * 72);
  const normals = new Float32Array(list.length * 72);
  const colours = new Float32Array(list.length * 72);
  const indices = new Uint32Array(list.length * 36);
  // Each face: its axis, its sign and its four corners (counter-clockwise seen from outside).
  const faces = [
    [
      "x",
      1,
      [
        [1, -1, 1],
        [1, -1, -1],
        [1, 1, -1],
        [1, 1, 1],
      ],
    ],
    [
      "x",
      -1,
      [
        [-1, -1, -1],
        [-1, -1, 1],
        [-1, 1, 1],
        [-1, 1, -1],
      ],
    ],
    [
      "y",
      1,
      [
        [-1, 1, 1],
        [1, 1, 1],
        [1, 1, -1],
        [-1, 1, -1],
      ],
    ],
    [
      "y",
      -1,
      [
        [-1, -1, -1],
        [1, -1, -1],
        [1, -1, 1],
        [-1, -1, 1],
      ],
    ],
    [
      "z",
      1,
      [
        [-1, -1, 1],
        [1, -1, 1],
        [1, 1, 1],
        [-1, 1, 1],
      ],
    ],
    [
      "z",
      -1,
      [
        [1, -1, -1],
        [-1, -1, -1],
        [-1, 1, -1],
        [1, 1, -1],
      ],
    ],
  ];
  let vertex = 0;
  let index = 0;
  for (const b of list) {
    for (const [axis, sign, corners] of faces) {
      colour.set(b.faceColour(axis, sign));
      const base = vertex;
      for (const [cx, cy, cz] of corners) {
        positions.set([b.x + (cx * b.sx) / 2, b.y + (cy * b.sy) / 2, b.z + (cz * b.sz) / 2], vertex * 3);
        normals.set([axis === "x" ? sign : 0, axis === "y" ? sign : 0, axis === "z" ? sign : 0], vertex * 3);
        colours.set([colour.r, colour.g, colour.b], vertex * 3);
        vertex += 1;
      }
      indices.set([base, base + 1, base + 2, base, base + 2, base + 3], index);
      index += 6;
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("normal", new THREE.BufferAttribute(normals, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(colours, 3));
  geometry.setIndex(new THREE.BufferAttribute(indices, 1));
  return geometry;
}

// ---- doors: a wooden leaf with brass handles on both faces, a name plate where the door has a label ----
const leafGeometry = new THREE.BoxGeometry(1.88, 3.08, 0.11);
const leafMaterial = new THREE.MeshStandardMaterial({ color: "#826344", roughness: 0.76 });
const metal = (value) => new THREE.MeshStandardMaterial({ color: value, metalness: 0.72, roughness: 0.28 });
const handleParts = [
  [new THREE.BoxGeometry(0.18, 0.46, 0.035), metal("#b99752"), 0, 0, 0, true],
  [new THREE.CylinderGeometry(0.09, 0.09, 0.03, 20).rotateX(Math.PI / 2), metal("#d0af63"), 0, 0.08, 0.03, false],
  [new THREE.BoxGeometry(0.3, 0.035, 0.035), metal("#c3a058"), -0.13, 0.08, 0.06, false],
  [
    new THREE.CylinderGeometry(0.022, 0.022, 0.02, 12).rotateX(Math.PI / 2),
    new THREE.MeshStandardMaterial({ color: "#30291f", metalness: 0.4, roughness: 0.5 }),
    0,
    -0.13,
    0.025,
    false,
  ],
];
handleParts.push([new THREE.BoxGeometry(0.008, 0.03, 0.021), handleParts[3][1], 0, -0.13, 0.036, false]);
for (const segment of doors) {
  const centre = segmentCentreOf(segment);
  const frame = new THREE.Group();
  frame.position.set(centre.x, 0, centre.z);
  frame.rotation.y = segment.orientation === "vertical" ? -Math.PI / 2 : 0;
  world.add(frame);
  const leaf = new THREE.Mesh(leafGeometry, leafMaterial);
  leaf.position.y = 1.56;
  leaf.castShadow = true;
  leaf.receiveShadow = true;
  frame.add(leaf);
  if (graphics.decorationsEnabled)
    for (const face of [1, -1])
      for (const [geometry, material, x, y, z, casts] of handleParts) {
        const mesh = new THREE.Mesh(geometry, material);
        mesh.position.set(0.94 - 0.23 + x, 1.15 - 1.56 + y, face * (0.055 + 0.0175 + z));
        mesh.castShadow = casts;
        leaf.add(mesh);
      }
  if (graphics.labelsEnabled && segment.label) {
    const plate = new THREE.MeshBasicMaterial({
      map: doorPlate(segment.label),
      transparent: true,
      depthWrite: false,
      polygonOffset: true,
      polygonOffsetFactor: -4,
      polygonOffsetUnits: -4,
    });
    for (const side of [1, -1]) {
      const label = new THREE.Mesh(new THREE.PlaneGeometry(1.84, 0.46), plate);
      label.position.set(0, 3.59, side * 0.076);
      label.rotation.y = side > 0 ? 0 : Math.PI;
      frame.add(label);
    }
  }
}

// ---- ceiling lights: a pendant (or the ceiling style's fixture) and its point light ----
const fixtureLook = {
  body: new THREE.MeshStandardMaterial({ color: "#4b4a45", roughness: 0.6, metalness: 0.2 }),
  rod: new THREE.MeshStandardMaterial({ color: "#292825", roughness: 0.5, metalness: 0.3 }),
  shade: new THREE.MeshStandardMaterial({ color: "#dbd2bd", roughness: 0.8, side: THREE.DoubleSide }),
  lamp: new THREE.MeshStandardMaterial({ color: "#fff1c8", emissive: "#ffd796", emissiveIntensity: 3 * lampFactor }),
};
const fixture = fixtureOf(room.ceilingStyle);
const lamps = floorPlan.lights.slice(0, 14).map((light) => {
  const group = new THREE.Group();
  group.position.set(light.gridX - W / 2, WALL_HEIGHT, light.gridZ - D / 2);
  for (const [geometry, look, y, x = 0] of fixture)
    group.add(placed(new THREE.Mesh(geometry, fixtureLook[look]), x, y, 0));
  const point = new THREE.PointLight("#ffdca2", 95 * lampFactor, 44, 2);
  point.position.y = -0.72;
  point.shadow.bias = -0.00045;
  point.shadow.normalBias = 0.025;
  point.shadow.camera.far = 44;
  point.shadow.mapSize.set(graphics.shadowResolution, graphics.shadowResolution);
  point.shadow.radius = 3;
  point.shadow.camera.layers.enable(1);
  group.add(point);
  world.add(group);
  return { point, x: group.position.x, z: group.position.z };
});

function fixtureOf(style) {
  const cylinder = (top, bottom, height, open = false) => new THREE.CylinderGeometry(top, bottom, height, 24, 1, open);
  const block = (x, y, z) => new THREE.BoxGeometry(x, y, z);
  const lying = (radius, length) => new THREE.CylinderGeometry(radius, radius, length, 20).rotateZ(Math.PI / 2);
  switch (style) {
    case "office_grid":
      return [
        [block(0.92, 0.07, 0.92), "body", -0.035],
        [block(0.8, 0.018, 0.8), "lamp", -0.079],
      ];
    case "industrial_concrete":
      return [
        [block(0.7, 0.08, 0.2), "body", -0.04],
        [cylinder(0.012, 0.012, 0.28), "rod", -0.2, -0.42],
        [cylinder(0.012, 0.012, 0.28), "rod", -0.2, 0.42],
        [block(1.28, 0.14, 0.25), "body", -0.34],
        [block(1.12, 0.025, 0.14), "lamp", -0.42],
      ];
    case "wood_slats":
      return [
        [block(1.38, 0.1, 0.18), "body", -0.05],
        [block(1.24, 0.02, 0.075), "lamp", -0.11],
      ];
    case "technical_metal":
      return [
        [block(0.92, 0.17, 0.46), "body", -0.085],
        [lying(0.12, 1.16), "body", -0.2],
        [lying(0.085, 1.02), "lamp", -0.24],
      ];
    case "acoustic_panels":
      return [
        [cylinder(0.38, 0.38, 0.08), "body", -0.04],
        [cylinder(0.3, 0.3, 0.018), "lamp", -0.089],
      ];
    default:
      return [
        [cylinder(0.24, 0.28, 0.1), "body", -0.035],
        [cylinder(0.025, 0.025, 0.48), "rod", -0.28],
        [cylinder(0.2, 0.55, 0.36, true), "shade", -0.58],
        [new THREE.SphereGeometry(0.13, 20, 14), "lamp", -0.72],
      ];
  }
}

function placed(object, x, y, z) {
  object.position.set(x, y, z);
  return object;
}

// ---- floor grid ----
if (graphics.floorLinesEnabled) {
  const points = [];
  for (let x = 0; x <= W; x += 1) points.push(x - W / 2, 0, -D / 2, x - W / 2, 0, D / 2);
  for (let z = 0; z <= D; z += 1) points.push(-W / 2, 0, z - D / 2, W / 2, 0, z - D / 2);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.Float32BufferAttribute(points, 3));
  const grid = new THREE.LineSegments(
    geometry,
    new THREE.LineBasicMaterial({ color: "#64717a", transparent: true, opacity: 0.23, depthWrite: false }),
  );
  grid.position.y = 0.012;
  world.add(grid);
}

// ---- boxes ----
// The boxes within the drawing distance: the walker's 16-cell chunk and as many chunks around it as the
// graphics record's distance allows.
const CHUNK = 16;
const reach = Math.floor(
  ([1, 3, 5, 7].includes(graphics.renderDistanceChunks) ? graphics.renderDistanceChunks : 3) / 2,
);
const cellX = Math.min(W - 1, Math.max(0, Math.floor(pose.x + W / 2)));
const cellZ = Math.min(D - 1, Math.max(0, Math.floor(pose.z + D / 2)));
const chunkWindow = {
  minX: Math.max(0, Math.floor(cellX / CHUNK) * CHUNK - CHUNK * reach),
  minZ: Math.max(0, Math.floor(cellZ / CHUNK) * CHUNK - CHUNK * reach),
  maxX: Math.min(W, Math.floor(cellX / CHUNK) * CHUNK + CHUNK * (reach + 1)),
  maxZ: Math.min(D, Math.floor(cellZ / CHUNK) * CHUNK + CHUNK * (reach + 1)),
};
const SIZES = { normal: [1, 1, 1], wide: [2, 1, 1], deep: [1, 1, 2], high: [1, 2, 1], large: [2, 2, 1] };
const shown = boxes
  .map((box) => {
    const [ex, levels, ez] = SIZES[box.size] ?? SIZES.normal;
    const turns = ((Math.round(box.rotationQuarterTurns) % 4) + 4) % 4;
    const [fx, fz] = turns % 2 ? [ez, ex] : [ex, ez];
    return {
      box,
      ex,
      ez,
      levels,
      turns,
      fx,
      fz,
      distance: (box.gridX + fx / 2 - W / 2 - pose.x) ** 2 + (box.gridZ + fz / 2 - D / 2 - pose.z) ** 2,
    };
  })
  .filter(
    ({ box, fx, fz }) =>
      box.gridX < chunkWindow.maxX &&
      box.gridX + fx > chunkWindow.minX &&
      box.gridZ < chunkWindow.maxZ &&
      box.gridZ + fz > chunkWindow.minZ,
  );
if (graphics.maxRenderedObjects !== null) {
  shown.sort((a, b) => a.distance - b.distance);
  shown.length = Math.min(shown.length, graphics.maxRenderedObjects);
}

// Every part of a box is a unit shape scaled, turned and placed in the box's frame; parts alike in shape,
// look and colour are drawn as one instanced mesh.
const SHAPES = {
  box: new THREE.BoxGeometry(1, 1, 1),
  plane: new THREE.PlaneGeometry(1, 1),
  cylinder: new THREE.CylinderGeometry(1, 1, 1, 24),
  prism: new THREE.CylinderGeometry(1, 1, 1, 6),
  octahedron: new THREE.OctahedronGeometry(1),
  triangle: new THREE.CircleGeometry(1, 3),
};
const batches = new Map();
const frameOf = new THREE.Matrix4();
const partMatrix = new THREE.Matrix4();
const euler = new THREE.Euler();
const quaternion = new THREE.Quaternion();
const vector = new THREE.Vector3();
const scale = new THREE.Vector3();
function addPart(box, look, part) {
  // look: { colour, glows, roughness, metalness, decoration }
  if (part.decoration && !graphics.decorationsEnabled) return;
  const tint = part.colour ?? box.color;
  const transparent = graphics.transparencyEnabled && look.opacity < 1;
  const key = [
    part.shape,
    tint,
    part.glows ? 1 : 0,
    part.roughness,
    part.metalness,
    part.decoration ? 1 : 0,
    look.opacity,
    look.castShadow,
  ].join("|");
  let batch = batches.get(key);
  if (!batch) {
    batch = {
      shape: part.shape,
      material: new THREE.MeshStandardMaterial({
        color: tint,
        emissive: part.glows ? tint : "#000000",
        emissiveIntensity: part.glows ? 0.16 : 0,
        roughness: part.roughness,
        metalness: part.metalness,
        transparent,
        opacity: transparent ? look.opacity : 1,
        depthWrite: !transparent,
        side: part.shape === "plane" || part.shape === "triangle" ? THREE.DoubleSide : THREE.FrontSide,
      }),
      castShadow: look.castShadow && !part.decoration,
      matrices: [],
    };
    batches.set(key, batch);
  }
  const [a, b, c] = part.size;
  if (part.shape === "box") scale.set(a, b, c);
  else if (part.shape === "plane") scale.set(a, b, 1);
  else if (part.shape === "cylinder" || part.shape === "prism") scale.set(a, b, a);
  else scale.set(a, a, a);
  partMatrix.compose(vector.set(...part.at), quaternion.setFromEuler(euler.set(...(part.turn ?? [0, 0, 0]))), scale);
  batch.matrices.push(frameOf.clone().multiply(partMatrix));
}

const labels = [];
const plateTextures = new Map();
const cardTextures = new Map();
const up = new THREE.Vector3(0, 1, 0);
for (const { box, ex, ez, levels, turns, fx, fz } of shown) {
  const available = (box.status ?? "available") === "available";
  const look = {
    opacity: !available ? 0.32 : 1,
    castShadow: available,
    labelOpacity: available ? 1 : 0.45,
  };
  const x = box.gridX + fx / 2 - W / 2;
  const y = (box.gridY + levels / 2) * LEVEL;
  const z = box.gridZ + fz / 2 - D / 2;
  frameOf.compose(vector.set(x, y, z), quaternion.setFromAxisAngle(up, (-turns * Math.PI) / 2), scale.set(1, 1, 1));
  const w = ex - GAP;
  const h = levels * LEVEL - GAP;
  const d = ez - GAP;
  if (box.sourceKind === "file") {
    for (const part of fileParts(kindOf(box.name), w, h, d)) addPart(box, look, part);
    if (graphics.labelsEnabled) fileLabel(box, look, x, (box.gridY + levels) * LEVEL + 0.2, z);
  } else {
    const lid = Math.min(0.09, 0.12 * h);
    const body = Math.max(0.12, h - lid);
    const tab = Math.min(0.09, 0.13 * h);
    const fresh = (box.newItemCount ?? 0) > 0;
    addPart(box, look, {
      shape: "box",
      size: [w, body, d],
      at: [0, -lid / 2, 0],
      glows: true,
      roughness: 0.7,
      metalness: 0.02,
    });
    addPart(box, look, {
      shape: "box",
      size: [Math.min(0.34, 0.32 * w), tab, 0.025],
      at: [0, -lid / 2 + body / 2 - tab, d / 2 + 0.0125],
      colour: fresh ? "#5eead4" : "#f5d67a",
      roughness: 0.6,
      metalness: 0,
      decoration: true,
    });
    addPart(box, look, {
      shape: "box",
      size: [w + 0.035, lid, d + 0.035],
      at: [0, h / 2 - lid / 2, 0],
      glows: true,
      roughness: 0.66,
      metalness: 0.02,
    });
    if (graphics.labelsEnabled) folderLabels(box, look, fresh, w, d, body, lid, x, y, z, turns);
  }
}
for (const batch of batches.values()) {
  const mesh = new THREE.InstancedMesh(SHAPES[batch.shape], batch.material, batch.matrices.length);
  batch.matrices.forEach((matrix, i) => mesh.setMatrixAt(i, matrix));
  mesh.castShadow = batch.castShadow;
  mesh.receiveShadow = true;
  mesh.computeBoundingSphere();
  world.add(mesh);
}

function kindOf(name) {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  const kinds = {
    image: "avif bmp gif heic jpeg jpg png svg webp",
    audio: "mp3 m4a ogg wav wma flac aac",
    video: "avi mkv mov mp4 mpeg webm wmv",
    spreadsheet: "csv ods xls xlsx",
    archive: "7z bz2 gz rar tar zip",
    code: "css html java js json jsx php py rs sh sql ts tsx xml yaml yml",
    document: "doc docx epub md odt pdf ppt pptx rtf txt",
  };
  for (const [kind, list] of Object.entries(kinds)) if (extension && list.split(" ").includes(extension)) return kind;
  return "generic";
}

// A file box is an object that says its kind: a framed picture, a disc, a screen, a prism, a crystal or a
// sheet of paper, in the box's colour, with a light face where the kind has one.
function fileParts(kind, w, h, d) {
  const small = Math.min(w, h);
  const face = (depth) => depth / 2 + 0.002;
  const solid = (shape, size, extra = {}) => ({
    shape,
    size,
    at: [0, 0, 0],
    glows: true,
    roughness: 0.68,
    metalness: 0,
    ...extra,
  });
  const faceOf = (shape, size, at, colour, extra = {}) => ({
    shape,
    size,
    at,
    colour,
    roughness: 0.68,
    metalness: 0,
    decoration: true,
    ...extra,
  });
  const standing = [Math.PI / 2, 0, 0];
  switch (kind) {
    case "image":
      return [
        solid("box", [0.78 * w, 0.92 * h, 0.11 * d]),
        faceOf("plane", [0.6 * w, 0.68 * h, 0], [0, 0, face(0.11 * d)], "#d7edf2"),
      ];
    case "audio":
      return [
        solid("cylinder", [0.4 * small, 0.13 * d, 0], { turn: standing, roughness: 0.38, metalness: 0.32 }),
        faceOf("cylinder", [0.1 * small, 0.13 * d + 0.01, 0], [0, 0, 0], "#24272b", {
          turn: standing,
          roughness: 0.38,
        }),
      ];
    case "video":
      return [
        solid("box", [0.88 * w, 0.6 * h, 0.12 * d], { roughness: 0.38, metalness: 0.14 }),
        faceOf("triangle", [0.14 * small, 0, 0], [0, 0, face(0.12 * d)], "#fff8df", { roughness: 0.38 }),
      ];
    case "archive":
      return [solid("prism", [0.4 * small, 0.62 * d, 0], { turn: standing })];
    case "code":
      return [solid("octahedron", [0.46 * Math.min(w, h, d), 0, 0], { metalness: 0.08 })];
    case "spreadsheet":
      return [
        solid("box", [0.86 * w, 0.72 * h, 0.12 * d], { turn: [0, 0, -0.1] }),
        faceOf("plane", [0.7 * w, 0.56 * h, 0], [0, 0, face(0.12 * d)], "#d7f3df", { turn: [0, 0, -0.1] }),
      ];
    default:
      return [
        solid("box", [0.68 * w, 0.9 * h, 0.12 * d], { turn: [0, 0, 0.12] }),
        faceOf("plane", [0.52 * w, 0.7 * h, 0], [0, 0, face(0.12 * d)], "#fffdf5", { turn: [0, 0, 0.12] }),
      ];
  }
}

// ---- labels ----
function labelTexture(drawing) {
  const texture = new THREE.CanvasTexture(drawing);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 4;
  return texture;
}

function drawingOf(width, height) {
  const drawing = document.createElement("canvas");
  drawing.width = width;
  drawing.height = height;
  return { drawing, context: drawing.getContext("2d") };
}

function fitted(context, text, width) {
  if (context.measureText(text).width <= width) return text;
  let end = text.length;
  while (end > 0 && context.measureText(`${text.slice(0, end)}…`).width > width) end -= 1;
  return `${text.slice(0, end)}…`;
}

// A folder box's name on a plate on each of its four sides, dark on a light box and light on a dark one.
function folderLabels(box, look, fresh, w, d, body, lid, x, y, z, turns) {
  const text = fresh ? `+${Math.floor(box.newItemCount)} NEW · ${box.name}` : box.name;
  const key = `${text}\u0000${box.color}`;
  if (!plateTextures.has(key)) {
    const { drawing, context } = drawingOf(768, 144);
    const light = relativeLuminance(box.color) > 0.42;
    context.font = `bold 52px ${FONT}`;
    const line = fitted(context, text, 726);
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.lineJoin = "round";
    context.lineWidth = 8;
    context.strokeStyle = light ? "#fffdf5" : "#17130f";
    context.fillStyle = light ? "#17130f" : "#fffdf5";
    context.strokeText(line, 384, 72);
    context.fillText(line, 384, 72);
    plateTextures.set(key, labelTexture(drawing));
  }
  const height = Math.min(0.22, 0.34 * body);
  const centreY = Math.min(0.16, 0.2 * body) - lid / 2;
  const wide = (faceWidth) => Math.max(0.22, 0.82 * faceWidth);
  const material = new THREE.MeshBasicMaterial({
    map: plateTextures.get(key),
    transparent: true,
    opacity: look.labelOpacity,
    depthWrite: false,
    side: THREE.DoubleSide,
    polygonOffset: true,
    polygonOffsetFactor: -1,
    forceSinglePass: look.opacity >= 1,
  });
  const group = new THREE.Group();
  group.position.set(x, y, z);
  group.rotation.y = (-turns * Math.PI) / 2;
  for (const [px, pz, yaw, faceWidth] of [
    [0, d / 2 + 0.028, 0, w],
    [w / 2 + 0.028, 0, Math.PI / 2, d],
    [0, -d / 2 - 0.028, Math.PI, w],
    [-w / 2 - 0.028, 0, -Math.PI / 2, d],
  ]) {
    const plate = new THREE.Mesh(new THREE.PlaneGeometry(wide(faceWidth), height), material);
    plate.position.set(px, centreY, pz);
    plate.rotation.y = yaw;
    plate.renderOrder = 5;
    group.add(plate);
  }
  world.add(group);
  labels.push({ object: group, x, y, z });
}

// Of a "#rrggbb" colour, its channels taken as gamma 2.2; an unreadable colour counts as dark.
function relativeLuminance(value) {
  const match = /^#([0-9a-f]{6})$/i.exec(value);
  if (!match) return 0;
  const n = Number.parseInt(match[1], 16);
  const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => (v / 255) ** 2.2);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// A file box's name and kind on a dark card that always faces the viewer, its size fixed on the screen.
function fileLabel(box, look, x, y, z) {
  const title = box.name.trim() === "" ? "Untitled" : box.name;
  const eyebrow = `◆ ${KIND_WORDS[kindOf(box.name)]}`;
  const key = `${title}\u0000${eyebrow}`;
  if (!cardTextures.has(key)) {
    const measure = drawingOf(1, 1).context;
    const titleFont = `650 11px ${FONT}`;
    const eyebrowFont = `700 8px ${FONT}`;
    measure.font = titleFont;
    const line = fitted(measure, title, 176);
    let widest = measure.measureText(line).width;
    measure.font = eyebrowFont;
    widest = Math.max(widest, measure.measureText(eyebrow).width);
    const width = Math.ceil(Math.max(44, widest + 16));
    const height = Math.ceil(10 + 14 + 12);
    const { drawing, context } = drawingOf(width * 3, height * 3);
    context.scale(3, 3);
    context.beginPath();
    context.roundRect(0.5, 0.5, width - 1, height - 1, 5);
    context.fillStyle = "rgba(24, 29, 33, 0.92)";
    context.fill();
    context.lineWidth = 1;
    context.strokeStyle = "rgba(255, 255, 255, 0.64)";
    context.stroke();
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.font = eyebrowFont;
    context.fillStyle = "#a9d9ff";
    context.fillText(eyebrow, width / 2, 11);
    context.font = titleFont;
    context.fillStyle = "#f8fafc";
    context.fillText(line, width / 2, 17 + 7);
    cardTextures.set(key, { texture: labelTexture(drawing), width, height });
  }
  const card = cardTextures.get(key);
  const sprite = new THREE.Sprite(
    new THREE.SpriteMaterial({ map: card.texture, transparent: true, depthWrite: false, opacity: look.labelOpacity }),
  );
  const metres = 5.6 / Math.max(1, size.height);
  sprite.scale.set(card.width * metres, card.height * metres, 1);
  sprite.position.set(x, y, z);
  sprite.renderOrder = 10;
  world.add(sprite);
  labels.push({ object: sprite, x, y, z });
}

function doorPlate(text) {
  const { drawing, context } = drawingOf(1024, 256);
  let px = 112;
  context.font = `bold ${px}px ${FONT}`;
  while (context.measureText(text).width > 920 && px > 32) {
    px -= 4;
    context.font = `bold ${px}px ${FONT}`;
  }
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.lineJoin = "round";
  context.lineWidth = Math.max(7, 0.085 * px);
  context.strokeStyle = "#211c18";
  context.fillStyle = "#f6f0e7";
  context.strokeText(text, 512, 128);
  context.fillText(text, 512, 128);
  return labelTexture(drawing);
}

// ---- the walker's shadow: an unseen figure only the lamps' shadow cameras see ----
const walker = new THREE.Group();
const unseen = new THREE.MeshBasicMaterial({ colorWrite: false, depthWrite: false });
const limb = new THREE.CapsuleGeometry(0.075, 0.62, 4, 8);
for (const [geometry, x, y] of [
  [new THREE.CapsuleGeometry(0.24, 0.7, 6, 12), 0, 1.02],
  [new THREE.SphereGeometry(0.22, 16, 12), 0, 1.62],
  [limb, -0.12, 0.4],
  [limb, 0.12, 0.4],
  [limb, -0.33, 1.05],
  [limb, 0.33, 1.05],
]) {
  const mesh = placed(new THREE.Mesh(geometry, unseen), x, y, 0);
  mesh.layers.set(1);
  mesh.castShadow = true;
  walker.add(mesh);
}
world.add(walker);

function astronomicalDaylight() {
  // The sun's elevation at this time and place, turned into daylight (none below −6°, full above +6°).
  const rad = Math.PI / 180;
  const mod = (v) => ((v % 360) + 360) % 360;
  const n = Date.now() / 86400000 + 2440587.5 - 2451545;
  const L = mod(280.46 + 0.9856474 * n);
  const g = mod(357.528 + 0.9856003 * n) * rad;
  const lambda = mod(L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * rad;
  const epsilon = mod(23.439 - 0.0000004 * n) * rad;
  const alpha = Math.atan2(Math.cos(epsilon) * Math.sin(lambda), Math.cos(lambda)) / rad;
  const delta = Math.asin(Math.sin(epsilon) * Math.sin(lambda));
  let hour = mod(280.46061837 + 360.98564736629 * n + (preferences.longitude ?? 0) - alpha);
  if (hour > 180) hour -= 360;
  const phi = (preferences.latitude ?? 0) * rad;
  const sine = Math.sin(phi) * Math.sin(delta) + Math.cos(phi) * Math.cos(delta) * Math.cos(hour * rad);
  const s = THREE.MathUtils.clamp((Math.asin(THREE.MathUtils.clamp(sine, -1, 1)) / rad + 6) / 12, 0, 1);
  return s * s * (3 - 2 * s);
}

// ---- the frame ----
const view = { yaw: pose.yaw, pitch: PITCH };
const shadowPose = { x: Number.NaN, z: Number.NaN, yaw: Number.NaN };
const nearest = lamps.map(() => 0);
const limit = LABEL_DISTANCE * LABEL_DISTANCE;
let drawn = 0;
Object.defineProperty(canvas, "drawnFrames", { get: () => drawn });

function draw() {
  camera.position.set(pose.x, EYE, pose.z);
  camera.rotation.set(view.pitch, view.yaw, 0, "YXZ");
  walker.position.set(pose.x, 0, pose.z);
  walker.rotation.y = pose.yaw;
  for (const label of labels)
    label.object.visible = (label.x - pose.x) ** 2 + (label.y - EYE) ** 2 + (label.z - pose.z) ** 2 <= limit;
  if (renderer.shadowMap.enabled) {
    // The nearest lamps cast shadows; the maps are redrawn when that choice or the walker changes.
    for (let i = 0; i < lamps.length; i += 1) nearest[i] = (lamps[i].x - pose.x) ** 2 + (lamps[i].z - pose.z) ** 2;
    for (let i = 0; i < lamps.length; i += 1) {
      let closer = 0;
      for (let j = 0; j < lamps.length; j += 1)
        if (nearest[j] < nearest[i] || (nearest[j] === nearest[i] && j < i)) closer += 1;
      const casts = closer < graphics.maxShadowLights;
      if (lamps[i].point.castShadow !== casts) {
        lamps[i].point.castShadow = casts;
        renderer.shadowMap.needsUpdate = true;
      }
    }
    if (
      pose.x !== shadowPose.x ||
      pose.z !== shadowPose.z ||
      !(Math.abs(pose.yaw - shadowPose.yaw) <= SHADOW_TURN_STEP)
    ) {
      shadowPose.x = pose.x;
      shadowPose.z = pose.z;
      shadowPose.yaw = pose.yaw;
      renderer.shadowMap.needsUpdate = true;
    }
  }
  renderer.render(world, camera);
  drawn += 1;
}

const held = new Set();
addEventListener("keydown", (event) => {
  held.add(event.code);
  request();
});
addEventListener("keyup", (event) => held.delete(event.code));
let last = performance.now();
let requested = false;
function frame(now) {
  requested = false;
  const dt = Math.min(Math.max((now - last) / 1000, 0), 0.05);
  last = now;
  view.yaw +=
    Math.sign((held.has("PageUp") ? 1 : 0) - (held.has("PageDown") ? 1 : 0)) *
    (preferences.keyboardLookSpeed ?? 1.8) *
    dt;
  pose.yaw = view.yaw;
  draw();
  if (held.size > 0) request();
}
function request() {
  if (requested) return;
  requested = true;
  requestAnimationFrame(frame);
}
request();
