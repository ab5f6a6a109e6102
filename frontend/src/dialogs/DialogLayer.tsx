// The layer a page dialog stands on: a modal card that takes the keys from the start, keeps them from the
// room behind, and cancels on Escape.

import type { KeyboardEvent as ReactKeyboardEvent, ReactNode } from "react";

import { dialogKey, useDialogFocus, type DialogKeys } from "./useDialogFocus";

export function DialogLayer({
  label,
  onCancel,
  onSubmit,
  children,
  className,
}: {
  label: string;
  onCancel(): void;
  /** Enter in the dialog: true when it submitted. */
  onSubmit?: DialogKeys["submit"];
  children: ReactNode;
  className?: string;
}) {
  // The dialog's one listener: Tab stays inside, Escape cancels, Enter submits where the dialog says, and
  // keys typed here (pressed or let go) never reach the room behind.
  const onKeys = (event: ReactKeyboardEvent) => {
    event.stopPropagation();
    if (event.type === "keydown") dialogKey(card.current, event, { cancel: onCancel, submit: onSubmit });
  };
  // The keys go to the dialog from the start: Escape cancels, and Enter cannot press a button under it.
  const card = useDialogFocus<HTMLElement>({ keysHeardByCaller: true });
  return (
    <div className="vt-page-dialog-layer" onKeyDown={onKeys} onKeyUp={onKeys}>
      <section
        ref={card}
        className={["vt-dialog", "vt-page-dialog", className].filter(Boolean).join(" ")}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </section>
    </div>
  );
}
