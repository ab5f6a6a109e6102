import { arrivalPose } from "../../room/arrival";
import { posterLayout } from "../../room/posterLayout";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import { shownRoomSegments, walkableIn } from "../../store/roomBinding";

/** Five metres out from the poster's face, looking at it; the arrival search when that place is taken. */
export function placeBeforePoster(store: InterfaceStore, posterId: string): PlayerPose | null {
  const { room, floorPlan, boxes } = store.getState();
  if (!room || !floorPlan) return null;
  const poster = (floorPlan.wallPosters ?? []).find((candidate) => candidate.id === posterId) as never;
  if (!poster) return null;
  const segments = shownRoomSegments(room, floorPlan);
  const layout = posterLayout(poster, new Map(segments.map((s) => [s.id, s])), room.gridWidth, room.gridDepth);
  if (!layout) return null;
  const wished = {
    x: layout.x + 5 * Math.sin(layout.rotationY),
    z: layout.z + 5 * Math.cos(layout.rotationY),
    yaw: layout.rotationY,
  };
  const walkable = walkableIn(room, floorPlan, boxes);
  if (walkable(wished.x, wished.z)) return wished;
  const found = arrivalPose(wished, room.gridWidth, room.gridDepth, walkable);
  // Still looking at the poster from wherever the search found room.
  return { ...found, yaw: Math.atan2(found.x - layout.x, found.z - layout.z) };
}
