// The view's keys act before the room's (capture phase) and stop the event when they act: first the open
// items' keys, then the opened box's, then the key table's action; a key the table leaves goes to the
// open card or the clean-up bar.
//
// The key table loads once the room's first frame is on the screen (it acts only in a shown world). A key
// that may be the table's, pressed in a shown world before the table is there, is taken with what the view
// knew then, and decided once the table has loaded, in the order the keys came: the table's action runs,
// and a key the table leaves is sent again as it came (with its release, held back meanwhile), to the
// rest of the view and to the room. A key in a field or on a button goes on at once (the page's own
// handling of it cannot be sent again), but for F3 and Escape, which act there too.

import { useEffect } from "react";

import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { listenToKeys } from "../../common/keyListener";
import { isKeyOf } from "../../common/keyTable";
import { codeOnDemand } from "../../common/deferredCalls";
import { isEditableTarget } from "../../room/geometry";
import { isPageDialogShown } from "../../dialogs/pageDialogState";
import { normaliseStoreError } from "../../store/errors";
import type { InterfaceStore } from "../../store/interfaceState";
import { containersOf } from "../stage/planContainers";
import type { KeyAction } from "../keyMap";
import type { OverlayActions } from "../menuItems";
import { interactionOverlayShown } from "../roomCover";
import { keyInputOf, VIEW_KEY_CODES, type KeyInput, type ViewFlags } from "./keyInput";
import type { ViewStore } from "../shell/viewStore";
import { roomOnly, viewKeyFlags } from "./viewKeyFlags";

const keyTable = codeOnDemand(() => import("../keyMap"));
type KeyTable = NonNullable<typeof keyTable.loaded>;
afterFirstRoomFrame(() => void keyTable.load().catch(() => undefined));
const KEYS_IN_FIELDS = new Set(["F3", "Escape"]);

// A key taken before the table was there: the press with what the view knew, or a release held back.
type WaitingKey =
  | { kind: "press"; event: KeyboardEvent; flags: ViewFlags; key: KeyInput; refusalAsked: boolean }
  | { kind: "release"; event: KeyboardEvent };

// The same key event again, on the element it went to (the window once that element is gone), noted in
// `sent` before it goes.
function sendAgain(event: KeyboardEvent, sent?: WeakSet<Event>): void {
  const again = new KeyboardEvent(event.type, {
    key: event.key,
    code: event.code,
    location: event.location,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
    repeat: event.repeat,
    bubbles: true,
    cancelable: true,
    composed: true,
  });
  sent?.add(again);
  (event.target instanceof Node && event.target.isConnected ? event.target : window).dispatchEvent(again);
}

// An open card's keys come with the cards' menus, which load once the room's first frame is on the screen:
// a key a card's item can carry (a letter, Delete, F2, Enter) pressed on a card before then is taken, and
// pressed on that card once they are there. The room leaves those keys alone while a card is open.
const cardKeys = codeOnDemand(() => import("../overlayKeys"));
afterFirstRoomFrame(() => void cardKeys.load().catch(() => undefined));
const CARD_KEY_CODES = /^(Key[A-Z]|Delete|F2|Enter|NumpadEnter)$/;

export interface ViewKeyOptions {
  store: InterfaceStore;
  /** The view's state and parts; while an internet world is shown its viewer has the keys. */
  views: ViewStore;
  runKey(action: KeyAction): void;
  organize(kind: "box" | "cabinet"): Promise<void>;
  overlayActions: OverlayActions;
  notify(text: string, values?: Record<string, string | number>): void;
}

