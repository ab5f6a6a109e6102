import { describe, expect, it } from "vitest";
import {
  bookColours,
  containerParts,
  boxLook,
  fileBoxParts,
  fileKindLabelKey,
  fileKindOf,
  folderBoxShape,
  folderBoxTitle,
  folderModelLabel,
  surfaceLabelFaces,
  type BoxStateFlags,
} from "./boxAppearance";

describe("file kinds", () => {
  it.each([
    ["holiday.JPG", "image"],
    ["song.flac", "audio"],
    ["clip.webm", "video"],
    ["budget.xlsx", "spreadsheet"],
    ["backup.tar.gz", "archive"],
    ["main.tsx", "code"],
    ["notes.md", "document"],
    ["README", "generic"],
    ["trailing.", "generic"],
    [".bashrc", "generic"],
    ["archive.zip.txt", "document"],
  ])("%s is %s by its last extension", (name, kind) => {
    expect(fileKindOf(name)).toBe(kind);
  });

  it("names the label of each kind, generic files as FILE", () => {
    expect(fileKindLabelKey("image")).toBe("scene.fileVisual.image");
    expect(fileKindLabelKey("generic")).toBe("scene.fileVisual.file");
  });

  it.each([
    ["a.md", false, "#28745b"],
    ["a.DOCX", false, "#315b8d"],
    ["a.webp", false, "#b4772f"],
    ["a.7z", false, "#b28a35"],
    ["a.gz", false, "#526d78"],
    ["a.pdf", true, "#6d4a8c"],
  ])("the book of %s (link %s) has cover %s", (name, link, cover) => {
    expect(bookColours(name, link).cover).toBe(cover);
  });
});

describe("box look by state", () => {
  const base: BoxStateFlags = {
    moving: false,
    available: true,
    busy: false,
    cleanupSelected: false,
    transparencyEnabled: true,
  };
  it.each<[string, Partial<BoxStateFlags>, number, boolean, number]>([
    ["standing", {}, 1, true, 1],
    ["moving wins over everything", { moving: true, available: false, busy: true }, 0.24, false, 0.45],
    ["unavailable", { available: false }, 0.32, false, 0.45],
    ["unavailable wins over busy", { available: false, busy: true }, 0.32, false, 0.45],
    ["busy", { busy: true }, 0.75, true, 1],
    ["clean-up selected at most 0.28", { cleanupSelected: true }, 0.28, false, 0.55],
    ["moving and clean-up selected keeps the lower", { cleanupSelected: true, moving: true }, 0.24, false, 0.55],
  ])("%s", (_, flags, opacity, castShadow, labelOpacity) => {
    const look = boxLook({ ...base, ...flags });
    expect(look.opacity).toBe(opacity);
    expect(look.castShadow).toBe(castShadow);
    expect(look.labelOpacity).toBe(labelOpacity);
    expect(look.transparent).toBe(opacity < 1);
    expect(look.depthWrite).toBe(opacity === 1);
  });

  it("with transparency off every box is opaque and writes depth, shadows still follow the state", () => {
    const look = boxLook({ ...base, available: false, transparencyEnabled: false });
    expect(look).toEqual({ opacity: 1, transparent: false, depthWrite: true, castShadow: false, labelOpacity: 0.45 });
  });
});

describe("folder box shape", () => {
  it("a normal box: lid 0.09 thick, body below it, tab on the front", () => {
    const shape = folderBoxShape(1, 0.88, 1, { newItems: false });
    expect(shape.lidThickness).toBeCloseTo(0.09);
    expect(shape.bodyHeight).toBeCloseTo(0.79);
    const body = shape.parts.find((p) => p.name === "body")!;
    expect(body.position[1]).toBeCloseTo(-0.045);
    expect(body.emissive?.intensity).toBe(0.16);
    // The body's top meets the lid's underside.
    expect(body.position[1] + body.size[1] / 2).toBeCloseTo(0.44 - 0.09);
    const tab = shape.parts.find((p) => p.name === "tab")!;
    expect(tab.size[0]).toBeCloseTo(0.32);
    expect(tab.colour).toBe("#F5D67A");
    expect(tab.decoration).toBe(true);
    expect(shape.lid.size).toEqual([1.035, 0.09, 1.035]);
    expect(shape.hinge).toEqual([0, 0.44, -0.5]);
    expect(shape.innerFloor.width).toBeCloseTo(0.88);
    expect(shape.label.height).toBeCloseTo(0.22);
    expect(shape.label.width(2)).toBeCloseTo(1.64);
    expect(shape.label.width(0.1)).toBeCloseTo(0.22);
  });

  it("a flat box keeps a body of at least 0.12 and a thinner lid", () => {
    const shape = folderBoxShape(1, 0.2, 1, { newItems: false });
    expect(shape.lidThickness).toBeCloseTo(0.024);
    expect(shape.bodyHeight).toBeCloseTo(0.176);
    expect(folderBoxShape(1, 0.1, 1, { newItems: false }).bodyHeight).toBe(0.12);
  });

  it("new items turn the tab teal and glowing", () => {
    const shape = folderBoxShape(2, 0.88, 1, { newItems: true });
    const tab = shape.parts.find((p) => p.name === "tab")!;
    expect(tab.colour).toBe("#5EEAD4");
    expect(tab.emissive).toEqual({ colour: "#0F766E", intensity: 0.34 });
    expect(tab.size[0]).toBeCloseTo(0.34);
  });

  it("carries its name on its four sides, 0.028 m off each face", () => {
    // A wide box (2 × 1 m, turned parts laid out unturned): the front and back labels are wider.
    const shape = folderBoxShape(1.95, 0.83, 0.95, { newItems: false });
    const faces = surfaceLabelFaces(1.95, 0.95, shape.label);
    const rounded = faces.map((f) => ({
      centre: f.centre.map((v) => +v.toFixed(4)),
      yaw: +f.yaw.toFixed(4),
      width: +f.width.toFixed(4),
      height: +f.height.toFixed(4),
    }));
    const y = +(Math.min(0.16, 0.2 * shape.bodyHeight) - shape.lidThickness / 2).toFixed(4);
    const height = +Math.min(0.22, 0.34 * shape.bodyHeight).toFixed(4);
    expect(rounded).toEqual([
      { centre: [0, y, 0.503], yaw: 0, width: 1.599, height },
      { centre: [1.003, y, 0], yaw: 1.5708, width: 0.779, height },
      { centre: [0, y, -0.503], yaw: 3.1416, width: 1.599, height },
      { centre: [-1.003, y, 0], yaw: -1.5708, width: 0.779, height },
    ]);
  });

  it("a folder model in the folder view labels its sides by its body's height", () => {
    const label = folderModelLabel(0.46);
    expect(label.height).toBeCloseTo(0.1564);
    expect(label.centreY).toBeCloseTo(0.092);
    expect(label.width(0.56)).toBeCloseTo(0.4592);
  });

  it.each([
    [0, "Photos"],
    [-2, "Photos"],
    [Number.NaN, "Photos"],
    [3, "+3 NEW · Photos"],
  ])("with %s new items the title is %s", (count, title) => {
    expect(folderBoxTitle("Photos", count, "NEW")).toBe(title);
  });
});

