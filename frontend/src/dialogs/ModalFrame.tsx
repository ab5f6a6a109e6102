// The frame every room dialog but the poster studio shares: a layer that dims the room, a card at most
// the window's height, Escape and a press on the layer close it, a header with eyebrow, title and "×".

import type { ReactNode } from "react";

import { useTexts } from "../common/texts";
import { useDialogFocus } from "./useDialogFocus";
// The frame's own layer and card styles: a dialog opened before any other (a world's password over the
// floor plan) would otherwise lie unstyled under the panel it was opened from.
import "./dialogs.css";

export interface ModalFrameProps {
  label: string;
  eyebrow: string;
  title: string;
  onClose(): void;
  children: ReactNode;
  className?: string;
}

export function ModalFrame({ label, eyebrow, title, onClose, children, className }: ModalFrameProps) {
  const { t } = useTexts();
  const card = useDialogFocus<HTMLElement>({ keys: { cancel: onClose } });
  return (
    <div
      className="vt-dialog-backdrop vt-modal-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <section
        ref={card}
        className={["vt-dialog", "vt-modal-card", className].filter(Boolean).join(" ")}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        <header className="vt-modal-head">
          <div>
            <p className="vt-eyebrow">{eyebrow}</p>
            <h2>{title}</h2>
          </div>
          <button
            type="button"
            className="vt-modal-close"
            aria-label={t("roomDialogs.closeValue", { value0: title })}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        {children}
      </section>
    </div>
  );
}
