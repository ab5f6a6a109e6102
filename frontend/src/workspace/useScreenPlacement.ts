// Open items that stand in the room get their screen's place once: in front of the player, at the
// nearest free cell among boxes, walls, containers and the other screens; one attempt at a time per item.

import { useEffect, useRef } from "react";

import type { PlacementWorld } from "../room/placement";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";
import { itemsToPlace, placeNewScreen } from "./surfaceItems";

export const NO_FREE_SCREEN_PLACE = "There is no free grid position for this screen.";

export function useScreenPlacement({
  controller,
  state,
  world,
  player,
  notify,
  ready,
}: {
  controller: WorkspaceSessionController;
  state: WorkspaceSessionState;
  world: () => PlacementWorld | null;
  player: () => { x: number; z: number; yaw: number } | null;
  notify(text: string): void;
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
      const place = placeNewScreen(pose, room, screens);
      if (!place) {
        notify(NO_FREE_SCREEN_PLACE);
        continue;
      }
      screens.push(place.transform);
      void controller.updateWorkspaceTransform(item.id, place.cell.gridX, place.cell.gridZ, place.cell.turns);
    }
  }, [controller, state.items, state.renderedItemIds, world, player, notify, ready]);
}
