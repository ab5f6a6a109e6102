// The walker's keys: movement and turning keys are held while the walker may move (or start look mode
// first), Space lifts, + and − zoom, Escape leaves look mode, Tab steps through the boxes in view, the
// context key opens the menu for the crosshair, B, K, F and N make new items, Enter opens a door.

import { useEffect, type RefObject } from "react";
import type * as THREE from "three";
import { listenToKeys } from "../../common/keyListener";
import { actionOfCode } from "../../common/keyTable";
import { isEditableTarget } from "../geometry";
import { isMovementKey, newItemKey, nextSelection, turnDirection } from "../keys";
import { enterLookMode, exitLookMode, isLookModeActive } from "../lookMode";
import { defaultPlacement } from "../placement";
import type { RenderActivityScheduler } from "../renderScheduler";
import { canMove, coverBlocks } from "../walkerInput";
import type { FieldOfViewZoom } from "../zoom";
import { pickAt, rayAt } from "./picking";
import type { WalkerState } from "./useWalkerSetup";
import { boxesInView, openContextAt } from "./walkerActions";
import type { WalkerControllerProps } from "./walkerProps";

export function useWalkerKeys(
  latest: RefObject<WalkerControllerProps>,
  walker: WalkerState,
  zoom: FieldOfViewZoom,
  three: { canvas: HTMLCanvasElement; camera: THREE.Camera; scene: THREE.Scene; scheduler: RenderActivityScheduler },
) {
  const { canvas, camera, scene, scheduler } = three;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.type === "keyup") {
        walker.held.delete(event.code);
        return;
      }
      if (isEditableTarget(event.target)) {
        walker.held.clear();
        return;
      }
      const p = latest.current;
      const look = isLookModeActive(canvas);
      const code = event.code;
      // Under a cover that keeps the walker still the room takes no key but the zoom a menu leaves to it.
      // The cover's own keys (a panel's Enter, Tab, letters) change nothing in the room, and each frame
      // drawn for them held the page back from what the key asks (a switch from the world selector).
      const zoomKey = code === "Equal" || code === "Minus";
      if (!coverBlocks(p) || (zoomKey && p.allowFieldOfViewZoomWhenOverlayOpen)) scheduler.pulse("input");
      // With Ctrl, Alt or Meta held a letter is a command's (Ctrl+S saves a document), not a step.
      const commandKey = event.ctrlKey || event.metaKey || event.altKey;
      if ((isMovementKey(code) || turnDirection(code) !== 0) && !commandKey) {
        if (canMove(p, look)) {
          walker.held.add(code);
          event.preventDefault();
        } else if (!look && !p.videoActive && !p.overlayOpen && !p.busy) {
          if (enterLookMode(canvas)) walker.held.add(code);
          event.preventDefault();
        }
        return;
      }
      switch (actionOfCode("walk", code)) {
        case "jump":
          if (look && !p.overlayOpen && !p.busy && !event.repeat) {
            walker.held.add("Space");
            event.preventDefault();
          }
          return;
        case "zoom":
          if (event.shiftKey || event.ctrlKey || event.metaKey) return;
          if (p.overlayOpen && !p.allowFieldOfViewZoomWhenOverlayOpen && !p.videoActive) return;
          zoom.key(code === "Equal" ? "Equal" : "Minus");
          event.preventDefault();
          return;
        case "releaseLook":
          if (look) exitLookMode();
          return;
        case "selectNext": {
          if (p.overlayOpen || p.busy || p.readOnly || event.repeat || event.ctrlKey || event.metaKey || event.altKey)
            return;
          event.preventDefault();
          const next = nextSelection(boxesInView(camera, p.boxSpheres, p.returnPortalId), p.selectedId, event.shiftKey);
          if (next) p.onSelect?.(next);
          return;
        }
        case "contextMenu": {
          if (code === "F10" && !event.shiftKey) return;
          if (p.overlayOpen || event.repeat) return;
          event.preventDefault();
          if (look) exitLookMode();
          // The menu is for the keyboard's selection when there is one (the focused entry of the opened
          // box, else the selected box or cabinet), else for what the crosshair rests on.
          if (p.busy || p.readOnly) return;
          if (p.focusedEntry) p.onContext?.({ target: "managedEntry", ...p.focusedEntry });
          else if (p.selectedId && !p.folderViewOpen) {
            p.onSelectCabinet?.(null);
            p.onContext?.({ target: "box", boxId: p.selectedId });
          } else if (p.selectedCabinetId && !p.folderViewOpen) {
            p.onContext?.({ target: "cabinet", cabinetId: p.selectedCabinetId });
          } else openContextAt(latest.current, scene, camera, 0, 0);
          return;
        }
        case "newBox":
        case "newCabinet":
        case "newFolder":
        case "newFile": {
          const key = newItemKey(event, {
            overlayOpen: p.overlayOpen,
            busy: p.busy,
            readOnly: p.readOnly,
            cleanupSelection: p.cleanupSelection,
            folderViewOpen: p.folderViewOpen,
            videoActive: p.videoActive,
          });
          if (!key) return;
          event.preventDefault();
          const placement = defaultPlacement(rayAt(camera, 0, 0), p.placementWorld);
          if (key.kind === "container") p.onAddStorageContainer?.(placement, key.container);
          else p.onAddManagedItem?.(placement, key.item);
          return;
        }
        case "openAtCrosshair": {
          if (!look) return;
          const target = pickAt(scene, camera, 0, 0);
          if (target?.kind === "door") p.onDoorDoubleClick?.(target.segmentId);
          return;
        }
        default:
          return;
      }
    };
    const onBlur = () => {
      walker.held.clear();
      exitLookMode();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (isEditableTarget(event.target)) walker.held.clear();
    };
    const stopKeys = listenToKeys(window, onKey);
    window.addEventListener("blur", onBlur);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      stopKeys();
      window.removeEventListener("blur", onBlur);
      document.removeEventListener("focusin", onFocusIn);
    };
  }, [canvas, camera, scene, scheduler, walker, zoom, latest]);
}
