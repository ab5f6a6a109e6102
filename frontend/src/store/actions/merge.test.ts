import { describe, expect, it } from "vitest";

import type { BoxDto, FloorPlanDto, SourceStatusDto } from "../records";
import { applySourceStatuses, upsertById, withoutIds } from "./merge";

const box = (id: string, status = "available") => ({ id, name: `${id}.txt`, status }) as unknown as BoxDto;
const plan = (posters: unknown[]) => ({ roomId: "r", wallPosters: posters }) as unknown as FloorPlanDto;
const status = (referenceId: string, value: string) => ({ referenceId, status: value }) as unknown as SourceStatusDto;

// The room rebuilds what it draws from a list whenever the list is another, so an answer that changes
// nothing must leave the shown lists as they were.
describe("merging the core's answers into the shown world", () => {
  it("keeps the list when the answer holds nothing new", () => {
    const boxes = [box("a"), box("b")];
    expect(upsertById(boxes, [])).toBe(boxes);
    expect(upsertById(boxes, [box("b")])).toBe(boxes);
    expect(withoutIds(boxes, [])).toBe(boxes);
    expect(withoutIds(boxes, ["z"])).toBe(boxes);
  });

  it("replaces a changed record, appends a new one and drops a removed one", () => {
    const boxes = [box("a"), box("b")];
    const changed = box("b", "missing");
    const merged = upsertById(boxes, [changed, box("c")]);
    expect(merged.map((each) => each.id)).toEqual(["a", "b", "c"]);
    expect(merged[0]).toBe(boxes[0]);
    expect(merged[1]).toBe(changed);
    expect(withoutIds(merged, ["a"]).map((each) => each.id)).toEqual(["b", "c"]);
  });

  it("keeps the boxes and the plan when no status changed, and replaces only what changed", () => {
    const boxes = [box("a"), box("b")];
    const floorPlan = plan([{ id: "p", sourceBox: { status: "available" } }]);
    const same = applySourceStatuses(boxes, floorPlan, [status("a", "available"), status("p", "available")]);
    expect(same.boxes).toBe(boxes);
    expect(same.floorPlan).toBe(floorPlan);
    const moved = applySourceStatuses(boxes, floorPlan, [status("b", "missing")]);
    expect(moved.boxes).not.toBe(boxes);
    expect(moved.boxes[0]).toBe(boxes[0]);
    expect(moved.boxes[1]!.status).toBe("missing");
    expect(moved.floorPlan).toBe(floorPlan);
    const poster = applySourceStatuses(boxes, floorPlan, [status("p", "missing")]);
    expect(poster.boxes).toBe(boxes);
    expect((poster.floorPlan!.wallPosters as unknown as { sourceBox: { status: string } }[])[0]!.sourceBox.status).toBe(
      "missing",
    );
  });
});
