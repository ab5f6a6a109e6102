import { describe, expect, it } from "vitest";

import type { WallPosterDto } from "../store/records";
import { posterMoveInput } from "./posterMove";

const poster = {
  id: "p1",
  segmentId: "old",
  coveredSegmentIds: ["old", "old2"],
  side: "positive",
  kind: "source",
  title: "Clip",
  body: null,
  badge: "NEW",
  altText: null,
  style: "neon",
  frame: "none",
  imageFit: "contain",
  textAlign: "left",
  heightMeters: 3.2,
  verticalCenterMeters: 2.8,
  backgroundColor: "#102030",
  textColor: "#FFFFFF",
  accentColor: "",
  videoSettings: { volume: 0.5, repeat: true, autoplay: false, aspectRatio: "16_9" },
  revision: 7,
} as unknown as WallPosterDto;

describe("moving a poster", () => {
  it("re-anchors it and copies the whole presentation unchanged", () => {
    expect(posterMoveInput(poster, "new", "negative", 2)).toEqual({
      posterId: "p1",
      expectedRevision: 7,
      anchorSegmentId: "new",
      side: "negative",
      spanCells: 2,
      title: "Clip",
      body: null,
      badge: "NEW",
      altText: null,
      style: "neon",
      frame: "none",
      imageFit: "contain",
      textAlign: "left",
      heightMeters: 3.2,
      verticalCenterMeters: 2.8,
      backgroundColor: "#102030",
      textColor: "#FFFFFF",
      accentColor: "",
      videoSettings: { volume: 0.5, repeat: true, autoplay: false, aspectRatio: "16_9" },
    });
  });

  it("sends no video settings for a poster without them", () => {
    const plain = { ...poster, videoSettings: null } as unknown as WallPosterDto;
    expect(posterMoveInput(plain, "new", "positive", 1)).not.toHaveProperty("videoSettings");
  });
});
