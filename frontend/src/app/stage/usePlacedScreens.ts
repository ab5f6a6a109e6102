// Screens of open items placed in the room: a new one stands before the player (drawn nearer and smaller
// where a wall stands too near for its reading distance), and once it stands the player turns square onto
// it.

import { useCallback, useEffect, useMemo, useRef } from "react";

import { DEFAULT_FIELD_OF_VIEW } from "../../room/walker";
import type { InterfaceStore } from "../../store/interfaceState";
import type { PlayerPose } from "../../store/records";
import { roomSurfaceItems, type NearerDrawing } from "../../workspace/surfaceItems";
import type { useOpenItems } from "../../workspace/useOpenItems";
import { screenPlacementCode, useScreenPlacement } from "../../workspace/useScreenPlacement";
import { playerPoseOf, type ViewStore } from "../shell/viewStore";
import type { WorldEntry } from "../worldEntry";
import { containersOf } from "./planContainers";

export interface PlacedScreenOptions {
  store: InterfaceStore;
  entry: WorldEntry;
  openItems: ReturnType<typeof useOpenItems>;
  /** The view's store: the teleports hold the pose the room last reported, if any. */
  views: ViewStore;
  /** The shown world is ready for screens (a room, its plan, not loading). */
  ready: boolean;
  notify(text: string): void;
  requestTeleport(pose: PlayerPose, pitch?: number): void;
  notePose(pose: PlayerPose): void;
}

export function usePlacedScreens({
  store,
  entry,
  openItems,
  views,
  ready,
  notify,
  requestTeleport,
  notePose,
}: PlacedScreenOptions) {
  const playerPose = useCallback(() => {
    const room = store.getState().room;
    const known = playerPoseOf(views);
    return known ?? (room ? { x: room.playerX, z: room.playerZ, yaw: room.playerYaw } : null);
  }, [store, views]);
  // The items whose screen was just placed before the player, until the player has turned onto it.
  const placedScreens = useRef(new Set<string>());
  // Where the screens opened before a wall too near are drawn, for as long as they stand where they were
  // placed (this visit's own: a screen restored with the world stands at its transform).
  const nearer = useRef(new Map<string, NearerDrawing>());
  useScreenPlacement({
    controller: openItems.controller,
    state: openItems.state,
    world: useCallback(() => {
      const s = store.getState();
      if (!s.room || !s.floorPlan) return null;
      return {
        gridWidth: s.room.gridWidth,
        gridDepth: s.room.gridDepth,
        boxes: s.boxes,
        containers: containersOf(s.floorPlan),
        segments: s.floorPlan.segments,
      } as never;
    }, [store]),
    player: playerPose,
    view: useCallback(
      () => ({
        fieldOfView: store.getState().preferences?.fieldOfView ?? DEFAULT_FIELD_OF_VIEW,
        aspect: window.innerWidth / Math.max(1, window.innerHeight),
      }),
      [store],
    ),
    notify,
    onPlaced: useCallback((itemId: string, drawing: NearerDrawing) => {
      placedScreens.current.add(itemId);
      if (drawing.drawn.scale < 1) nearer.current.set(itemId, drawing);
      else nearer.current.delete(itemId);
    }, []),
    ready,
  });
  const surfaceItems = useMemo(() => {
    for (const id of nearer.current.keys()) if (!openItems.state.items.has(id)) nearer.current.delete(id);
    return roomSurfaceItems(openItems.state.items.values(), openItems.state.renderedItemIds, nearer.current);
  }, [openItems.state.items, openItems.state.renderedItemIds]);
  // A screen just placed before the player is seen whole once it stands: the player turns square onto
  // where it is drawn, level with it, whatever the pitch was. Screens that stood before (restored with the world, or
  // brought back from Open items) are left where the player looks for them.
  const focusedItemId = openItems.state.focusedItemId;
  useEffect(() => {
    const arrived = surfaceItems.filter((item) => placedScreens.current.has(item.id));
    for (const item of arrived) placedScreens.current.delete(item.id);
    const shown = arrived.find((item) => item.id === focusedItemId) ?? arrived[0];
    const pose = playerPose();
    // A screen placed here was placed with the placing code, which is there then.
    const code = screenPlacementCode.loaded;
    if (!shown || !pose || !code) return;
    const view = code.viewFacingSurface(pose, shown.drawn);
    const turned = { ...pose, yaw: view.yaw };
    requestTeleport(turned, view.pitch);
    entry.recordPose(turned);
    notePose(turned);
  }, [surfaceItems, focusedItemId, playerPose, entry, notePose, requestTeleport]);
  return surfaceItems;
}
