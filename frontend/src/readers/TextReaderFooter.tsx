// The text reader's foot: how its keys work (or why the last one did nothing), a JSON warning while
// editing, the save state, and how far down the document the view is.

import { useTexts } from "../common/texts";

export function TextReaderFooter({
  steered,
  keyNote = null,
  jsonWarning,
  saveError,
  saved,
  dirty,
  progress,
}: {
  steered: boolean;
  /** Why the last key did nothing, shown in place of the key hint. */
  keyNote?: string | null;
  jsonWarning: string | null;
  saveError: string | null;
  saved: boolean;
  dirty: boolean;
  progress: number;
}) {
  const { message } = useTexts();
  return (
    <footer className="vt-reader-foot">
      <span role={keyNote ? "status" : undefined}>
        {message(
          keyNote ??
            (steered
              ? "Aim at the document and use the wheel to scroll · 3D controls stay active · Esc releases the mouse"
              : "Wheel scrolls · Ctrl+wheel or Ctrl+/− zooms · Ctrl+0 resets · Esc closes"),
        )}
      </span>
      {jsonWarning && (
        <span role="alert">
          {message("JSON warning: {{value0}}. You can still save this draft explicitly.").replace(
            "{{value0}}",
            jsonWarning,
          )}
        </span>
      )}
      {saveError ? (
        <span role="alert">{message(saveError)}</span>
      ) : saved ? (
        <span>{message("Saved")}</span>
      ) : dirty ? (
        <span>{message("Unsaved changes")}</span>
      ) : null}
      <span
        aria-label={message("Document scroll progress {{value0}}%").replace(
          "{{value0}}",
          String(Math.round(progress * 100)),
        )}
      >
        {Math.round(progress * 100)}%
      </span>
    </footer>
  );
}
