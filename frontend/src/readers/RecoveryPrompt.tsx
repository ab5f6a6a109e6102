// The prompt over a recovered draft of unsaved changes: save it, save it as a new file, discard it, or
// cancel to review it first. A draft whose source changed since cannot be saved over the source.

import { useTexts } from "../common/texts";
import type { RecoveryDraftDto } from "../client/workspaceRecords";

export function RecoveryPrompt({
  draft,
  saving,
  onSave,
  onSaveAs,
  onDiscard,
  onCancel,
}: {
  draft: RecoveryDraftDto;
  saving: boolean;
  onSave(): void;
  onSaveAs(): void;
  onDiscard(): void;
  onCancel(): void;
}) {
  const { message } = useTexts();
  return (
    <div className="vt-reader-recovery" role="alertdialog" aria-label={message("Recovered unsaved changes")}>
      <strong>{message("Recovered unsaved changes")}</strong>
      <p>
        {message(
          draft.sourceConflict
            ? "The source changed after this draft was created. Use Save as, discard the draft, or cancel and review it."
            : "Vantarel found a device-local recovery draft. Review it before saving or discarding it.",
        )}
      </p>
      <div className="vt-actions">
        <button type="button" disabled={draft.sourceConflict || saving} onClick={onSave}>
          {message("Save")}
        </button>
        <button type="button" onClick={onSaveAs}>
          {message("Save as")}
        </button>
        <button type="button" onClick={onDiscard}>
          {message("Discard")}
        </button>
        <button type="button" onClick={onCancel}>
          {message("Cancel")}
        </button>
      </div>
    </div>
  );
}
