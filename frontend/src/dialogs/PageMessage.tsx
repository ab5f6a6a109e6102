// A message box the core asked the page to draw: its text and buttons; the last button is the default.

import { useTexts } from "../common/texts";
import type { PageDialogRequest } from "../client/records";
import { DialogLayer } from "./DialogLayer";

type Translate = ReturnType<typeof useTexts>["t"];

/** A request's buttons in their order on the page, each with its label and the answer it gives. */
function messageButtons(request: PageDialogRequest, t: Translate): { label: string; answer: string }[] {
  switch (request.buttons) {
    case "OkCancel":
      return [
        { label: request.cancelLabel || t("pageDialog.cancel"), answer: "Cancel" },
        { label: request.okLabel || t("pageDialog.ok"), answer: "Ok" },
      ];
    case "YesNo":
      return [
        { label: t("pageDialog.no"), answer: "No" },
        { label: t("pageDialog.yes"), answer: "Yes" },
      ];
    case "YesNoCancel":
      return [
        { label: t("pageDialog.cancel"), answer: "Cancel" },
        { label: t("pageDialog.no"), answer: "No" },
        { label: t("pageDialog.yes"), answer: "Yes" },
      ];
    default:
      return [{ label: t("pageDialog.ok"), answer: "Ok" }];
  }
}

export function PageMessage({
  request,
  onAnswer,
}: {
  request: PageDialogRequest;
  onAnswer(button: string | null): void;
}) {
  const { t, message } = useTexts();
  const buttons = messageButtons(request, t);
  const title = request.title ? message(request.title) : "Vantarel";
  // The copy happens here, in the user's click, which is what lets a page write to the clipboard.
  const choose = async (answer: string) => {
    if (answer !== "Ok" || !request.copyText) return onAnswer(answer);
    try {
      await navigator.clipboard.writeText(request.copyText);
      onAnswer("Copied");
    } catch {
      onAnswer("Ok");
    }
  };
  return (
    <DialogLayer label={title} onCancel={() => onAnswer(null)}>
      <h2>{title}</h2>
      <p className="vt-page-message-text">{request.text}</p>
      <div className="vt-actions">
        {buttons.map((button, index) => (
          <button
            key={button.answer}
            type="button"
            className={index === buttons.length - 1 ? "vt-primary" : undefined}
            autoFocus={index === buttons.length - 1}
            onClick={() => void choose(button.answer)}
          >
            {button.label}
          </button>
        ))}
      </div>
    </DialogLayer>
  );
}
