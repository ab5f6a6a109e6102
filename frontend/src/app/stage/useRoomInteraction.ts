// What the room takes from the view besides the world: the selection, carrying, the clean-up selection,
// the opened box, the screens and their previews, the external drop, and every click, double click,
// drag and context request routed to the store, the cards, the dialogs, the teleports and the portals.

import { useMemo } from "react";
import { useStore } from "zustand";

import type { ViewedPoster } from "../../readers/PosterViewer";
import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { codeOnDemand, useDeferredCalls } from "../../common/deferredCalls";
import type { useDevicePresence } from "../../presence/useDevicePresence";
import type { InterfaceStore } from "../../store/interfaceState";
import { normaliseStoreError } from "../../store/errors";
import type { Placement } from "../../store/viewState";
import { surfaceContent, surfaceWheelTarget, type roomSurfaceItems } from "../../workspace/surfaceItems";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { ManagedEntryActions } from "../ManagedEntryOverlay";
import type { ShownManagedFolder } from "../managed/useShownManagedFolder";
import type { RoomInteraction } from "../RoomStage";
import { useView, type ViewStore } from "../shell/viewStore";
import type { InternetTransition } from "../useInternetTransition";
import type { useTeleports } from "../useTeleports";
import type { RoomClickOptions, RoomClicks, roomClicks } from "./roomClicks";

const NO_RELATIONS: NonNullable<RoomInteraction["sourceRelations"]> = [];

const clickCode = codeOnDemand(() => import("./roomClicks"));
afterFirstRoomFrame(() => void clickCode.load().catch(() => undefined));
// Named here, so that the room's handlers exist before their code does.
const CLICK_NAMES: Record<keyof RoomClicks, true> = {
  onToggleCleanupSelection: true,
  onContext: true,
  onToggleManagedEntrySelection: true,
  onMoveManagedEntry: true,
  onMoveWallPoster: true,
  onSegmentClick: true,
  onPosterContext: true,
  onAddManagedItem: true,
};
const buildClicks = (code: { roomClicks: typeof roomClicks }, options: RoomClickOptions) => code.roomClicks(options);

export interface RoomInteractionOptions {
  store: InterfaceStore;
  views: ViewStore;
  shownFolder: ShownManagedFolder | null;
  managedActions: ManagedEntryActions;
  openItems: ReturnType<typeof useOpenItems>;
  surfaceItems: ReturnType<typeof roomSurfaceItems>;
  posters: readonly ViewedPoster[];
  portalPreviews: ReadonlyMap<string, string>;
  teleports: ReturnType<typeof useTeleports>;
  internet: InternetTransition;
  remoteDevices: ReturnType<typeof useDevicePresence>["remoteDevices"];
  dropsBlocked: boolean;
  placeDrop(dropId: string, placement: Placement | null, boxId: string | null): Promise<void>;
  moveIntoManagedBox(movingId: string, destinationId: string): Promise<void>;
  openShownEntry(entryId: string, kind: "directory" | "file"): void;
  launchPoster(posterId: string): void;
}

