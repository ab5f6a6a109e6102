// The items of the room, container and box menus: label, key cap, whether each is offered and enabled,
// and what it does. The menu cards draw these items and a menu's keys press them, so a key cap can never
// do something other than its item.

import { contentsOf, isLooseBox, supportsOthers } from "../room/placement";
import type { BoxDto, StorageContainerDto } from "../store/records";
import { say } from "../common/say";
import type { ContextOverlay, Placement } from "../store/viewState";

export interface RealProperties {
  typeName?: string;
  extension?: string | null;
  relativeLocation?: string;
  sizeBytes?: number;
  fileCount?: number;
  folderCount?: number;
  createdAt?: number | null;
  modifiedAt?: number | null;
  accessedAt?: number | null;
  readOnly?: boolean;
  hidden?: boolean;
  name?: string;
  managedRoot?: boolean;
}

export interface OverlayActions {
  close(): void;
  addFolder(at: Placement): void;
  addFile(at: Placement): void;
  addManaged(at: Placement, kind: "directory" | "file"): void;
  addContainer(at: Placement, kind: "box" | "cabinet"): void;
  carryBox(box: BoxDto): void;
  carryCabinet(container: StorageContainerDto): void;
  removeCabinet(container: StorageContainerDto): void;
  toggleCleanup(box: BoxDto): void;
  relink(box: BoxDto): void;
  duplicate(box: BoxDto): void;
  copy(box: BoxDto): void;
  openRename(box: BoxDto): void;
  zip(box: BoxDto): void;
  extractZip(box: BoxDto): void;
  inspect(box: BoxDto): void;
  openBox(box: BoxDto): void;
  explorer(box: BoxDto): void;
  unpack(box: BoxDto): void;
  remove(box: BoxDto): void;
  putIntoOpenedBox(box: BoxDto): void;
  saveProperties(box: BoxDto, name: string, color: string, size: string): Promise<boolean>;
  showFullPath(box: BoxDto): void;
  readProperties(box: BoxDto): Promise<RealProperties>;
  readManagedName(box: BoxDto): Promise<RealProperties>;
  organize(kind: "box" | "cabinet"): void;
  clearCleanup(): void;
}

export type MenuIcon =
  | "folderOpen"
  | "filePlus"
  | "folderPlus"
  | "package"
  | "archive"
  | "move"
  | "trash"
  | "copy"
  | "pencil"
  | "info"
  | "box";

export interface MenuItem {
  label: string;
  /** The key cap, and the physical key that presses the item. */
  shortcut?: { cap: string; code: string };
  icon?: MenuIcon;
  disabled?: boolean;
  run(actions: OverlayActions): void;
}

/** What the menus are drawn among. */
export interface MenuWorld {
  boxes: readonly BoxDto[];
  containers: readonly StorageContainerDto[];
  cleanupIds: readonly string[];
  openedBoxId: string | null;
}

const key = (cap: string, code: string = `Key${cap}`) => ({ cap, code });

export function roomMenuItems(at: Placement): MenuItem[] {
  return [
    { label: say("Add folder"), icon: "folderOpen", run: (a) => a.addFolder(at) },
    { label: say("Add file"), icon: "filePlus", run: (a) => a.addFile(at) },
    {
      label: say("Add new folder in a Vantarel box"),
      shortcut: key("F"),
      icon: "folderPlus",
      run: (a) => a.addManaged(at, "directory"),
    },
    {
      label: say("Add new file in a Vantarel box"),
      shortcut: key("N"),
      icon: "filePlus",
      run: (a) => a.addManaged(at, "file"),
    },
    {
      label: say("Add open 4 × 4 organizer box"),
      shortcut: key("B"),
      icon: "package",
      run: (a) => a.addContainer(at, "box"),
    },
    {
      label: say("Add open 4 × 4 cabinet"),
      shortcut: key("K"),
      icon: "archive",
      run: (a) => a.addContainer(at, "cabinet"),
    },
  ];
}

