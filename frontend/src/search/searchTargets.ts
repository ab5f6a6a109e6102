// Where quick search brings the player for a found poster: its place on the wall as the room hangs it.

import type { PosterPlace } from "../room/approachSpots";
import { posterLayout, type PosterOnWall } from "../room/posterLayout";
import type { PlanSegment } from "../room/types";

/** The poster's centre on the floor plane and the direction its face looks, or null when it does not hang. */
export function posterPlace(
  poster: PosterOnWall & { kind?: string },
  segments: readonly PlanSegment[],
  gridWidth: number,
  gridDepth: number,
): PosterPlace | null {
  const layout = posterLayout(poster, new Map(segments.map((s) => [s.id, s])), gridWidth, gridDepth);
  if (!layout) return null;
  return {
    centre: { x: layout.x, z: layout.z },
    // The face looks along +z turned by rotationY about y.
    facing: { x: Math.sin(layout.rotationY), z: Math.cos(layout.rotationY) },
    program: poster.kind === "program",
  };
}
