// Reads and edits one text document: Markdown preview or source, editing with Save and Cancel, recovery
// drafts of unsaved edits, zoom, and scroll reported as a ratio. Loaded on first use with the Markdown
// renderer.

import "../client/screenTexts";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";

import { confirmAction } from "../client";
import { useTexts } from "../common/texts";
import { shownName } from "../client/shownNames";
import type { RecoveryDraftDto, TextDocumentDto } from "../client/workspaceRecords";
import {
  documentContentScale,
  documentScrollTopForRatio,
  documentZoomAfterStep,
  jsonDocumentError,
  nextDocumentScrollTop,
  documentScrollProgress,
  normalizedDocumentScrollRatio,
  TEXT_ZOOM,
} from "./documentRules";
import { useDialogFocus } from "../dialogs/useDialogFocus";
import { NOTHING_TO_SAVE, SAVE_NEEDS_EDITING, readerKeyOf, textReaderKey } from "./readerKeys";
import { RecoveryPrompt } from "./RecoveryPrompt";
import { TextReaderBody } from "./TextReaderBody";
import { TextReaderFooter } from "./TextReaderFooter";
import { TextReaderTools } from "./TextReaderTools";
import { useScrollReport } from "./useScrollReport";
import { useSpatialWheel } from "./useSpatialWheel";
import { useTextEditing, type TextViewerState } from "./useTextEditing";
import "./readers.css";

export interface TextDocumentReaderProps {
  document: TextDocumentDto;
  initialScrollRatio?: number;
  initialViewerState?: TextViewerState | null;
  keyboardFocused?: boolean;
  onClose(): void;
  onOpenLink?(url: string): void;
  onScrollRatioChange?(ratio: number): void;
  onDirtyChange?(dirty: boolean): void;
  onSave?(args: { editSessionId: string; content: string }): Promise<TextDocumentDto>;
  onViewerStateChange?(state: TextViewerState): void;
  recoveryDraft?: RecoveryDraftDto | null;
  onRecoveryHandled?(): void;
  workspaceItemId?: string | null;
  /** Set when the reader hangs in the room: the room's forwarded wheel steers it, Escape stays the room's. */
  spatialWheelTargetId?: string | null;
  wallMounted?: boolean;
  /** Moves the document into a 2D overlay with the current scroll ratio. */
  onOpen2D?(ratio: number): void;
  /** A poster whose colours the reader takes. */
  posterColors?: { backgroundColor?: string | null; textColor?: string | null } | null;
}

const DISCARD_QUESTION = "Discard the unsaved document changes?";

const insideControl = (target: EventTarget | null) =>
  target instanceof Element && target.closest("a, button, input, textarea, select, [contenteditable=true]") !== null;