export function containerMenuItems(container: StorageContainerDto, boxes: readonly BoxDto[]): MenuItem[] {
  const organiser = container.kind === "box";
  const count = contentsOf(container, boxes).length;
  return [
    {
      label: say(count > 0 ? "Move and rotate with all contents" : "Move and rotate"),
      icon: "move",
      run: (a) => a.carryCabinet(container),
    },
    {
      label:
        count === 0
          ? say("Remove empty {{value0}}", { value0: say(organiser ? "organizer box" : "cabinet") })
          : say(organiser ? "Remove · empty the organizer box first" : "Remove · empty all 16 slots first"),
      shortcut: key("Delete", "Delete"),
      icon: "trash",
      disabled: count > 0,
      run: (a) => a.removeCabinet(container),
    },
  ];
}

const isZip = (box: BoxDto) => box.sourceKind === "file" && box.name.toLowerCase().endsWith(".zip");

/** The box menu: "Locate on this device…" for a missing source (shown with its note), then the items. */
export function boxMenuItems(box: BoxDto, world: MenuWorld): { relink: MenuItem | null; items: MenuItem[] } {
  const { boxes, containers, cleanupIds, openedBoxId } = world;
  const loaded = supportsOthers(box, boxes, containers);
  const loose = isLooseBox(box, boxes, containers);
  const selected = cleanupIds.includes(box.id);
  const available = box.status === "available";
  const folder = box.sourceKind !== "file";
  const opened = openedBoxId ? boxes.find((b) => b.id === openedBoxId) : undefined;
  const items: (MenuItem | false)[] = [
    {
      label: selected
        ? say("Remove from cleanup selection")
        : say(loose ? "Select for cleanup" : "Select for cleanup · move it to the floor first"),
      disabled: !selected && !loose,
      run: (a) => a.toggleCleanup(box),
    },
    box.managed &&
      opened?.managed === true &&
      opened.id !== box.id && {
        label: say("Put real item in opened box"),
        disabled: loaded,
        run: (a) => a.putIntoOpenedBox(box),
      },
    { label: say("Place another reference"), icon: "copy", run: (a) => a.duplicate(box) },
    {
      label: say(box.managed ? "Copy real item" : "Copy into Vantarel workspace"),
      shortcut: key("C"),
      disabled: !available,
      run: (a) => a.copy(box),
    },
    box.managed && {
      label: say("Rename real item…"),
      shortcut: key("F2", "F2"),
      icon: "pencil",
      run: (a) => a.openRename(box),
    },
    box.managed && folder && { label: say("Create ZIP from real folder"), shortcut: key("X"), run: (a) => a.zip(box) },
    box.managed &&
      isZip(box) && { label: say("Extract ZIP to managed box"), shortcut: key("U"), run: (a) => a.extractZip(box) },
    {
      label: say(loaded ? "Move · remove objects above it" : "Move"),
      icon: "move",
      disabled: loaded,
      run: (a) => a.carryBox(box),
    },
    { label: say("Properties"), shortcut: key("P"), icon: "info", run: (a) => a.inspect(box) },
    {
      label: say("Open or close in Vantarel"),
      shortcut: key("Enter", "Enter"),
      icon: "box",
      run: (a) => a.openBox(box),
    },
    { label: say("Open in file manager"), shortcut: key("E"), run: (a) => a.explorer(box) },
    folder && {
      label: say(loaded ? "Unpack one layer · remove objects above it" : "Permanently unpack one box layer"),
      shortcut: key("U"),
      disabled: loaded,
      run: (a) => a.unpack(box),
    },
    {
      label: loaded
        ? say("Remove the objects above it first")
        : say(box.managed ? "Delete managed item" : "Remove from Vantarel only"),
      shortcut: key("Delete", "Delete"),
      icon: "trash",
      disabled: loaded,
      run: (a) => a.remove(box),
    },
  ];
  return {
    relink: available ? null : { label: say("Locate on this device…"), run: (a) => a.relink(box) },
    items: items.filter((item): item is MenuItem => item !== false),
  };
}

/** The items of the open menu; null when the card is no menu or its object is gone. */
export function openMenuItems(overlay: ContextOverlay, world: MenuWorld): MenuItem[] | null {
  if (overlay.kind !== "menu") return null;
  if (overlay.target === "floor") return roomMenuItems(overlay.placement);
  if (overlay.target === "cabinet") {
    const container = world.containers.find((c) => c.id === overlay.cabinetId);
    return container ? containerMenuItems(container, world.boxes) : null;
  }
  const box = world.boxes.find((b) => b.id === overlay.boxId);
  return box ? boxMenuItems(box, world).items : null;
}
