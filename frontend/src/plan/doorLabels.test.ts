import { describe, expect, it } from "vitest";

import { doorLabelPlacements, labelWidth, type LabelPlan } from "./doorLabels";

type Seg = LabelPlan["segments"][number];
const wall = (id: string, gridX: number, gridZ: number, orientation: "horizontal" | "vertical"): Seg => ({
  id,
  kind: "wall",
  gridX,
  gridZ,
  orientation,
  span: 1,
});
const door = (
  id: string,
  gridX: number,
  gridZ: number,
  orientation: "horizontal" | "vertical",
  label: string,
  span = 1,
): Seg => ({
  id,
  kind: "door",
  gridX,
  gridZ,
  orientation,
  span,
  label,
});
const plan = (segments: Seg[], gridWidth = 10, gridDepth = 10): LabelPlan => ({
  gridWidth,
  gridDepth,
  segments,
  lights: [],
  cabinets: [],
});

// A 2 × 2 closet in the north-west corner of a 10 × 5 hall; its door is the east wall's upper section.
const closet = [
  wall("h0", 0, 2, "horizontal"),
  wall("h1", 1, 2, "horizontal"),
  wall("v1", 2, 1, "vertical"),
  door("d", 2, 0, "vertical", "Hall"),
];

describe("door label placement", () => {
  it.each([
    ["a door in the north outer wall", door("d", 4, 0, "horizontal", "Hall", 2), "positive"],
    ["a door in the east outer wall", door("d", 10, 3, "vertical", "Hall"), "negative"],
    ["a door in the south outer wall", door("d", 2, 10, "horizontal", "Hall"), "negative"],
  ])("puts the label of %s inside", (_name, segment, side) => {
    expect(doorLabelPlacements(plan([segment]), []).get("d")?.side).toBe(side);
  });

  it("prefers the 46-cell hall over the 4-cell closet", () => {
    expect(doorLabelPlacements(plan(closet, 10, 5), []).get("d")?.side).toBe("positive");
  });

  it("goes into the closet when a box stands in the hall's label place and the closet side is free", () => {
    const placed = doorLabelPlacements(plan(closet, 10, 5), [
      { gridX: 2, gridZ: 0, size: "normal", rotationQuarterTurns: 0 },
    ]);
    expect(placed.get("d")?.side).toBe("negative");
  });

  it("shows 21 characters and ... of a 30-character label and keeps the full text", () => {
    const text = "Archive of the northern wing 1";
    expect([...text]).toHaveLength(30);
    const p = doorLabelPlacements(plan([door("d", 4, 5, "horizontal", `  ${text} `)]), []).get("d")!;
    expect(p.displayText).toBe(`${text.slice(0, 21)}...`);
    expect(p.fullText).toBe(text);
  });

  it("keeps a 24-character label whole", () => {
    const text = "x".repeat(24);
    expect(doorLabelPlacements(plan([door("d", 4, 5, "horizontal", text)]), []).get("d")?.displayText).toBe(text);
  });

  it("moves the second of two side-by-side doors to the free side", () => {
    const placed = doorLabelPlacements(
      plan([door("b", 4, 5, "horizontal", "AAAA"), door("a", 3, 5, "horizontal", "AAAA")]),
      [],
    );
    expect(placed.get("a")?.side).toBe("positive");
    expect(placed.get("b")?.side).toBe("negative");
  });

  it("avoids a light on the preferred side when the other side is free", () => {
    const p: LabelPlan = { ...plan([door("d", 4, 5, "horizontal", "Lab")]), lights: [{ gridX: 4, gridZ: 6 }] };
    expect(doorLabelPlacements(p, []).get("d")?.side).toBe("negative");
  });

  it.each([["   "], [""], [null]])("shows no label for %j", (label) => {
    expect(doorLabelPlacements(plan([{ ...door("d", 4, 5, "horizontal", ""), label }]), []).size).toBe(0);
  });

  it("labels only doors", () => {
    expect(doorLabelPlacements(plan([{ ...wall("w", 1, 1, "horizontal"), label: "Wall" }]), []).size).toBe(0);
  });

  it.each([
    ["Hall", 1],
    ["MW", 1],
    ["Archive", 0.36 + 0.3 * 3 + 0.16 + 0.3 * 2],
    ["a b c d", 1.74],
    ["日本", 1],
    ["日本語", 1.5],
  ])("estimates %j at %s cells", (text, width) => {
    expect(labelWidth(text)).toBeCloseTo(width, 6);
  });
});
