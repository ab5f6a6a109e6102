// Where a new screen is placed before the player, and how the player then turns onto it: the geometry the
// room's first frame never runs, loaded with the first screen to place (useScreenPlacement.ts).

import {
  SURFACE_HEIGHT,
  SURFACE_WIDTH,
  surfaceCellOf,
  surfaceRect,
  surfaceTransformFor,
  type DrawnSurface,
  type SurfaceCell,
  type SurfaceTransform,
  type SurfaceWorld,
  type ViewShape,
} from "../room/spatialSurfaces";
import { newSurfacePlace } from "../room/surfacePlace";
import type { PlacementWorld } from "../room/placement";
import type { WorkspaceItemDto } from "../client/workspaceRecords";

export { viewFacingSurface } from "../room/surfacePlace";

/** Where a new screen goes among what stands in the room, the other screens included, for a player who
 *  sees the room through `view`: the cell the core keeps it on, its transform there, and where it is
 *  drawn (nearer and smaller before a wall too near for its reading distance). */
export function placeNewScreen(
  player: { x: number; z: number; yaw: number },
  world: PlacementWorld,
  screens: readonly (WorkspaceItemDto["transform"] | null)[],
  view: ViewShape,
): { cell: SurfaceCell; transform: SurfaceTransform; drawn: DrawnSurface } | null {
  const surfaces = screens
    .map((transform) => (transform ? surfaceCellOf(transform, world.gridWidth, world.gridDepth) : null))
    .filter((cell): cell is SurfaceCell => cell !== null)
    .map((cell) => surfaceRect(cell, SURFACE_WIDTH));
  const surfaceWorld: SurfaceWorld = { ...world, surfaces };
  const place = newSurfacePlace(player, surfaceWorld, view);
  if (!place) return null;
  return {
    cell: place.cell,
    transform: surfaceTransformFor(place.cell, world.gridWidth, world.gridDepth, SURFACE_WIDTH, SURFACE_HEIGHT),
    drawn: place.drawn,
  };
}
