// The open items standing in the room as screens, as the room is given them, and the callbacks of moving
// and focusing them.

import type { PlacementWorld } from "../placement";
import type { DrawnSurface, SurfaceTransform } from "../spatialSurfaces";

export interface RoomSurface {
  id: string;
  title: string;
  /** Where the core keeps it. */
  transform: SurfaceTransform;
  /** Where it is drawn. */
  drawn: DrawnSurface;
  /** The wheel target of the reader on this screen, if it has one. */
  wheelTargetId?: string | null;
}

export interface SurfaceCallbacks {
  onFocusWorkspaceItem?: (itemId: string) => void;
  onMoveWorkspaceItem?: (itemId: string, gridX: number, gridZ: number, turns: number) => void;
  onWorkspaceTransformDragging?: (itemId: string | null) => void;
}

export interface SurfacesProps {
  surfaces: readonly RoomSurface[];
  world: PlacementWorld;
  busy: boolean;
  callbacks: SurfaceCallbacks;
}
