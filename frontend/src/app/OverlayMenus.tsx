// The menus over the room: the room's own, an organiser box's or cabinet's, and a box's or file's.

import { say } from "../common/say";
import { contentsOf } from "../room/placement";
import type { BoxDto, StorageContainerDto } from "../store/records";
import { boxMenuItems, containerMenuItems, type MenuItem, type MenuWorld, type OverlayActions } from "./menuItems";
import { Card, Item, MenuItems } from "./overlayCard";
import "./cards.css";

export function RoomMenu({ items, actions }: { items: readonly MenuItem[]; actions: OverlayActions }) {
  return (
    <Card label={say("Room menu")} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say("Room")}</p>
      <MenuItems items={items} actions={actions} />
    </Card>
  );
}

export function ContainerMenu({
  container,
  boxes,
  actions,
}: {
  container: StorageContainerDto;
  boxes: readonly BoxDto[];
  actions: OverlayActions;
}) {
  const organiser = container.kind === "box";
  const kindLabel = say(organiser ? "organizer box" : "cabinet");
  const count = contentsOf(container, boxes).length;
  const heading = organiser
    ? say("interactionOverlay.objectsStored", { count })
    : say("{{value0}} of 16 slots occupied", { value0: count });
  return (
    <Card label={say("Actions for {{value0}}", { value0: kindLabel })} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say(organiser ? "Open organizer box" : "Open cabinet")}</p>
      <h2>{heading}</h2>
      <p className="vt-hint">
        {say(
          organiser
            ? "Loose folder boxes and file objects can be grouped inside."
            : "Normal folder boxes and file objects can be placed from either side.",
        )}
      </p>
      <MenuItems items={containerMenuItems(container, boxes)} actions={actions} />
    </Card>
  );
}

export function BoxMenu({ box, world, actions }: { box: BoxDto; world: MenuWorld; actions: OverlayActions }) {
  const { relink, items } = boxMenuItems(box, world);
  return (
    <Card label={say("Actions for {{value0}}", { value0: box.name })} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say(box.sourceKind !== "file" ? "Box" : "File")}</p>
      <h2 className="vt-plain-name">{box.name}</h2>
      {relink && (
        <div className="vt-hint">
          <p>
            {say(
              "Source unavailable. Locate it explicitly or drag the matching file or folder from the file manager onto this ghost.",
            )}
          </p>
          <Item label={relink.label} onClick={() => relink.run(actions)} />
        </div>
      )}
      <MenuItems items={items} actions={actions} />
    </Card>
  );
}
