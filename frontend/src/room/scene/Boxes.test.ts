import * as THREE from "three";
import { describe, expect, it } from "vitest";
import type { RoomBox } from "../types";
import {
  boxPartGroups,
  emphasisedBoxIds,
  fillPartInstances,
  instanceGlows,
  partGeometry,
  partMaterial,
} from "./boxMeshes";

const box = (id: string, name: string, sourceKind: "file" | "directory", gridX: number): RoomBox =>
  ({
    id,
    name,
    color: "#3366cc",
    size: "normal",
    gridX,
    gridY: 0,
    gridZ: 4,
    rotationQuarterTurns: 0,
    revision: 1,
    status: "available",
    sourceKind,
    managed: false,
  }) as RoomBox;

const boxes = [box("a", "Photos", "directory", 1), box("b", "Music", "directory", 3), box("c", "notes.md", "file", 5)];

describe("the glow of boxes in their own colour", () => {
  it.each<[string, Parameters<typeof emphasisedBoxIds>[0], number[]]>([
    ["nothing emphasised", { selectedId: null }, [0.16, 0.16, 0.16]],
    ["the box under the crosshair", { selectedId: null, hoveredId: "b" }, [0.16, 0.3, 0.16]],
    ["the selected box", { selectedId: "a" }, [0.3, 0.16, 0.16]],
    ["the managed move target", { selectedId: null, moveTargetId: "c" }, [0.16, 0.16, 0.3]],
    ["boxes selected for clean-up", { selectedId: null, cleanupIds: new Set(["a", "c"]) }, [0.3, 0.16, 0.3]],
  ])("glows brighter for %s, instance by instance", (_name, state, expected) => {
    const glows = instanceGlows([{ boxId: "a" }, { boxId: "b" }, { boxId: "c" }], emphasisedBoxIds(state));
    expect([...glows].map((g) => Math.round(g * 100) / 100)).toEqual(expected);
  });

  it("draws the bodies of alike folder boxes as one instanced part", () => {
    const groups = boxPartGroups(boxes, 20, 20, { decorations: true, transparency: true });
    const bodies = groups.filter((g) => g.part.name === "body");
    expect(bodies.map((g) => g.instances.map((i) => i.boxId))).toEqual([["a", "b"]]);
  });

  it("splits clean-up-selected boxes off, since they are drawn see-through", () => {
    const groups = boxPartGroups(boxes, 20, 20, { decorations: true, transparency: true, cleanupIds: new Set(["a"]) });
    const bodies = groups.filter((g) => g.part.name === "body");
    expect(bodies.map((g) => g.instances.map((i) => i.boxId))).toEqual([["a"], ["b"]]);
  });
});

describe("the shadows of the instanced parts", () => {
  // Each depth material must only ever meet casters of one kind: three.js looks its program up again,
  // every frame the maps are drawn, wherever it meets another kind.
  it("casts parts in their box's colour and parts in a fixed colour with depth materials of their own", () => {
    const groups = boxPartGroups(boxes, 20, 20, { decorations: true, transparency: true });
    const meshes = groups.map((group) => {
      const ownColour = group.part.colour === "box";
      const mesh = new THREE.InstancedMesh(
        partGeometry(group.part, false, 0),
        partMaterial(group, ownColour, false),
        group.instances.length,
      );
      fillPartInstances(mesh, group.instances, ownColour);
      return { mesh, ownColour };
    });
    const materialsOf = (coloured: boolean) =>
      new Set(meshes.filter((m) => m.ownColour === coloured).map((m) => m.mesh.customDistanceMaterial));
    expect(materialsOf(true).size).toBe(1);
    expect(materialsOf(false).size).toBe(1);
    const [coloured] = materialsOf(true);
    const [plain] = materialsOf(false);
    expect(coloured).toBeInstanceOf(THREE.MeshDistanceMaterial);
    expect(plain).toBeInstanceOf(THREE.MeshDistanceMaterial);
    expect(coloured).not.toBe(plain);
    for (const { mesh, ownColour } of meshes) expect(mesh.instanceColor !== null).toBe(ownColour);
  });
});
