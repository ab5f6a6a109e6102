import { describe, expect, it } from "vitest";

import { posterApproachSpot } from "../room/approachSpots";
import type { PlanSegment } from "../room/types";
import { posterPlace } from "./searchTargets";

const wall = (id: string, gridX: number, gridZ: number, orientation: "horizontal" | "vertical") =>
  ({
    id,
    gridX,
    gridZ,
    orientation,
    kind: "wall",
    span: 1,
    color: "#fff",
    positiveColor: "#fff",
    negativeColor: "#fff",
  }) as PlanSegment;
const segments = [wall("h1", 4, 10, "horizontal"), wall("h2", 5, 10, "horizontal"), wall("v1", 8, 3, "vertical")];
const poster = (segmentIds: string[], side: "negative" | "positive", kind = "website") => ({
  id: "p",
  segmentId: segmentIds[0]!,
  coveredSegmentIds: segmentIds,
  side,
  heightMeters: 1.5,
  verticalCenterMeters: 2,
  kind,
});
const free = () => true;

describe("where quick search brings the player for a poster", () => {
  it.each([
    // A 20 × 20 world: cell (4..6, 10) lies at x −6..−4, z 0.
    ["the positive side of a horizontal wall", poster(["h1", "h2"], "positive"), { x: -5, z: 0.088 + 1.4 }, 0],
    ["the negative side of a horizontal wall", poster(["h1"], "negative"), { x: -5.5, z: -0.088 - 1.4 }, Math.PI],
    ["the positive side of a vertical wall", poster(["v1"], "positive"), { x: -2 + 0.088 + 1.4, z: -6.5 }, Math.PI / 2],
    ["a program poster, from five metres", poster(["h1"], "positive", "program"), { x: -5.5, z: 0.088 + 5 }, 0],
  ])("stands in front of %s, looking at it", (_, hung, spot, yaw) => {
    const pose = posterApproachSpot(posterPlace(hung, segments, 20, 20), free, 20, 20)!;
    expect(pose.x).toBeCloseTo(spot.x);
    expect(pose.z).toBeCloseTo(spot.z);
    // The walker looks along (−sin yaw, −cos yaw): back at the wall.
    expect(Math.atan2(Math.sin(pose.yaw - yaw), Math.cos(pose.yaw - yaw))).toBeCloseTo(0);
  });

  it("has no place for a poster that does not hang on walls", () => {
    expect(posterPlace(poster(["missing"], "positive"), segments, 20, 20)).toBeNull();
    expect(posterApproachSpot(null, free, 20, 20)).toBeNull();
  });
});
