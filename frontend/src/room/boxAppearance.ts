// How a box looks: its file kind, how opaque it is in each state, and the parts a folder box or a file
// box is built from, all in the box's own frame (metres, centre at the origin, front towards +z). Pure, so
// the drawing and its tests read the same numbers.

export type FileKind = "image" | "audio" | "video" | "spreadsheet" | "archive" | "code" | "document" | "generic";

const KIND_EXTENSIONS: readonly [FileKind, readonly string[]][] = [
  ["image", ["avif", "bmp", "gif", "heic", "jpeg", "jpg", "png", "svg", "webp"]],
  ["audio", ["mp3", "m4a", "ogg", "wav", "wma", "flac", "aac"]],
  ["video", ["avi", "mkv", "mov", "mp4", "mpeg", "webm", "wmv"]],
  ["spreadsheet", ["csv", "ods", "xls", "xlsx"]],
  ["archive", ["7z", "bz2", "gz", "rar", "tar", "zip"]],
  [
    "code",
    ["css", "html", "java", "js", "json", "jsx", "php", "py", "rs", "sh", "sql", "ts", "tsx", "xml", "yaml", "yml"],
  ],
  ["document", ["doc", "docx", "epub", "md", "odt", "pdf", "ppt", "pptx", "rtf", "txt"]],
];

const KIND_BY_EXTENSION = new Map<string, FileKind>(
  KIND_EXTENSIONS.flatMap(([kind, extensions]) => extensions.map((extension) => [extension, kind] as const)),
);

/** The last extension of a name, lower case; "" when the name has none. */
export function lastExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 || dot === name.length - 1 ? "" : name.slice(dot + 1).toLowerCase();
}

export function fileKindOf(name: string): FileKind {
  return KIND_BY_EXTENSION.get(lastExtension(name)) ?? "generic";
}

/** The catalog key of a file kind's label. */
export function fileKindLabelKey(kind: FileKind): string {
  return kind === "generic" ? "scene.fileVisual.file" : `scene.fileVisual.${kind}`;
}

export interface BookColours {
  cover: string;
  page: string;
  spine: string;
}

const BOOK_COLOURS: readonly [readonly string[], BookColours][] = [
  [["md"], { cover: "#28745b", page: "#f1f5ed", spine: "#174b3a" }],
  [["pdf"], { cover: "#8a3540", page: "#f5eee7", spine: "#5c202a" }],
  [["doc", "docx"], { cover: "#315b8d", page: "#eef3f7", spine: "#1d3b62" }],
  [["jpg", "jpeg", "png", "webp"], { cover: "#b4772f", page: "#f7f0dd", spine: "#744a1b" }],
  [["csv", "ods", "xls", "xlsx"], { cover: "#668b4d", page: "#eef4e9", spine: "#3f5e2f" }],
  [["zip", "7z", "rar"], { cover: "#b28a35", page: "#f4edda", spine: "#725719" }],
];
const LINK_BOOK: BookColours = { cover: "#6d4a8c", page: "#eee7f5", spine: "#4e326c" };
const OTHER_BOOK: BookColours = { cover: "#526d78", page: "#edf2f1", spine: "#304851" };

/** The colours of a file entry's book in the folder view; links have their own. */
export function bookColours(name: string, link = false): BookColours {
  if (link) return LINK_BOOK;
  const extension = lastExtension(name);
  return BOOK_COLOURS.find(([extensions]) => extensions.includes(extension))?.[1] ?? OTHER_BOOK;
}

export interface BoxStateFlags {
  /** Dragged, carried or standing in for its own preview. */
  moving: boolean;
  /** The box's status is "available". */
  available: boolean;
  busy: boolean;
  cleanupSelected: boolean;
  transparencyEnabled: boolean;
}

export interface BoxLook {
  opacity: number;
  transparent: boolean;
  depthWrite: boolean;
  castShadow: boolean;
  labelOpacity: number;
}

