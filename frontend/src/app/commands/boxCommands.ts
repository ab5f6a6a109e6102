// What the context card and the object keys both do to a box or a storage container, each asking or
// refusing the way the user sees it.

import { client, confirmAction } from "../../client";
import { say } from "../../common/say";
import { supportsOthers } from "../../room/placement";
import type { InterfaceStore } from "../../store/interfaceState";
import type { BoxDto, StorageContainerDto } from "../../store/records";
import type { SoundCue } from "../../store/services";
import { organizeAllowed } from "../../store/viewState";
import type { ViewStore } from "../shell/viewStore";
import { containersOf } from "../stage/planContainers";
import { asCommandError } from "./commandError";

export interface BoxCommandOptions {
  store: InterfaceStore;
  views: ViewStore;
  notify(text: string, values?: Record<string, string | number>): void;
  playCue(cue: SoundCue): void;
}

export type BoxCommands = ReturnType<typeof boxCommands>;

export function boxCommands({ store, views, notify, playCue }: BoxCommandOptions) {
  const { dispatch } = views.getState();
  const saveAppearance = (box: BoxDto, name: string, color: string, size: string) => {
    const s = store.getState();
    return box.managed
      ? s.updateManagedProperties(box.id, name, color, size, box.revision)
      : s.updateAppearance(box.id, name, color, size, box.revision).then(() => store.getState().error === null);
  };

  const openInExplorer = async (box: BoxDto) => {
    try {
      await client.openSourceInExplorer({ id: box.id });
    } catch (failure) {
      playCue("error");
      notify(asCommandError(failure, "Vantarel could not open the source in the file manager.").message);
    }
  };

  const unpack = async (box: BoxDto) => {
    const s = store.getState();
    if (box.managed && box.sourceKind === "file" && box.name.toLowerCase().endsWith(".zip")) {
      void s.extractZipToManagedBox(box.id, box.revision);
    } else if (box.sourceKind === "file") {
      notify("U unpacks a folder layer or extracts a managed ZIP file.");
    } else if (supportsOthers(box, s.boxes, containersOf(s.floorPlan))) {
      notify("Remove the objects above this box before unpacking it.");
    } else if (await confirmAction("confirm.permanentlyUnpackOneLayer", { boxName: box.name })) {
      void store.getState().unpackBoxPermanently(box.id, box.revision);
    }
  };

  const removeContainer = async (container: StorageContainerDto) => {
    const label = say(container.kind === "box" ? "organizer box" : "cabinet");
    if (!(await confirmAction("Remove this empty {{label}} from Vantarel?", { label }))) return;
    if (await store.getState().removeCabinet(container.id, container.revision))
      dispatch({ type: "cabinetSelected", cabinetId: null });
  };

  const organize = async (kind: "box" | "cabinet") => {
    const s = store.getState();
    const selected = views
      .getState()
      .view.cleanupIds.map((id) => s.boxes.find((box) => box.id === id))
      .filter((box): box is BoxDto => box !== undefined);
    if (s.busyId !== null || !organizeAllowed(kind, selected)) return;
    if (
      await s.organizeBoxes(
        selected.map(({ id, revision }) => ({ id, revision })),
        kind,
      )
    )
      dispatch({ type: "clearCleanup" });
  };

  // A managed box (with the clean-up selection it belongs to) goes inside a managed folder box: that box is
  // opened first, and shown again from its first page once the real items are inside it.
  const moveIntoManagedBox = async (movingId: string, destinationId: string) => {
    const s = store.getState();
    const destination = s.boxes.find((box) => box.id === destinationId);
    const moving = s.boxes.find((box) => box.id === movingId);
    if (!moving || !destination || !destination.managed || destination.sourceKind === "file") return;
    if (movingId === destinationId) return;
    const cleanup = views.getState().view.cleanupIds;
    const ids = cleanup.includes(movingId) ? cleanup.filter((id) => id !== destinationId) : [movingId];
    const selections = ids
      .map((id) => s.boxes.find((box) => box.id === id))
      .filter((box): box is BoxDto => box !== undefined)
      .map(({ id, revision }) => ({ id, revision }));
    const workspace = views.getState().parts.workspace;
    if (workspace && workspace.opened.item?.objectId !== destinationId) await workspace.openBox(destination, true);
    if (await store.getState().moveManagedBoxesIntoBox(selections, destinationId)) {
      dispatch({ type: "clearCleanup" });
      views.getState().parts.workspace?.opened.showFirstPage(destinationId);
    }
  };

  return { saveAppearance, openInExplorer, unpack, removeContainer, organize, moveIntoManagedBox };
}