describe("file box shapes", () => {
  const shapes = (kind: Parameters<typeof fileBoxParts>[0]) =>
    fileBoxParts(kind, 1, 0.88, 1).map((p) => [p.name, p.shape, p.size.map((v) => +v.toFixed(4))]);
  it.each([
    [
      "image",
      [
        ["frame", "box", [0.78, 0.8096, 0.11]],
        ["picture", "plane", [0.6, 0.5984, 0]],
      ],
    ],
    [
      "audio",
      [
        ["disc", "cylinder", [0.352, 0.13, 0]],
        ["hub", "cylinder", [0.088, 0.14, 0]],
      ],
    ],
    [
      "video",
      [
        ["block", "box", [0.88, 0.528, 0.12]],
        ["play", "triangle", [0.1232, 0, 0]],
      ],
    ],
    ["archive", [["prism", "hexPrism", [0.352, 0.62, 0]]]],
    ["code", [["octahedron", "octahedron", [0.4048, 0, 0]]]],
    [
      "spreadsheet",
      [
        ["sheet", "box", [0.86, 0.6336, 0.12]],
        ["page", "plane", [0.7, 0.4928, 0]],
      ],
    ],
    [
      "document",
      [
        ["sheet", "box", [0.68, 0.792, 0.12]],
        ["page", "plane", [0.52, 0.616, 0]],
      ],
    ],
    [
      "generic",
      [
        ["sheet", "box", [0.68, 0.792, 0.12]],
        ["page", "plane", [0.52, 0.616, 0]],
      ],
    ],
  ] as const)("%s", (kind, expected) => {
    expect(shapes(kind)).toEqual(expected);
  });

  it("audio and video are glossier; the decorative parts carry their own colours", () => {
    expect(fileBoxParts("audio", 1, 1, 1)[0]!.roughness).toBe(0.38);
    expect(fileBoxParts("audio", 1, 1, 1)[0]!.metalness).toBe(0.32);
    expect(fileBoxParts("code", 1, 1, 1)[0]!.roughness).toBe(0.68);
    expect(fileBoxParts("image", 1, 1, 1)[1]).toMatchObject({ colour: "#d7edf2", decoration: true });
    expect(fileBoxParts("spreadsheet", 1, 1, 1)[0]!.rotation[2]).toBe(-0.1);
    expect(fileBoxParts("document", 1, 1, 1)[0]!.rotation[2]).toBe(0.12);
  });
});

describe("container parts", () => {
  it("a cabinet: five blocking posts a metre apart and five shelves, one per level and one on top", () => {
    const parts = containerParts("cabinet");
    const posts = parts.filter((p) => p.name === "post");
    const shelves = parts.filter((p) => p.name === "shelf");
    expect(posts.map((p) => p.position[0])).toEqual([-2, -1, 0, 1, 2]);
    expect(posts.every((p) => p.dropBlocker && p.size.join() === "0.08,3.6,1")).toBe(true);
    expect(shelves.map((p) => p.position[1])).toEqual([0, 0.88, 1.76, 2.64, 3.52]);
    expect(shelves.some((p) => p.dropBlocker)).toBe(false);
  });

  it("an organiser box: an open tray 0.52 high that blocks nothing", () => {
    const parts = containerParts("box");
    expect(parts).toHaveLength(5);
    expect(parts.every((p) => !p.dropBlocker && p.colour === "#a96f2c")).toBe(true);
    expect(Math.max(...parts.map((p) => p.position[1] + p.size[1] / 2))).toBeCloseTo(0.52);
  });
});
