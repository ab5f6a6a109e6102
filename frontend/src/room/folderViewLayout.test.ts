import { describe, expect, it } from "vitest";

import {
  entryHighlight,
  entryToWorld,
  filePlacement,
  folderPlacement,
  isOldFolder,
  lidAngleStep,
  LID_OPEN_ANGLE,
  OLD_FOLDER_MS,
} from "./folderViewLayout";

describe("the folder view's layout", () => {
  it.each([
    [0, 1, 0.88, 0, [0, 0.7 - 0.023, 1.42], 0.9],
    [0, 3, 0.88, 9, [-0.76, 0.7 + 0.23 * 0.1, 1.445], 1.1],
    [2, 3, 0.2, 999_999, [0.76, 0.3 + 0.23 * 0.4, 1.445], 1.4],
    [1, 2, 0.88, null, [0.38, 0.7 - 0.023, 1.4325], 0.9],
  ])("folder %d of %d", (i, n, top, count, position, scale) => {
    const placed = folderPlacement(i, n, top, count);
    placed.position.forEach((v, axis) => expect(v).toBeCloseTo(position[axis]!, 6));
    expect(placed.scale).toBeCloseTo(scale, 6);
  });

  it("files float above the box, turned towards the middle", () => {
    const placed = filePlacement(0, 3, 0.88);
    expect(placed.position[0]).toBeCloseTo(-0.64);
    expect(placed.position[1]).toBeCloseTo(0.88 + 1.15 + 0.035);
    expect(placed.rotation[1]).toBeCloseTo(0.09);
  });

  it("a folder a year old is old; the lid eases open and snaps", () => {
    expect(isOldFolder(0, OLD_FOLDER_MS)).toBe(true);
    expect(isOldFolder(1, OLD_FOLDER_MS)).toBe(false);
    expect(isOldFolder(null, OLD_FOLDER_MS)).toBe(false);
    let angle = 0;
    for (let frame = 0; frame < 200 && angle !== LID_OPEN_ANGLE; frame += 1)
      angle = lidAngleStep(angle, LID_OPEN_ANGLE, 1 / 60);
    expect(angle).toBe(LID_OPEN_ANGLE);
    expect(lidAngleStep(0, LID_OPEN_ANGLE, 1 / 60)).toBeCloseTo(LID_OPEN_ANGLE * (1 - Math.exp(-8 / 60)));
  });
});

describe("entry highlight", () => {
  const marks = { focusedId: "f", selectedIds: ["s"], dragTargetId: "t", draggedId: "d" };
  it.each([
    ["t", { glow: "#16A66A", body: 0.9, lid: 0.8, opacity: 1, moveTarget: true }],
    ["s", { glow: "#2F7664", body: 0.55, lid: 0.45, opacity: 1, moveTarget: false }],
    ["f", { glow: "#2F7664", body: 0.55, lid: 0.45, opacity: 1, moveTarget: false }],
    ["d", { glow: "#000000", body: 0, lid: 0, opacity: 0.32, moveTarget: false }],
    ["other", { glow: "#000000", body: 0, lid: 0, opacity: 1, moveTarget: false }],
  ])("entry %s", (id, expected) => {
    expect(entryHighlight(id, marks)).toEqual(expected);
  });

  it("a selected entry that is dragged stays teal but faint", () => {
    expect(entryHighlight("s", { ...marks, draggedId: "s" })).toMatchObject({ glow: "#2F7664", opacity: 0.32 });
  });
});

describe("folder view points in the room", () => {
  it("turns a point around the box's middle with the box", () => {
    const centre = { x: 2, z: -1 };
    expect(entryToWorld(centre, 0, [0.5, 1, 0.25])).toEqual([2.5, 1, -0.75]);
    // A quarter turn takes the box's front (+z) to the room's +x.
    const [x, y, z] = entryToWorld(centre, Math.PI / 2, [0, 1, 1]);
    expect([x, y, z].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([3, 1, -1]);
  });
});
