// Keyboard focus for a dialog, card or form that opens over the room: on opening the focus moves to its
// first text field (or, without one, its first control, or the dialog itself); a field that is still
// disabled or not drawn yet takes the focus as soon as it can. While the dialog is modal, Tab and
// Shift+Tab go round inside it. On closing, the focus returns to what had it before, or to the page
// (the room's keys listen there) when that is gone.
//
// A dialog's keys (Tab, Escape, Enter) go through one listener: the window's, before the room's keys, for
// a dialog with keys of its own; the dialog's own element for a card that only keeps Tab inside; or the
// caller's, which hands each key to `dialogKey`.

import { useEffect, useRef, type RefObject } from "react";
import { isPressOf } from "../common/keyTable";

const TEXT_FIELDS =
  'input:not([type=hidden]):not([type=button]):not([type=submit]):not([type=reset]):not([type=checkbox]):not([type=radio]):not([type=range]):not([type=color]):not([type=file]), textarea, select, [contenteditable="true"]';
const FOCUSABLE =
  'a[href], button, input:not([type=hidden]), textarea, select, [contenteditable="true"], [tabindex]:not([tabindex="-1"])';

const usable = (element: HTMLElement) =>
  !(element as HTMLInputElement).disabled &&
  !(element as HTMLInputElement).readOnly &&
  element.getClientRects().length > 0 &&
  element.closest("[inert]") === null;

/** The element the focus moves to when `container` opens: its first usable text field, else null. */
export function firstTextField(container: HTMLElement): HTMLElement | null {
  return [...container.querySelectorAll<HTMLElement>(TEXT_FIELDS)].find(usable) ?? null;
}

function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !(element as HTMLButtonElement).disabled && element.getClientRects().length > 0,
  );
}

/** What a dialog does with its keys beyond keeping Tab inside. */
export interface DialogKeys {
  /** Escape, wherever the focus is: the key goes no further. */
  cancel?(): void;
  /** Enter: true when the dialog submitted with it (the key's default is then prevented). */
  submit?(event: DialogKeyEvent): boolean;
}

/** The fields of a DOM or React key event a dialog reads. */
export interface DialogKeyEvent {
  code: string;
  key: string;
  shiftKey: boolean;
  target: EventTarget | null;
  defaultPrevented: boolean;
  preventDefault(): void;
  stopPropagation(): void;
}

/** One pressed key in a dialog: Tab and Shift+Tab go round inside a modal one, Escape cancels, Enter submits. */
export function dialogKey(container: HTMLElement | null, event: DialogKeyEvent, keys: DialogKeys, modal = true): void {
  if (keys.cancel && isPressOf("dialog", "cancel", event)) {
    event.preventDefault();
    event.stopPropagation();
    keys.cancel();
  } else if (isPressOf("dialog", "nextField", event)) {
    if (modal && container && event.target instanceof Node && container.contains(event.target))
      keepTabInside(container, event);
  } else if (isPressOf("dialog", "submit", event) && keys.submit?.(event)) event.preventDefault();
}

function keepTabInside(container: HTMLElement, event: DialogKeyEvent): void {
  if (event.defaultPrevented) return;
  const list = focusables(container);
  const first = list[0];
  const last = list[list.length - 1];
  const focus = document.activeElement;
  if (!first || !last) event.preventDefault();
  else if (event.shiftKey && (focus === first || focus === container)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && focus === last) {
    event.preventDefault();
    first.focus();
  }
}

export interface DialogFocusOptions {
  /** False while the dialog is not shown (the hook then does nothing). Default true. */
  active?: boolean;
  /** Keep Tab inside the dialog. Default true. */
  modal?: boolean;
  /** The element to use when the caller already holds a reference to it. */
  target?: RefObject<HTMLElement | null>;
  /** Where the focus goes on closing when what had it before is gone. Default: the page. */
  returnTo?: RefObject<HTMLElement | null>;
  /** The dialog's own keys, heard on the window before the room's (the latest given are used). */
  keys?: DialogKeys;
  /** The caller hears the dialog's keys and hands them to `dialogKey`: the hook adds no listener. */
  keysHeardByCaller?: boolean;
}

export function useDialogFocus<T extends HTMLElement>(options: DialogFocusOptions = {}): RefObject<T | null> {
  const { active = true, modal = true, target, returnTo, keys, keysHeardByCaller = false } = options;
  const ref = useRef<T>(null);
  const latestKeys = useRef(keys);
  latestKeys.current = keys;
  const ownKeys = keys !== undefined;

  useEffect(() => {
    const container = target?.current ?? ref.current;
    if (!active || !container) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!container.hasAttribute("tabindex")) container.tabIndex = -1;
    const fallback = returnTo?.current ?? null;
    // The focus is nowhere the user put it: on the page, on the dialog itself, or gone with a removed control.
    const adrift = () => {
      const focus = document.activeElement;
      return focus === null || focus === document.body || focus === container;
    };
    const moveIn = () => {
      const field = firstTextField(container);
      if (field) field.focus({ preventScroll: true });
      else if (!container.contains(document.activeElement)) container.focus({ preventScroll: true });
    };
    moveIn();
    // A field that is enabled or drawn later (a name still being read, another view of the card) takes
    // the focus when it comes, unless the user has put the focus somewhere themselves.
    const watcher = new MutationObserver(() => {
      if (adrift() && firstTextField(container)) moveIn();
    });
    watcher.observe(container, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled"] });
    const onKey = (event: KeyboardEvent) => dialogKey(container, event, latestKeys.current ?? {}, modal);
    // A dialog with keys of its own hears them on the window, wherever the focus is; a modal card keeps
    // Tab inside on its own element; a dialog whose caller hears its keys, or a form that is not modal,
    // needs no listener here.
    const heardOn = keysHeardByCaller ? null : ownKeys ? window : modal ? container : null;
    const capture = heardOn === window;
    heardOn?.addEventListener("keydown", onKey as EventListener, capture);
    return () => {
      watcher.disconnect();
      heardOn?.removeEventListener("keydown", onKey as EventListener, capture);
      // Only a focus left inside the closing dialog (or lost with it) is handed back.
      const focus = document.activeElement;
      if (!(adrift() || (focus !== null && (container.contains(focus) || !focus.isConnected)))) return;
      if (opener && opener.isConnected && opener !== document.body && !container.contains(opener))
        opener.focus({ preventScroll: true });
      else if (fallback?.isConnected) fallback.focus({ preventScroll: true });
      else if (focus instanceof HTMLElement && focus !== document.body) focus.blur();
    };
  }, [active, modal, target, returnTo, ownKeys, keysHeardByCaller]);

  return ref;
}
