// Small worlds for the room's tests.

import type { PlanSegment } from "./types";

let counter = 0;

export function segment(
  partial: Partial<PlanSegment> & Pick<PlanSegment, "gridX" | "gridZ" | "orientation">,
): PlanSegment {
  counter += 1;
  return {
    id: partial.id ?? `segment-${counter}`,
    kind: "wall",
    span: 1,
    color: "#cccccc",
    negativeColor: "#111111",
    positiveColor: "#eeeeee",
    revision: 1,
    ...partial,
  };
}