export default function TextDocumentReader({
  document: shownDocument,
  initialScrollRatio = 0,
  initialViewerState = null,
  keyboardFocused = true,
  onClose,
  onOpenLink,
  onScrollRatioChange,
  onDirtyChange,
  onSave,
  onViewerStateChange,
  recoveryDraft = null,
  onRecoveryHandled,
  workspaceItemId = null,
  spatialWheelTargetId = null,
  wallMounted = false,
  onOpen2D,
  posterColors = null,
}: TextDocumentReaderProps) {
  const steered = Boolean(spatialWheelTargetId);
  const { message } = useTexts();
  const text = useTextEditing({
    shownDocument,
    initialViewerState,
    recoveryDraft,
    workspaceItemId,
    onSave,
    onDirtyChange,
    onRecoveryHandled,
  });
  const { document, mode, editing, dirty, saving, save } = text;
  const [zoom, setZoom] = useState(initialViewerState?.zoomPercent ?? TEXT_ZOOM.default);
  const [progress, setProgress] = useState(0);
  // Why the last key did nothing, in place of the foot's key hint until the next key.
  const [keyNote, setKeyNote] = useState<string | null>(null);
  const [selection, setSelection] = useState<{ start: number | null; end: number | null }>({
    start: initialViewerState?.selectionStart ?? null,
    end: initialViewerState?.selectionEnd ?? null,
  });
  const scroller = useRef<HTMLDivElement>(null);
  const restoring = useRef(false);

  const stateChange = useRef(onViewerStateChange);
  stateChange.current = onViewerStateChange;
  const {
    ratio,
    flush: reportScroll,
    schedule: scheduleScrollReport,
  } = useScrollReport(initialViewerState?.scrollRatio ?? initialScrollRatio, onScrollRatioChange);
  useEffect(() => {
    stateChange.current?.({
      kind: "text",
      viewMode: mode,
      scrollRatio: ratio.current,
      zoomPercent: zoom,
      selectionStart: selection.start,
      selectionEnd: selection.end,
      dirty,
    });
  }, [mode, zoom, dirty, selection.start, selection.end, ratio]);

  // The stored position is applied in the next frame; then the reader takes the keyboard.
  useLayoutEffect(() => {
    const frame = requestAnimationFrame(() => {
      const box = scroller.current;
      if (!box) return;
      restoring.current = true;
      box.scrollTop = documentScrollTopForRatio(ratio.current, box);
      setProgress(documentScrollProgress(box));
      if (keyboardFocused && !steered) box.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [document, keyboardFocused, steered, ratio]);

  const onScroll = () => {
    const box = scroller.current;
    if (!box) return;
    ratio.current = normalizedDocumentScrollRatio(box);
    setProgress(documentScrollProgress(box));
    if (restoring.current) {
      restoring.current = false;
      return;
    }
    scheduleScrollReport();
  };

  const { markClean, discardDraft } = text;
  const close = useCallback(async () => {
    if (dirty) {
      if (!(await confirmAction(DISCARD_QUESTION))) return;
      reportScroll();
      markClean();
      await discardDraft();
    } else reportScroll();
    onClose();
  }, [dirty, reportScroll, markClean, discardDraft, onClose]);

  const openIn2D = async () => {
    if (!onOpen2D) return;
    if (dirty && !(await confirmAction(DISCARD_QUESTION))) return;
    reportScroll();
    onOpen2D(ratio.current);
  };

  // The room's wheel scrolls the document, or zooms it with Ctrl.
  useSpatialWheel(spatialWheelTargetId, ({ deltaY, ctrlKey }) => {
    if (ctrlKey) {
      if (deltaY !== 0) setZoom((z) => documentZoomAfterStep(z, deltaY < 0 ? 1 : -1));
      return;
    }
    const box = scroller.current;
    if (box) box.scrollTop = Math.max(0, Math.min(box.scrollHeight - box.clientHeight, box.scrollTop + deltaY));
  });

  const onKeyDown = (event: ReactKeyboardEvent<HTMLElement>) => {
    const target = event.target as Element;
    const action = textReaderKey(readerKeyOf(event), {
      focused: keyboardFocused,
      steered,
      editing,
      waiting: saving || text.prompt,
      inControl: insideControl(event.target),
      inField: Boolean(target.closest?.("button, textarea, input")),
    });
    setKeyNote(action === "block" ? (text.editable ? SAVE_NEEDS_EDITING : NOTHING_TO_SAVE) : null);
    if (action === null) return;
    if (action === "save" || action === "block") {
      event.preventDefault();
      if (action === "save") void save();
      return;
    }
    if (action === "zoomIn" || action === "zoomOut") {
      event.preventDefault();
      return setZoom((z) => documentZoomAfterStep(z, action === "zoomIn" ? 1 : -1));
    }
    if (action === "zoomReset") {
      event.preventDefault();
      return setZoom(TEXT_ZOOM.default);
    }
    if (action === "close") {
      event.preventDefault();
      event.stopPropagation();
      return void close();
    }
    const box = scroller.current;
    if (!box) return;
    const top = nextDocumentScrollTop(event.code, event.shiftKey, box);
    if (top !== null) {
      event.preventDefault();
      box.scrollTop = top;
    }
  };

  const jsonWarning = editing && document.format === "json" ? jsonDocumentError(text.edited) : null;
  const label = message(
    text.editable ? "Editable managed document {{value0}}" : "Read-only document {{value0}}",
  ).replace("{{value0}}", document.name);
  // Editing puts the keys in the text area; leaving it gives them back to the reader.
  useDialogFocus({ active: editing, modal: false, target: scroller, returnTo: scroller });

  return (
    <section
      className={wallMounted ? "vt-reader vt-reader-wall" : "vt-reader"}
      role="dialog"
      aria-label={label}
      onKeyDown={onKeyDown}
      onWheel={steered ? (event) => event.stopPropagation() : undefined}
      style={
        posterColors
          ? { background: posterColors.backgroundColor ?? undefined, color: posterColors.textColor ?? undefined }
          : undefined
      }
    >
      <header className="vt-reader-head">
        <div>
          <p className="vt-eyebrow">
            {message(text.editable ? "Managed · text document" : "Read-only · text document")}
          </p>
          <h2>{shownName(document.name)}</h2>
        </div>
        <TextReaderTools
          markdown={document.format === "markdown"}
          mode={mode}
          editable={text.editable}
          editing={editing}
          dirty={dirty}
          saving={saving}
          zoom={zoom}
          onMode={text.setMode}
          onEdit={text.startEditing}
          onSave={() => void save()}
          onCancel={text.cancelEditing}
          onZoomStep={(step) => setZoom((z) => documentZoomAfterStep(z, step))}
          onZoomReset={() => setZoom(TEXT_ZOOM.default)}
          onOpen2D={onOpen2D ? () => void openIn2D() : undefined}
          onClose={() => void close()}
        />
      </header>
      {text.prompt && recoveryDraft && (
        <RecoveryPrompt
          draft={recoveryDraft}
          saving={saving}
          onSave={() => void save()}
          onSaveAs={() => void text.saveDraftAs()}
          onDiscard={() => void text.discardRecovered()}
          onCancel={text.dismissPrompt}
        />
      )}
      <div
        ref={scroller}
        className="vt-reader-body"
        tabIndex={-1}
        onScroll={onScroll}
        style={{ fontSize: `${documentContentScale(zoom) * 100}%` }}
      >
        <TextReaderBody
          document={document}
          mode={mode}
          editing={editing}
          edited={text.edited}
          onEdit={text.changeText}
          onSelect={(start, end) => setSelection({ start, end })}
          onOpenLink={onOpenLink}
        />
      </div>
      <TextReaderFooter
        steered={steered}
        keyNote={keyNote}
        jsonWarning={jsonWarning}
        saveError={text.saveError}
        saved={text.saved}
        dirty={dirty}
        progress={progress}
      />
    </section>
  );
}