export function useRoomInteraction(o: RoomInteractionOptions): RoomInteraction {
  const { store, views, shownFolder, openItems, surfaceItems, posters } = o;
  const { dispatch, managedDispatch } = views.getState();
  const selectedId = useStore(store, (s) => s.selectedId);
  const view = useView(views, (s) => s.view);

  // The folder view as the room draws it, with the entries chosen for the managed-entry card.
  const unpacked = openItems.opened.unpacked;
  const selection = useView(views, (s) => s.managed.selection);
  const shownUnpacked = useMemo(() => {
    if (!unpacked || selection.length === 0) return unpacked;
    return { ...unpacked, selectedEntryIds: selection.map((entry) => entry.id) };
  }, [unpacked, selection]);

  // A program poster shows its window's last picture while its program item is open.
  const { portalPreviews } = o;
  const openItemList = openItems.state.items;
  const appPortalPreviews = useMemo(() => {
    const shown = new Map<string, string>();
    for (const item of openItemList.values())
      if (item.itemKind === "native_app") {
        const picture = portalPreviews.get(item.objectId);
        if (picture) shown.set(item.objectId, picture);
      }
    return shown;
  }, [portalPreviews, openItemList]);

  // The room redraws its shadow maps and rebuilds its screens when these change, so each keeps its
  // identity until the items it is made of change.
  const surfaces = useMemo(
    () =>
      surfaceItems.map((item) => ({
        id: item.id,
        title: item.title,
        transform: item.transform,
        drawn: item.drawn,
        wheelTargetId: surfaceWheelTarget(item, surfaceContent(item, posters)),
      })),
    [surfaceItems, posters],
  );
  const videoSurfaces = useMemo(
    () =>
      new Map(
        surfaceItems.filter((item) => item.itemKind === "local_video").map((item) => [item.objectId, item.drawn]),
      ),
    [surfaceItems],
  );
  const posterSurfaces = useMemo(
    () =>
      new Map(
        surfaceItems
          .filter((item) => surfaceContent(item, posters) === "poster")
          .map((item) => [item.objectId, item.drawn]),
      ),
    [surfaceItems, posters],
  );

  const clicks = useDeferredCalls(
    clickCode,
    CLICK_NAMES,
    buildClicks,
    { store, dispatch, managedDispatch, shownFolder, managedActions: o.managedActions },
    (failure) => store.setState({ error: normaliseStoreError(failure) }),
  );
  const boxOf = (id: string) => store.getState().boxes.find((box) => box.id === id);
  const controller = openItems.controller;
  const { teleports } = o;

  return {
    appPortalPreviews,
    surfaces,
    videoSurfaces,
    posterSurfaces,
    onFocusWorkspaceItem: (itemId) => controller.focusItem(itemId),
    onMoveWorkspaceItem: (itemId, gridX, gridZ, turns) =>
      void controller.updateWorkspaceTransform(itemId, gridX, gridZ, turns),
    onWorkspaceTransformDragging: (itemId) => controller.setTransformDragging(itemId),
    selectedId,
    selectedCabinetId: view.selectedCabinetId,
    carryBoxId: view.carryBoxId,
    carryCabinetId: view.carryCabinetId,
    cleanupSelectedIds: view.cleanupIds,
    resumeLookRequest: view.lookResume,
    onSelect: (id) => {
      store.getState().selectBox(id);
      if (id) dispatch({ type: "boxSelected" });
    },
    onSelectCabinet: (id) => dispatch({ type: "cabinetSelected", cabinetId: id }),
    onToggleCleanupSelection: clicks.onToggleCleanupSelection,
    onContext: clicks.onContext,
    onMove: (id, x, y, z, turns, revision) => void store.getState().moveBox(id, x, y, z, turns, revision),
    onMoveCabinet: (id, x, z, turns, revision) => void store.getState().moveCabinet(id, x, z, turns, revision),
    onMoveLight: (id, x, z, revision) => void store.getState().moveLight(id, x, z, revision),
    onMoveIntoManagedBox: (id, targetId) => void o.moveIntoManagedBox(id, targetId),
    onToggleManagedEntrySelection: clicks.onToggleManagedEntrySelection,
    onFocusFolderEntry: (entryId, kind) => openItems.opened.focusEntry(entryId, kind),
    onMoveManagedEntry: clicks.onMoveManagedEntry,
    onMountBoxOnWall: (id, segmentId, side, turns, revision) =>
      void store.getState().mountBoxOnWall(id, segmentId, side, turns, revision),
    onMoveWallPoster: clicks.onMoveWallPoster,
    onRestoreSourcePoster: (posterId, gridX, gridY, gridZ, revision) =>
      void store.getState().restoreSourceWallPoster(posterId, gridX, gridY, gridZ, revision),
    onCarryComplete: () => dispatch({ type: "carryComplete" }),
    externalDropRequest: o.dropsBlocked ? null : view.dropRequest,
    sourceRelations: view.relationsShown ? view.relations : NO_RELATIONS,
    onExternalDropPlacement: (dropId, placement, boxId) => void o.placeDrop(dropId, placement, boxId),
    unpacked: shownUnpacked,
    onLaunchPoster: (posterId) => o.launchPoster(posterId),
    onOpen: (boxId) => {
      const box = boxOf(boxId);
      if (box) void views.getState().parts.workspace?.openBox(box);
    },
    onOpenFolderEntry: (entryId) => o.openShownEntry(entryId, "directory"),
    onOpenFileEntry: (entryId) => o.openShownEntry(entryId, "file"),
    onDoorDoubleClick: (segmentId) => teleports.walkThroughDoor(segmentId),
    unlockedDoorIds: teleports.unlockedDoorIds,
    onDoorBlocked: (segmentId) => {
      const {
        view: v,
        parts: { workspace },
      } = views.getState();
      const opened = (workspace?.opened.unpacked ?? null) !== null;
      if (v.dialog === null && v.panel === null && !opened && !workspace?.readerShown) teleports.doorBlocked(segmentId);
    },
    onSegmentClick: clicks.onSegmentClick,
    onPosterContext: clicks.onPosterContext,
    onCeilingClick: () => dispatch({ type: "openDialog", dialog: { kind: "ceiling" } }),
    onAddStorageContainer: (at, kind) => void store.getState().addStorageContainer(at.gridX, at.gridZ, kind),
    // The core picks the next numbered name; F2 renames it afterwards.
    onAddManagedItem: clicks.onAddManagedItem,
    onGroundDoubleClick: (pose) => teleports.teleport(pose),
    onInternetPortalEnter: (address) => void o.internet.enterInternetWorld(address, "portal"),
    remoteDevices: o.remoteDevices,
  };
}
