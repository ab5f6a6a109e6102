// The text reader's tools: the Markdown view, Edit or Save and Cancel, the zoom, Open in 2D and Close.

import { useTexts } from "../common/texts";
import { TEXT_ZOOM } from "./documentRules";
import type { ViewMode } from "./useTextEditing";

export function TextReaderTools({
  markdown,
  mode,
  editable,
  editing,
  dirty,
  saving,
  zoom,
  onMode,
  onEdit,
  onSave,
  onCancel,
  onZoomStep,
  onZoomReset,
  onOpen2D,
  onClose,
}: {
  markdown: boolean;
  mode: ViewMode;
  editable: boolean;
  editing: boolean;
  dirty: boolean;
  saving: boolean;
  zoom: number;
  onMode(mode: ViewMode): void;
  onEdit(): void;
  onSave(): void;
  onCancel(): void;
  onZoomStep(step: 1 | -1): void;
  onZoomReset(): void;
  onOpen2D?(): void;
  onClose(): void;
}) {
  const { message } = useTexts();
  return (
    <div className="vt-reader-tools">
      {markdown && (
        <div role="group" aria-label={message("Markdown view")}>
          <button type="button" aria-pressed={mode === "preview"} disabled={editing} onClick={() => onMode("preview")}>
            {message("Preview")}
          </button>
          <button type="button" aria-pressed={mode === "source"} onClick={() => onMode("source")}>
            {message("Source")}
          </button>
        </div>
      )}
      {editable && !editing && (
        <button type="button" onClick={onEdit}>
          {message("Edit")}
        </button>
      )}
      {editing && (
        <>
          <button type="button" className="vt-primary" disabled={!dirty || saving} onClick={onSave}>
            {message(saving ? "Saving…" : "Save")}
          </button>
          <button type="button" onClick={onCancel} disabled={saving}>
            {message("Cancel")}
          </button>
        </>
      )}
      <div role="group" aria-label={message("Document zoom controls")}>
        <button
          type="button"
          aria-label={message("Zoom document out")}
          disabled={zoom <= TEXT_ZOOM.min}
          onClick={() => onZoomStep(-1)}
        >
          −
        </button>
        <button
          type="button"
          title={message("Reset document zoom")}
          disabled={zoom === TEXT_ZOOM.default}
          onClick={onZoomReset}
        >
          {zoom}%
        </button>
        <button
          type="button"
          aria-label={message("Zoom document in")}
          disabled={zoom >= TEXT_ZOOM.max}
          onClick={() => onZoomStep(1)}
        >
          +
        </button>
      </div>
      {onOpen2D && (
        <button type="button" onClick={onOpen2D}>
          {message("Open in 2D")}
        </button>
      )}
      <button type="button" aria-label={message("Close document")} onClick={onClose}>
        ×
      </button>
    </div>
  );
}
