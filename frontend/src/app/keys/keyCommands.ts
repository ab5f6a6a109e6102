// What the view's key actions do once the key table chose one: panels, undo, the clean-up selection,
// folder relations, storage containers, the entry teleport, the selected box's keys and the readers'
// close and minimise keys.

import { client } from "../../client";
import { arrivalPose } from "../../room/arrival";
import { exitLookMode } from "../../room/lookMode";
import { isLooseBox } from "../../room/placement";
import type { InterfaceStore } from "../../store/interfaceState";
import { walkableIn } from "../../store/roomBinding";
import { cleanupSelectionNotice } from "../../store/viewState";
import { shownReaderItem } from "../../workspace/readerItems";
import { nextBoxSize, turnHue } from "../boxKeys";
import { asCommandError } from "../commands/commandError";
import type { BoxCommands } from "../commands/boxCommands";
import type { BoxKeyAction, KeyAction } from "../keyMap";
import { activeVideoItem } from "../roomCover";
import type { ViewStore } from "../shell/viewStore";
import { containersOf } from "../stage/planContainers";

export interface KeyCommandOptions {
  store: InterfaceStore;
  views: ViewStore;
  notify(text: string, values?: Record<string, string | number>): void;
}

/** Runs a key action of the view's key table. */
export function keyCommands(
  { store, views, notify }: KeyCommandOptions,
  commands: BoxCommands,
): (action: KeyAction) => void {
  const { dispatch, managedDispatch } = views.getState();
  const view = () => views.getState().view;
  const { openInExplorer, unpack, saveAppearance, removeContainer } = commands;

  const boxKey = (action: BoxKeyAction) => {
    const s = store.getState();
    const box = s.selectedId ? s.boxes.find((candidate) => candidate.id === s.selectedId) : undefined;
    if (!box) return;
    switch (action) {
      case "delete":
        return void s.removeBox(box.id, box.revision);
      case "open":
        return void views.getState().parts.workspace?.openBox(box);
      case "rename":
        return dispatch({
          type: "openOverlay",
          overlay: { kind: box.managed ? "renameManaged" : "inspector", boxId: box.id },
        });
      case "copy":
        return void (box.managed
          ? s.copyManagedBox(box.id, box.revision)
          : s.copyExternalBoxToManaged(box.id, box.revision));
      case "explorer":
        return void openInExplorer(box);
      case "inspect":
        return dispatch({ type: "openOverlay", overlay: { kind: "inspector", boxId: box.id } });
      case "rotate":
        return void s.moveBox(
          box.id,
          box.gridX,
          box.gridY,
          box.gridZ,
          (box.rotationQuarterTurns + 1) % 4,
          box.revision,
        );
      case "unpack":
        return void unpack(box);
      case "zip":
        if (box.managed && box.sourceKind !== "file") return void s.createZipFromManagedBox(box.id, box.revision);
        return notify("X creates a ZIP from a managed folder.");
      case "resize":
        return void saveAppearance(box, box.name, box.color, nextBoxSize(box.size));
      case "hueDown":
      case "hueUp":
        return void saveAppearance(box, box.name, turnHue(box.color, action === "hueUp" ? 30 : -30), box.size);
    }
  };

  const toggleRelations = async () => {
    if (view().relationsShown) {
      dispatch({ type: "hideRelations" });
      notify("Folder relations hidden.");
      return;
    }
    dispatch({ type: "relationsRequested" });
    const request = view().relationsRequest;
    const worldId = store.getState().room?.id;
    try {
      const found = await client.getSourceRelations({ referenceIds: store.getState().boxes.map((box) => box.id) });
      if (view().relationsRequest !== request || store.getState().room?.id !== worldId) return;
      const relations = found.map((r) => ({ parentBoxId: r.parentId, childBoxId: r.childId }));
      dispatch({ type: "relationsArrived", request, relations });
      if (relations.length === 0) notify("No current folder relationships were found between visible objects.");
      else
        notify(
          relations.length === 1
            ? "{{count}} current folder relationship shown."
            : "{{count}} current folder relationships shown.",
          { count: relations.length },
        );
    } catch (failure) {
      dispatch({
        type: "relationsFailed",
        request,
        error: asCommandError(failure, "Vantarel could not read the current folder relationships."),
      });
    }
  };

  const selectAllLoose = () => {
    const s = store.getState();
    const containersNow = containersOf(s.floorPlan);
    const loose = s.boxes.filter((box) => isLooseBox(box, s.boxes, containersNow)).map((box) => box.id);
    dispatch({ type: "setCleanup", boxIds: loose });
    const { template, count } = cleanupSelectionNotice(loose.length);
    notify(count > 16 ? "app.looseObjectsSelectedAtMostSixteen" : template, { count });
  };

  return (action: KeyAction) => {
    const s = store.getState();
    switch (action.type) {
      case "togglePanel":
        exitLookMode();
        return dispatch({ type: "togglePanel", panel: action.panel });
      case "closeWorldSelector":
      case "closePage":
        return dispatch({ type: "closePanel" });
      case "undo":
        if (!s.undoStatus.canUndo) return notify("app.nothingToUndo");
        return void s.undoLastAction().then((done) => {
          if (!done) return;
          dispatch({ type: "undone" });
          managedDispatch({ type: "clearSelection" });
          managedDispatch({ type: "close" });
          // What the undo put back or took away shows in the opened box at once.
          const opened = views.getState().parts.workspace?.opened;
          if (opened?.item && store.getState().boxes.some((box) => box.id === opened.item?.objectId))
            opened.reloadPage(true);
        });
      case "selectAllLoose":
        return selectAllLoose();
      case "toggleRelations":
        return void toggleRelations();
      case "removeCabinet": {
        const container = containersOf(s.floorPlan).find((c) => c.id === view().selectedCabinetId);
        return container ? void removeContainer(container) : undefined;
      }
      case "turnCabinet": {
        const c = containersOf(s.floorPlan).find((item) => item.id === view().selectedCabinetId);
        return c ? void s.moveCabinet(c.id, c.gridX, c.gridZ, (c.rotationQuarterTurns + 1) % 4, c.revision) : undefined;
      }
      case "closeInspector":
        return dispatch({ type: "closeOverlay" });
      case "teleportToEntry": {
        if (!s.room || !s.floorPlan) return;
        const wished = { x: s.room.entryX, z: s.room.entryZ, yaw: s.room.entryYaw };
        const pose = arrivalPose(wished, s.room.gridWidth, s.room.gridDepth, walkableIn(s.room, s.floorPlan, s.boxes));
        return views.getState().parts.teleports?.teleport(pose);
      }
      case "box":
        return boxKey(action.action);
      case "closeManagedEntry":
        return managedDispatch({ type: "back" });
      case "minimisePoster": {
        // Minimised, the poster stays in Open items and comes back from there.
        const controller = views.getState().parts.workspace?.controller;
        const focused = controller?.focusedItem;
        if (controller && focused) controller.minimizeItem(focused.id);
        return dispatch({ type: "resumeLook" });
      }
      case "closeReader": {
        const workspace = views.getState().parts.workspace;
        const reader = workspace ? shownReaderItem(workspace.controller.state) : null;
        // Escape gives the mouse back as it closes the reader (the browser lets its lock go on Escape).
        if (action.letLookGo) exitLookMode();
        if (workspace && reader) void workspace.closeItem(reader, { resumeLook: !action.letLookGo });
        return;
      }
      case "closeOpenedBox":
        return void views.getState().parts.workspace?.opened.closeOpenedBox();
      case "minimiseVideo": {
        const controller = views.getState().parts.workspace?.controller;
        const video = controller ? activeVideoItem(controller.getState()) : null;
        if (controller && video) controller.minimizeItem(video.id);
        return dispatch({ type: "resumeLook" });
      }
      default:
        return;
    }
  };
}