export function useViewKeys({ store, views, runKey, organize, overlayActions, notify }: ViewKeyOptions): void {
  useEffect(() => {
    const { dispatch } = views.getState();
    const waiting: WaitingKey[] = [];
    const sentKeys = new WeakSet<Event>();
    let live = true;
    const take = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    // What the table does with a key: its action, or a room key the opened box holds back saying so
    // instead of doing nothing; null when the key is not the table's.
    const tableAnswer = (table: KeyTable, flags: ViewFlags, key: KeyInput, refusalAsked: boolean) => {
      const action = table.keyAction(flags, key);
      if (action) return () => runKey(action);
      const refusal = refusalAsked ? table.keyRefusal(flags, key) : null;
      return refusal ? () => notify(refusal.text, refusal.values) : null;
    };
    const decideWaiting = (table: KeyTable | null) => {
      if (!live) return;
      for (const item of waiting.splice(0)) {
        const answer =
          table && item.kind === "press" ? tableAnswer(table, item.flags, item.key, item.refusalAsked) : null;
        if (answer) answer();
        else sendAgain(item.event, sentKeys);
      }
    };
    const onRelease = (event: KeyboardEvent) => {
      if (sentKeys.has(event) || !waiting.some((item) => item.kind === "press" && item.event.code === event.code))
        return;
      take(event);
      waiting.push({ kind: "release", event });
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.type === "keyup") return onRelease(event);
      // A key sent again after the table left it: the rest of the view has it.
      if (sentKeys.has(event)) return afterTable(event, keyInputOf(event));
      // A dialog drawn by the page has all the keys.
      const state = views.getState();
      const { parts } = state;
      if (event.defaultPrevented || parts.internetShown || isPageDialogShown()) return;
      // The open-items list and F6 act before the room's keys.
      if (parts.workspace?.controller.handleKey(event)) return take(event);
      // The opened box's keys, while nothing else is open over the room.
      if (roomOnly(state) && !isEditableTarget(event.target) && parts.workspace?.opened.handleKey(event))
        return take(event);
      const s = store.getState();
      const v = state.view;
      const flags = viewKeyFlags(s, state);
      const key = keyInputOf(event);
      const refusalAsked = v.overlay === null && v.cleanupIds.length === 0;
      const table = keyTable.loaded;
      if (table && waiting.length === 0) {
        const answer = tableAnswer(table, flags, key, refusalAsked);
        if (answer) {
          take(event);
          return answer();
        }
      } else if (
        (KEYS_IN_FIELDS.has(key.code) || (!key.inTextField && !key.onButton)) &&
        (waiting.length > 0 || (flags.worldShown && VIEW_KEY_CODES.has(key.code)))
      ) {
        // Before the table is there (and behind the keys waiting for it, to keep their order).
        take(event);
        waiting.push({ kind: "press", event, flags, key, refusalAsked });
        void keyTable.load().then(decideWaiting, (failure: unknown) => {
          store.setState({ error: normaliseStoreError(failure) });
          decideWaiting(null);
        });
        return;
      }
      afterTable(event, key);
    };
    // What a key the table left does: the card's and the clean-up bar's keys, while the interaction
    // overlay shows.
    const afterTable = (event: KeyboardEvent, key: KeyInput) => {
      const s = store.getState();
      const state = views.getState();
      const v = state.view;
      const flags = viewKeyFlags(s, state);
      const overlayShown = interactionOverlayShown({
        quickSearch: flags.openPanel === "quickSearch",
        floorPlanEditor: flags.openPanel === "floorPlan",
        managedEntry: flags.managedEntryTarget,
        posterOverlay: flags.posterOverlay,
      });
      if (!overlayShown) return;
      // An open card closes with Escape; the clean-up bar's keys work while no card is open.
      if (isKeyOf("view", "close", event.code) && !event.repeat && v.overlay) {
        event.preventDefault();
        dispatch({ type: "closeOverlay" });
      } else if (v.overlay) {
        const world = {
          boxes: s.boxes,
          containers: containersOf(s.floorPlan),
          cleanupIds: v.cleanupIds,
          openedBoxId: state.parts.shownFolder?.boxId ?? null,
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
        const intoBox = isKeyOf("view", "cleanupBox", event.code);
        if (intoBox || isKeyOf("view", "cleanupCabinet", event.code)) {
          take(event);
          void organize(intoBox ? "box" : "cabinet");
        } else if (isKeyOf("view", "close", event.code)) dispatch({ type: "clearCleanup" });
      }
      // A card's own keys, once nothing above took the key.
      if (!event.defaultPrevented && cardKeys.loaded?.cardKeyTaken(event)) take(event);
    };
    const stopKeys = listenToKeys(window, onKey, { capture: true });
    return () => {
      live = false;
      // Keys still waiting go to the view's next keys (its options changed) as if pressed again now.
      const left = waiting.splice(0);
      if (left.length > 0) queueMicrotask(() => left.forEach((item) => sendAgain(item.event)));
      stopKeys();
    };
  }, [store, views, runKey, organize, overlayActions, notify]);
}
