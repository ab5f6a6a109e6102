// The small cards over the room: the room, container and box menus with their key caps, the
// properties and rename cards, and the clean-up selection bar when no card is open.

import "../client/screenTexts";
import type { BoxDto, StorageContainerDto } from "../store/records";
import type { ContextOverlay } from "../store/viewState";
import { CleanupBar } from "./CleanupBar";
import { roomMenuItems, type OverlayActions } from "./menuItems";
import { BoxMenu, ContainerMenu, RoomMenu } from "./OverlayMenus";
import { PropertiesCard } from "./PropertiesCard";
import { RenameCard } from "./RenameCard";

export type { OverlayActions, RealProperties } from "./menuItems";
export { Card, Item } from "./overlayCard";
export { RealPropertyLists } from "./PropertiesCard";

export interface InteractionOverlayProps {
  overlay: ContextOverlay | null;
  boxes: readonly BoxDto[];
  containers: readonly StorageContainerDto[];
  cleanupIds: readonly string[];
  openedBoxId: string | null;
  busy: boolean;
  actions: OverlayActions;
}

export function InteractionOverlay({
  overlay,
  boxes,
  containers,
  cleanupIds,
  openedBoxId,
  busy,
  actions,
}: InteractionOverlayProps) {
  if (!overlay) {
    if (cleanupIds.length === 0) return null;
    const selected = cleanupIds
      .map((id) => boxes.find((box) => box.id === id))
      .filter((box): box is BoxDto => box !== undefined);
    return <CleanupBar selected={selected} busy={busy} actions={actions} />;
  }
  if (overlay.kind === "menu" && overlay.target === "floor")
    return <RoomMenu items={roomMenuItems(overlay.placement)} actions={actions} />;
  if (overlay.kind === "menu" && overlay.target === "cabinet") {
    const container = containers.find((c) => c.id === overlay.cabinetId);
    return container ? <ContainerMenu container={container} boxes={boxes} actions={actions} /> : null;
  }
  const box = boxes.find((b) => b.id === overlay.boxId);
  if (!box) return null;
  if (overlay.kind === "inspector") return <PropertiesCard box={box} busy={busy} actions={actions} />;
  if (overlay.kind === "renameManaged") return <RenameCard box={box} busy={busy} actions={actions} />;
  return <BoxMenu box={box} world={{ boxes, containers, cleanupIds, openedBoxId }} actions={actions} />;
}

export default InteractionOverlay;
