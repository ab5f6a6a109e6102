// The view's keys act before the room's (capture phase) and stop the event when they act: first the open
// items' keys, then the opened box's, then the key table's action; a key the table leaves goes to the
// open card or the clean-up bar.

import { useEffect, type Dispatch, type RefObject } from "react";

import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { codeOnDemand } from "../../common/deferredCalls";
import { isEditableTarget } from "../../room/geometry";
import { isPageDialogShown } from "../../dialogs/pageDialogState";
import { normaliseStoreError } from "../../store/errors";
import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewAction } from "../../store/viewState";
import { containersOf } from "../stage/planContainers";
import { keyAction, keyInputOf, keyRefusal, type KeyAction } from "../keyMap";
import type { ShownManagedFolder } from "../managed/useShownManagedFolder";
import type { OverlayActions } from "../menuItems";
import { interactionOverlayShown } from "../roomCover";
import { roomOnly, viewKeyFlags, type KeySources } from "./viewKeyFlags";

// An open card's keys come with the cards' menus, which load once the room's first frame is on the screen:
// a key a card's item can carry (a letter, Delete, F2, Enter) pressed on a card before then is taken, and
// pressed on that card once they are there. The room leaves those keys alone while a card is open.
const cardKeys = codeOnDemand(() => import("../overlayKeys"));
afterFirstRoomFrame(() => void cardKeys.load().catch(() => undefined));
const CARD_KEY_CODES = /^(Key[A-Z]|Delete|F2|Enter|NumpadEnter)$/;

export interface ViewKeyOptions extends KeySources {
  store: InterfaceStore;
  dispatch: Dispatch<ViewAction>;
  /** While an internet world is shown its viewer has the keys. */
  internetShown: RefObject<boolean>;
  shownFolder: RefObject<ShownManagedFolder | null>;
  runKey(action: KeyAction): void;
  organize(kind: "box" | "cabinet"): Promise<void>;
  overlayActions: OverlayActions;
  notify(text: string, values?: Record<string, string | number>): void;
}

export function useViewKeys({
  store,
  dispatch,
  internetShown,
  shownFolder,
  runKey,
  organize,
  overlayActions,
  notify,
  view,
  managed,
  workspace,
  passwordWorldId,
  itemKeyFlags,
  programPortal,
}: ViewKeyOptions): void {
  useEffect(() => {
    const sources: KeySources = { view, managed, workspace, passwordWorldId, itemKeyFlags, programPortal };
    const take = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onKey = (event: KeyboardEvent) => {
      // A dialog drawn by the page has all the keys.
      if (event.defaultPrevented || internetShown.current || isPageDialogShown()) return;
      // The open-items list and F6 act before the room's keys.
      if (workspace.current.controller.handleKey(event)) return take(event);
      // The opened box's keys, while nothing else is open over the room.
      if (roomOnly(sources) && !isEditableTarget(event.target) && workspace.current.opened.handleKey(event))
        return take(event);
      const s = store.getState();
      const v = view.current;
      const flags = viewKeyFlags(s, sources);
      const key = keyInputOf(event);
      const action = keyAction(flags, key);
      if (action) {
        take(event);
        return runKey(action);
      }
      // A room key the opened box holds back says so instead of doing nothing.
      const refusal = v.overlay === null && v.cleanupIds.length === 0 ? keyRefusal(flags, key) : null;
      if (refusal) {
        take(event);
        return notify(refusal.text, refusal.values);
      }
      // The card and the clean-up bar have keys only while the interaction overlay shows.
      const overlayShown = interactionOverlayShown({
        quickSearch: flags.openPanel === "quickSearch",
        floorPlanEditor: flags.openPanel === "floorPlan",
        managedEntry: flags.managedEntryTarget,
        posterOverlay: flags.posterOverlay,
      });
      if (!overlayShown) return;
      // An open card closes with Escape; the clean-up bar's keys work while no card is open.
      if (event.code === "Escape" && !event.repeat && v.overlay) {
        event.preventDefault();
        dispatch({ type: "closeOverlay" });
      } else if (v.overlay) {
        const world = {
          boxes: s.boxes,
          containers: containersOf(s.floorPlan),
          cleanupIds: v.cleanupIds,
          openedBoxId: shownFolder.current?.boxId ?? null,
        };
        const busy = s.busyId !== null;
        const cards = cardKeys.loaded;
        if (cards) {
          const item = cards.overlayKeyItem(v.overlay, world, busy, key);
          if (item) {
            take(event);
            item.run(overlayActions);
          }
        } else if (CARD_KEY_CODES.test(key.code) && !key.repeat && !key.inTextField) {
          take(event);
          const overlay = v.overlay;
          void cardKeys.load().then(
            (loaded) => loaded.overlayKeyItem(overlay, world, busy, key)?.run(overlayActions),
            (failure: unknown) => store.setState({ error: normaliseStoreError(failure) }),
          );
        }
      } else if (v.cleanupIds.length > 0 && !key.repeat && !key.inTextField) {
        if (event.code === "KeyB" || event.code === "KeyK") {
          take(event);
          void organize(event.code === "KeyB" ? "box" : "cabinet");
        } else if (event.code === "Escape") dispatch({ type: "clearCleanup" });
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [
    store,
    dispatch,
    internetShown,
    shownFolder,
    runKey,
    organize,
    overlayActions,
    notify,
    view,
    managed,
    workspace,
    passwordWorldId,
    itemKeyFlags,
    programPortal,
  ]);
}
