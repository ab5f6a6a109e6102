// The layer a page dialog stands on: a modal card that takes the keys from the start, keeps them from the
// room behind, and cancels on Escape.

import type { KeyboardEvent as ReactKeyboardEvent, ReactNode } from "react";
import { isPressOf } from "../common/keyTable";

import { useDialogFocus } from "./useDialogFocus";

export function DialogLayer({
  label,
  onCancel,
  children,
  className,
}: {
  label: string;
  onCancel(): void;
  children: ReactNode;
  className?: string;
}) {
  // Escape cancels; keys typed here (pressed or let go) never reach the room behind.
  const onKeys = (event: ReactKeyboardEvent) => {
    event.stopPropagation();
    if (event.type === "keydown" && isPressOf("dialog", "cancel", event)) {
      event.preventDefault();
      onCancel();
    }
  };
  // The keys go to the dialog from the start: Escape cancels, and Enter cannot press a button under it.
  const card = useDialogFocus<HTMLElement>();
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
