// Keyboard focus for a dialog, card or form that opens over the room: on opening the focus moves to its
// first text field (or, without one, its first control, or the dialog itself); a field that is still
// disabled or not drawn yet takes the focus as soon as it can. While the dialog is modal, Tab and
// Shift+Tab go round inside it. On closing, the focus returns to what had it before, or to the page
// (the room's keys listen there) when that is gone.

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

export interface DialogFocusOptions {
  /** False while the dialog is not shown (the hook then does nothing). Default true. */
  active?: boolean;
  /** Keep Tab inside the dialog. Default true. */
  modal?: boolean;
  /** The element to use when the caller already holds a reference to it. */
  target?: RefObject<HTMLElement | null>;
  /** Where the focus goes on closing when what had it before is gone. Default: the page. */
  returnTo?: RefObject<HTMLElement | null>;
}

export function useDialogFocus<T extends HTMLElement>(options: DialogFocusOptions = {}): RefObject<T | null> {
  const { active = true, modal = true, target, returnTo } = options;
  const ref = useRef<T>(null);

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
    const onKey = (event: KeyboardEvent) => {
      if (!modal || !isPressOf("dialog", "nextField", event) || event.defaultPrevented) return;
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
    };
    container.addEventListener("keydown", onKey);
    return () => {
      watcher.disconnect();
      container.removeEventListener("keydown", onKey);
      // Only a focus left inside the closing dialog (or lost with it) is handed back.
      const focus = document.activeElement;
      if (!(adrift() || (focus !== null && (container.contains(focus) || !focus.isConnected)))) return;
      if (opener && opener.isConnected && opener !== document.body && !container.contains(opener))
        opener.focus({ preventScroll: true });
      else if (fallback?.isConnected) fallback.focus({ preventScroll: true });
      else if (focus instanceof HTMLElement && focus !== document.body) focus.blur();
    };
  }, [active, modal, target, returnTo]);

  return ref;
}