/** Opacity, depth and shadow of a box from its state; with transparency off everything is opaque. */
export function boxLook(flags: BoxStateFlags): BoxLook {
  const castShadow = !flags.moving && flags.available && !flags.cleanupSelected;
  const labelOpacity = !flags.available ? 0.45 : flags.cleanupSelected ? 0.55 : 1;
  if (!flags.transparencyEnabled) return { opacity: 1, transparent: false, depthWrite: true, castShadow, labelOpacity };
  let opacity = flags.moving ? 0.24 : !flags.available ? 0.32 : flags.busy ? 0.75 : 1;
  if (flags.cleanupSelected) opacity = Math.min(opacity, 0.28);
  const transparent = opacity < 1;
  return { opacity, transparent, depthWrite: !transparent, castShadow, labelOpacity };
}

/** The title a folder box's labels show: "+N NEW · name" while N new items wait in it. */
export function folderBoxTitle(name: string, newItemCount: number | undefined, newLabel: string): string {
  const count = Number.isFinite(newItemCount) ? Math.floor(newItemCount!) : 0;
  return count > 0 ? `+${count} ${newLabel} · ${name}` : name;
}

/** How strongly a box glows in its own colour: more when emphasised. */
export function boxEmissiveIntensity(emphasised: boolean): number {
  return emphasised ? 0.3 : 0.16;
}

type Vec3 = readonly [number, number, number];

/** One solid part: `colour` "box" takes the box's own colour. */
export interface BoxPart {
  name: string;
  shape: "box" | "cylinder" | "hexPrism" | "octahedron" | "plane" | "triangle";
  /** Box and plane: width, height, depth; cylinder and prism: radius, length, 0; octahedron and
   *  triangle: radius, 0, 0. */
  size: Vec3;
  position: Vec3;
  rotation: Vec3;
  colour: "box" | string;
  emissive?: { colour: "box" | string; intensity: number };
  roughness: number;
  metalness: number;
  /** Shown only with decorations on. */
  decoration: boolean;
}

export interface FolderBoxShape {
  lidThickness: number;
  bodyHeight: number;
  /** The body's centre below the box centre. */
  bodyDrop: number;
  parts: BoxPart[];
  /** The hinge runs along the top back edge; the lid part turns about it. */
  hinge: Vec3;
  lid: BoxPart;
  innerFloor: { width: number; depth: number; y: number };
  label: { height: number; centreY: number; faceOffset: number; width: (faceWidth: number) => number };
}

/** A folder box of w × h × d metres: body, hinged lid, inside floor, front tab and label sizes. */
export function folderBoxShape(w: number, h: number, d: number, options: { newItems: boolean }): FolderBoxShape {
  const t = Math.min(0.09, 0.12 * h);
  const b = Math.max(0.12, h - t);
  // The plain glow; an emphasised box's is raised per instance where it is drawn.
  const emissive = { colour: "box", intensity: boxEmissiveIntensity(false) };
  const body: BoxPart = {
    name: "body",
    shape: "box",
    size: [w, b, d],
    position: [0, -t / 2, 0],
    rotation: [0, 0, 0],
    colour: "box",
    emissive,
    roughness: 0.7,
    metalness: 0.02,
    decoration: false,
  };
  const tabHeight = Math.min(0.09, 0.13 * h);
  const tab: BoxPart = {
    name: "tab",
    shape: "box",
    size: [Math.min(0.34, 0.32 * w), tabHeight, 0.025],
    position: [0, -t / 2 + b / 2 - tabHeight, d / 2 + 0.0125],
    rotation: [0, 0, 0],
    colour: options.newItems ? "#5EEAD4" : "#F5D67A",
    emissive: options.newItems ? { colour: "#0F766E", intensity: 0.34 } : undefined,
    roughness: 0.6,
    metalness: 0,
    decoration: true,
  };
  const top = h / 2;
  const lid: BoxPart = {
    name: "lid",
    shape: "box",
    size: [w + 0.035, t, d + 0.035],
    // In the hinge's frame: the hinge sits on the top back edge.
    position: [0, -t / 2, d / 2],
    rotation: [0, 0, 0],
    colour: "box",
    emissive,
    roughness: 0.66,
    metalness: 0.02,
    decoration: false,
  };
  return {
    lidThickness: t,
    bodyHeight: b,
    bodyDrop: t / 2,
    parts: [body, tab],
    hinge: [0, top, -d / 2],
    lid,
    innerFloor: { width: 0.88 * w, depth: 0.88 * d, y: top - t - 0.002 },
    label: {
      height: Math.min(0.22, 0.34 * b),
      centreY: Math.min(0.16, 0.2 * b) - t / 2,
      faceOffset: 0.028,
      width: (faceWidth: number) => Math.max(0.22, 0.82 * faceWidth),
    },
  };
}

