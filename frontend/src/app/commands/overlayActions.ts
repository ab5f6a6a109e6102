// What the context card's menu items and property forms do; most close the card first.

import { client } from "../../client";
import { say } from "../../common/say";
import { isLooseBox } from "../../room/placement";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { OverlayActions, RealProperties } from "../menuItems";
import type { ViewStore } from "../shell/viewStore";
import { containersOf } from "../stage/planContainers";
import type { BoxCommands } from "./boxCommands";

export interface OverlayActionOptions {
  store: InterfaceStore;
  views: ViewStore;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

export function overlayActions(
  { store, views, notify, playCue }: OverlayActionOptions,
  commands: BoxCommands,
): OverlayActions {
  const { dispatch } = views.getState();
  const { removeContainer, openInExplorer, unpack, saveAppearance, organize, moveIntoManagedBox } = commands;
  const closeThen = (run: () => unknown) => () => {
    dispatch({ type: "closeOverlay" });
    void run();
  };
  const s = () => store.getState();
  return {
    close: () => dispatch({ type: "closeOverlay" }),
    addFolder: (at) => closeThen(() => s().addFolder(at.gridX, at.gridY, at.gridZ))(),
    addFile: (at) => closeThen(() => s().addFile(at.gridX, at.gridY, at.gridZ))(),
    addManaged: (at, kind) =>
      dispatch({ type: "openDialog", dialog: { kind: "managedCreation", placement: at, itemKind: kind } }),
    addContainer: (at, kind) => closeThen(() => s().addStorageContainer(at.gridX, at.gridZ, kind))(),
    carryBox: (box) => dispatch({ type: "carryBox", boxId: box.id }),
    carryCabinet: (container) => dispatch({ type: "carryCabinet", cabinetId: container.id }),
    removeCabinet: (container) => closeThen(() => removeContainer(container))(),
    toggleCleanup: (box) => {
      const current = s();
      dispatch({
        type: "toggleCleanup",
        boxId: box.id,
        loose: isLooseBox(box, current.boxes, containersOf(current.floorPlan)),
      });
      dispatch({ type: "closeOverlay" });
    },
    relink: (box) => closeThen(() => s().relinkSource(box.id))(),
    duplicate: (box) => closeThen(() => s().duplicateBoxReference(box.id, box.revision))(),
    copy: (box) =>
      closeThen(() =>
        box.managed ? s().copyManagedBox(box.id, box.revision) : s().copyExternalBoxToManaged(box.id, box.revision),
      )(),
    openRename: (box) => dispatch({ type: "openOverlay", overlay: { kind: "renameManaged", boxId: box.id } }),
    zip: (box) => closeThen(() => s().createZipFromManagedBox(box.id, box.revision))(),
    extractZip: (box) => closeThen(() => s().extractZipToManagedBox(box.id, box.revision))(),
    inspect: (box) => dispatch({ type: "openOverlay", overlay: { kind: "inspector", boxId: box.id } }),
    openBox: (box) => {
      dispatch({ type: "closeOverlay" });
      void views.getState().parts.workspace?.openBox(box);
    },
    explorer: (box) => void openInExplorer(box),
    unpack: (box) => closeThen(() => unpack(box))(),
    remove: (box) => closeThen(() => s().removeBox(box.id, box.revision))(),
    putIntoOpenedBox: (box) =>
      closeThen(() => {
        const opened = views.getState().parts.workspace?.opened.unpacked?.boxId;
        if (opened) return moveIntoManagedBox(box.id, opened);
      })(),
    saveProperties: saveAppearance,
    showFullPath: async (box) => {
      try {
        const copied = await client.showSourceLocation({
          id: box.id,
          title: say("Full path"),
          copyLabel: say("Copy full path"),
          closeLabel: say("Close"),
        });
        if (copied === true) notify("workspace.fullPathCopied");
      } catch {
        playCue("error");
        notify("Vantarel could not copy the full path to the clipboard.");
      }
    },
    readProperties: (box) => client.getSourceBoxProperties({ boxId: box.id }) as Promise<RealProperties>,
    readManagedName: (box) => client.getManagedBoxProperties({ boxId: box.id }) as Promise<RealProperties>,
    organize: (kind) => void organize(kind),
    clearCleanup: () => dispatch({ type: "clearCleanup" }),
  };
}
