// Where the screen of a newly opened item goes among what stands in the room. Its search loads with the
// first screen placed (useScreenPlacement), not before the room's first frame.

import {
  SURFACE_HEIGHT,
  SURFACE_WIDTH,
  surfaceCellOf,
  surfaceRect,
  surfaceTransformFor,
  type SurfaceCell,
  type SurfaceTransform,
  type SurfaceWorld,
} from "../room/spatialSurfaces";
import { newSurfacePlace, type ViewShape } from "../room/surfacePlacement";
import type { WalkableTest } from "../room/arrival";
import type { PlacementWorld } from "../room/placement";
import type { WorkspaceItemDto } from "../client/workspaceRecords";

/** Where a new screen goes among what stands in the room, the other screens included, for a player who
 *  sees the room through `view`, and where the player sees it from (a step back along the floor that
 *  `walkable` allows when a wall ahead stands too near). */
export function placeNewScreen(
  player: { x: number; z: number; yaw: number },
  world: PlacementWorld,
  screens: readonly (WorkspaceItemDto["transform"] | null)[],
  view: ViewShape,
  walkable: WalkableTest | null = null,
): { cell: SurfaceCell; transform: SurfaceTransform; viewer: { x: number; z: number } } | null {
  const surfaces = screens
    .map((transform) => (transform ? surfaceCellOf(transform, world.gridWidth, world.gridDepth) : null))
    .filter((cell): cell is SurfaceCell => cell !== null)
    .map((cell) => surfaceRect(cell, SURFACE_WIDTH));
  const surfaceWorld: SurfaceWorld = { ...world, surfaces };
  const place = newSurfacePlace(player, surfaceWorld, view, walkable);
  if (!place) return null;
  return {
    cell: place.cell,
    transform: surfaceTransformFor(place.cell, world.gridWidth, world.gridDepth, SURFACE_WIDTH, SURFACE_HEIGHT),
    viewer: place.viewer,
  };
}