/** One surface label on a face of a box, in the box's frame. */
export interface SurfaceLabelFace {
  centre: Vec3;
  /** The turn about the vertical that makes the label face outwards from its face. */
  yaw: number;
  width: number;
  height: number;
}

/**
 * The four surface labels of a box of w × d metres, one on each side, `offset` off the face: each as high
 * as `label.height`, its centre `label.centreY` from the box centre, as wide as `label.width` gives for
 * that face's width.
 */
export function surfaceLabelFaces(
  w: number,
  d: number,
  label: { height: number; centreY: number; faceOffset: number; width: (faceWidth: number) => number },
): SurfaceLabelFace[] {
  const { height, centreY: y, faceOffset } = label;
  return [
    { centre: [0, y, d / 2 + faceOffset], yaw: 0, width: label.width(w), height },
    { centre: [w / 2 + faceOffset, y, 0], yaw: Math.PI / 2, width: label.width(d), height },
    { centre: [0, y, -d / 2 - faceOffset], yaw: Math.PI, width: label.width(w), height },
    { centre: [-w / 2 - faceOffset, y, 0], yaw: -Math.PI / 2, width: label.width(d), height },
  ];
}

/** The label sizes of a folder model in the folder view with a body b metres high: as a folder box's,
 *  about the body's own centre. */
export function folderModelLabel(b: number) {
  return {
    height: Math.min(0.22, 0.34 * b),
    centreY: Math.min(0.16, 0.2 * b),
    faceOffset: 0.028,
    width: (faceWidth: number) => Math.max(0.22, 0.82 * faceWidth),
  };
}

const part = (
  name: string,
  shape: BoxPart["shape"],
  size: Vec3,
  position: Vec3,
  extra: Partial<BoxPart> = {},
): BoxPart => ({
  name,
  shape,
  size,
  position,
  rotation: [0, 0, 0],
  colour: "box",
  emissive: { colour: "box", intensity: 0.16 },
  roughness: 0.68,
  metalness: 0,
  decoration: false,
  ...extra,
});

