// Open items that stand in the room get their screen's place once: square before the player, as near as
// the view shows it whole (nearer and smaller before a wall too near), on cells free of boxes, walls,
// containers and the other screens; one attempt at a time per item.

import { useEffect, useRef } from "react";

import type { PlacementWorld } from "../room/placement";
import type { ViewShape } from "../room/spatialSurfaces";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";
import { itemsToPlace, placeNewScreen, type NearerDrawing } from "./surfaceItems";

export const NO_FREE_SCREEN_PLACE = "There is no free grid position for this screen.";

export function useScreenPlacement({
  controller,
  state,
  world,
  player,
  view,
  notify,
  onPlaced,
  ready,
}: {
  controller: WorkspaceSessionController;
  state: WorkspaceSessionState;
  world: () => PlacementWorld | null;
  player: () => { x: number; z: number; yaw: number } | null;
  /** How the player sees the room now. */
  view: () => ViewShape;
  notify(text: string): void;
  /** Told of each item whose new screen was given its place, with where its screen is drawn. */
  onPlaced?(itemId: string, drawing: NearerDrawing): void;
  /** Whether the room is shown, so that its boxes and walls are known. */
  ready: boolean;
}): void {
  const attempted = useRef(new Set<string>());
  useEffect(() => {
    const waiting = itemsToPlace(state.items.values(), state.renderedItemIds);
    const ids = new Set(waiting.map((item) => item.id));
    for (const id of attempted.current) if (!ids.has(id)) attempted.current.delete(id);
    const room = ready ? world() : null;
    const pose = player();
    if (!room || !pose) return;
    // Screens placed in this pass count before the core's answers come back.
    const screens = [...controller.state.items.values()].map((other) => other.transform);
    for (const item of waiting) {
      if (attempted.current.has(item.id)) continue;
      attempted.current.add(item.id);
      const place = placeNewScreen(pose, room, screens, view());
      if (!place) {
        notify(NO_FREE_SCREEN_PLACE);
        continue;
      }
      screens.push(place.transform);
      onPlaced?.(item.id, { placed: place.transform, drawn: place.drawn });
      void controller.updateWorkspaceTransform(item.id, place.cell.gridX, place.cell.gridZ, place.cell.turns);
    }
  }, [controller, state.items, state.renderedItemIds, world, player, view, notify, onPlaced, ready]);
}
