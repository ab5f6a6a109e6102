// Open items that stand in the room get their screen's place once: square before the player, as near as
// the view shows it whole (nearer and smaller before a wall too near), on cells free of boxes, walls,
// containers and the other screens; one attempt at a time per item.

import { useEffect, useRef, useState } from "react";

import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand } from "../common/deferredCalls";
import type { PlacementWorld } from "../room/placement";
import type { ViewShape } from "../room/spatialSurfaces";
import { STORE_FALLBACK_MESSAGE } from "../store/errors";
import type { WorkspaceSessionController, WorkspaceSessionState } from "./WorkspaceSessionController";
import { itemsToPlace, type NearerDrawing } from "./surfaceItems";

export const NO_FREE_SCREEN_PLACE = "There is no free grid position for this screen.";

// The placing geometry loads with the first screen to place, or once the room's first frame is on the
// screen (a screen restored with the world stands at its transform and needs none of it).
export const screenPlacementCode = codeOnDemand(() => import("./newScreenPlace"));
afterFirstRoomFrame(() => void screenPlacementCode.load().catch(() => undefined));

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
  // Set once the placing code is there, so that the screens waiting for it are placed then.
  const [codeArrived, setCodeArrived] = useState(screenPlacementCode.loaded !== null);
  useEffect(() => {
    const waiting = itemsToPlace(state.items.values(), state.renderedItemIds);
    const ids = new Set(waiting.map((item) => item.id));
    for (const id of attempted.current) if (!ids.has(id)) attempted.current.delete(id);
    const room = ready ? world() : null;
    const pose = player();
    if (!room || !pose || waiting.every((item) => attempted.current.has(item.id))) return;
    const code = screenPlacementCode.loaded;
    if (!code) {
      // A failed load says so; the next change of the open items tries again.
      void screenPlacementCode.load().then(
        () => setCodeArrived(true),
        () => notify(STORE_FALLBACK_MESSAGE),
      );
      return;
    }
    const { placeNewScreen } = code;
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
  }, [controller, state.items, state.renderedItemIds, world, player, view, notify, onPlaced, ready, codeArrived]);
}