/** The solid parts of a file box of w × h × d metres by its file kind. */
export function fileBoxParts(kind: FileKind, w: number, h: number, d: number): BoxPart[] {
  const emissive = { colour: "box", intensity: boxEmissiveIntensity(false) };
  const small = Math.min(w, h);
  const front = (depth: number) => depth / 2 + 0.002;
  switch (kind) {
    case "image":
      return [
        part("frame", "box", [0.78 * w, 0.92 * h, 0.11 * d], [0, 0, 0], { emissive }),
        part("picture", "plane", [0.6 * w, 0.68 * h, 0], [0, 0, front(0.11 * d)], {
          colour: "#d7edf2",
          emissive: undefined,
          decoration: true,
        }),
      ];
    case "audio":
      return [
        part("disc", "cylinder", [0.4 * small, 0.13 * d, 0], [0, 0, 0], {
          rotation: [Math.PI / 2, 0, 0],
          emissive,
          roughness: 0.38,
          metalness: 0.32,
        }),
        part("hub", "cylinder", [0.1 * small, 0.13 * d + 0.01, 0], [0, 0, 0], {
          rotation: [Math.PI / 2, 0, 0],
          colour: "#24272b",
          emissive: undefined,
          roughness: 0.38,
          decoration: true,
        }),
      ];
    case "video":
      return [
        part("block", "box", [0.88 * w, 0.6 * h, 0.12 * d], [0, 0, 0], { emissive, roughness: 0.38, metalness: 0.14 }),
        part("play", "triangle", [0.14 * small, 0, 0], [0, 0, front(0.12 * d)], {
          colour: "#fff8df",
          emissive: undefined,
          roughness: 0.38,
          decoration: true,
        }),
      ];
    case "archive":
      return [
        part("prism", "hexPrism", [0.4 * small, 0.62 * d, 0], [0, 0, 0], { rotation: [Math.PI / 2, 0, 0], emissive }),
      ];
    case "code":
      return [
        part("octahedron", "octahedron", [0.46 * Math.min(w, h, d), 0, 0], [0, 0, 0], { emissive, metalness: 0.08 }),
      ];
    case "spreadsheet":
      return [
        part("sheet", "box", [0.86 * w, 0.72 * h, 0.12 * d], [0, 0, 0], { rotation: [0, 0, -0.1], emissive }),
        part("page", "plane", [0.7 * w, 0.56 * h, 0], [0, 0, front(0.12 * d)], {
          rotation: [0, 0, -0.1],
          colour: "#d7f3df",
          emissive: undefined,
          decoration: true,
        }),
      ];
    case "document":
    case "generic":
      return [
        part("sheet", "box", [0.68 * w, 0.9 * h, 0.12 * d], [0, 0, 0], { rotation: [0, 0, 0.12], emissive }),
        part("page", "plane", [0.52 * w, 0.7 * h, 0], [0, 0, front(0.12 * d)], {
          rotation: [0, 0, 0.12],
          colour: "#fffdf5",
          emissive: undefined,
          decoration: true,
        }),
      ];
  }
}

/** The wireframe drawn around an emphasised box, as a scale of its metres. */
export function emphasisFrame(sourceKind: string | undefined): Vec3 {
  return sourceKind === "file" ? [0.94, 1.02, 0.74] : [1.025, 1.025, 1.025];
}

export const EMPHASIS_COLOUR = "#fff7d1";

/** A cabinet's posts stop a carried object; its shelves and an organiser tray do not. */
export interface ContainerPart extends BoxPart {
  dropBlocker: boolean;
}

const containerPart = (
  name: string,
  size: Vec3,
  position: Vec3,
  colour: string,
  roughness: number,
  dropBlocker: boolean,
): ContainerPart => ({
  name,
  shape: "box",
  size,
  position,
  rotation: [0, 0, 0],
  colour,
  roughness,
  metalness: 0,
  decoration: false,
  dropBlocker,
});

export const CONTAINER_SELECTED_GLOW = { colour: "#2F7664", intensity: 0.55 };

/**
 * The parts of a storage container, unturned, around the centre of its footprint on the floor: an
 * organiser box is an open tray of 4.1 × 4.1 m; a cabinet, 4 m long and 1 m deep, has five posts a
 * metre apart and five shelves, one under each of its four levels and one on top.
 */
export function containerParts(kind: "box" | "cabinet"): ContainerPart[] {
  if (kind === "box") {
    const tray = "#a96f2c";
    return [
      containerPart("base", [4.1, 0.1, 4.1], [0, 0.05, 0], tray, 0.8, false),
      containerPart("wall-north", [4.1, 0.52, 0.1], [0, 0.26, -2], tray, 0.8, false),
      containerPart("wall-south", [4.1, 0.52, 0.1], [0, 0.26, 2], tray, 0.8, false),
      containerPart("wall-west", [0.1, 0.52, 4.1], [-2, 0.26, 0], tray, 0.8, false),
      containerPart("wall-east", [0.1, 0.52, 4.1], [2, 0.26, 0], tray, 0.8, false),
    ];
  }
  const posts = [-2, -1, 0, 1, 2].map((x) =>
    containerPart("post", [0.08, 3.6, 1], [x, 1.76, 0], "#5f4a37", 0.82, true),
  );
  const shelves = [0, 0.88, 1.76, 2.64, 3.52].map((y) =>
    containerPart("shelf", [4.08, 0.08, 1], [0, y, 0], "#806346", 0.86, false),
  );
  return [...posts, ...shelves];
}
