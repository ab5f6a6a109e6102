// Reads and edits one text document: Markdown preview or source, editing with Save and Cancel, recovery
// drafts of unsaved edits, zoom, and scroll reported as a ratio. Loaded on first use with the Markdown
// renderer.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";

import { client, confirmAction, isCommandError } from "../client";
import { useTexts } from "../common/texts";
import { shownName } from "../client/shownNames";
import type { RecoveryDraftDto, TextDocumentDto, WorkspaceViewerState } from "../client/workspaceRecords";
import {
  documentContentScale,
  documentScrollTopForRatio,
  documentZoomAfterStep,
  jsonDocumentError,
  nextDocumentScrollTop,
  normalizedDocumentScrollRatio,
  safeDocumentLinkUrl,
  TEXT_ZOOM,
} from "./documentRules";
import { useDialogFocus } from "../dialogs/useDialogFocus";
import { useSpatialWheel } from "./useSpatialWheel";
import { registerDraftWriter } from "./unsavedDrafts";
import "./readers.css";

export {
  documentContentScale,
  documentScrollTopForRatio,
  documentZoomAfterStep,
  jsonDocumentError,
  nextDocumentScrollTop,
  normalizedDocumentScrollRatio,
  safeDocumentLinkUrl,
} from "./documentRules";

export const SCROLL_REPORT_DELAY_MS = 500;
export const RECOVERY_DRAFT_DELAY_MS = 2000;
export const RECOVERY_DRAFT_LIMIT = 1_048_576;
export const DIRTY_CHANGE_EVENT = "vantarel:text-document-dirty-change";

type TextViewerState = Extract<WorkspaceViewerState, { kind: "text" }>;
type ViewMode = "preview" | "source";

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

const LINK_TOOLTIP = "Links are shown as text and are not opened from the document reader.";

function initialMode(document: TextDocumentDto, state: TextViewerState | null | undefined, draft: boolean): ViewMode {
  if (draft) return "source";
  if (state?.viewMode === "source" || state?.viewMode === "preview") return state.viewMode;
  return document.format === "markdown" ? "preview" : "source";
}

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
  const [document, setDocument] = useState(shownDocument);
  const [mode, setMode] = useState<ViewMode>(() =>
    initialMode(shownDocument, initialViewerState, recoveryDraft !== null),
  );
  const [editing, setEditing] = useState(recoveryDraft !== null);
  const [edited, setEdited] = useState(recoveryDraft?.content ?? shownDocument.content);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [prompt, setPrompt] = useState(recoveryDraft !== null);
  const [zoom, setZoom] = useState(initialViewerState?.zoomPercent ?? TEXT_ZOOM.default);
  const [progress, setProgress] = useState(0);
  const [selection, setSelection] = useState<{ start: number | null; end: number | null }>({
    start: initialViewerState?.selectionStart ?? null,
    end: initialViewerState?.selectionEnd ?? null,
  });
  const scroller = useRef<HTMLDivElement>(null);
  const ratio = useRef(initialViewerState?.scrollRatio ?? initialScrollRatio);
  const scrollTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const restoring = useRef(false);

  // A new document or draft starts over, and so does a view mode the host sets that differs from the one
  // shown (the reader's own reports come back as the same mode).
  const modeRef = useRef(mode);
  modeRef.current = mode;
  const hostMode = initialViewerState?.viewMode;
  const [resetMark, setResetMark] = useState(0);
  useEffect(() => {
    if (hostMode && hostMode !== modeRef.current) setResetMark((mark) => mark + 1);
  }, [hostMode]);
  useEffect(() => {
    setDocument(shownDocument);
    setMode(initialMode(shownDocument, initialViewerState, recoveryDraft !== null));
    setEditing(recoveryDraft !== null);
    setEdited(recoveryDraft?.content ?? shownDocument.content);
    setPrompt(recoveryDraft !== null);
    setSaveError(null);
    setSaved(false);
    // Only a new document, view mode or draft resets the reader.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shownDocument, resetMark, recoveryDraft]);

  const dirty = editing && edited !== document.content;
  const editable = document.editable && document.editSessionId !== null;

  // Dirty changes are told to the host and the page; unmounting reports clean.
  const dirtyRef = useRef(false);
  useEffect(() => {
    if (dirtyRef.current === dirty) return;
    dirtyRef.current = dirty;
    onDirtyChange?.(dirty);
    window.dispatchEvent(new CustomEvent(DIRTY_CHANGE_EVENT, { detail: { dirty } }));
  }, [dirty, onDirtyChange]);
  useEffect(
    () => () => {
      if (dirtyRef.current) {
        onDirtyChange?.(false);
        window.dispatchEvent(new CustomEvent(DIRTY_CHANGE_EVENT, { detail: { dirty: false } }));
      }
    },
    // Reported once, at the end.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // While dirty, leaving the page asks first.
  useEffect(() => {
    if (!dirty) return;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", ask);
    return () => window.removeEventListener("beforeunload", ask);
  }, [dirty]);

  const stateChange = useRef(onViewerStateChange);
  stateChange.current = onViewerStateChange;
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
  }, [mode, zoom, dirty, selection.start, selection.end]);

  // Recovery draft of unsaved edits of an open item, 2 s after the last change.
  useEffect(() => {
    if (!dirty || !workspaceItemId || !document.editSessionId || edited.length > RECOVERY_DRAFT_LIMIT) return;
    const editSessionId = document.editSessionId;
    const timer = setTimeout(() => {
      void client
        .saveWorkspaceRecoveryDraft({ workspaceItemId, editSessionId, content: edited })
        .catch(() => undefined);
    }, RECOVERY_DRAFT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [dirty, edited, workspaceItemId, document.editSessionId]);

  // Closing the window writes the draft at once instead of after the delay: the close flush waits for
  // it, and a plain browser's page hide starts it.
  const latest = useRef({ dirty, edited, editSessionId: document.editSessionId });
  latest.current = { dirty, edited, editSessionId: document.editSessionId };
  useEffect(() => {
    if (!workspaceItemId) return;
    const writeNow = async () => {
      const { dirty: unsaved, edited: text, editSessionId } = latest.current;
      if (!unsaved || !editSessionId || text.length > RECOVERY_DRAFT_LIMIT) return;
      await client.saveWorkspaceRecoveryDraft({ workspaceItemId, editSessionId, content: text });
    };
    const onPageHide = () => void writeNow().catch(() => undefined);
    const unregister = registerDraftWriter(writeNow);
    window.addEventListener("pagehide", onPageHide);
    return () => {
      unregister();
      window.removeEventListener("pagehide", onPageHide);
    };
  }, [workspaceItemId]);

  // The stored position is applied in the next frame; then the reader takes the keyboard.
  useLayoutEffect(() => {
    const frame = requestAnimationFrame(() => {
      const box = scroller.current;
      if (!box) return;
      restoring.current = true;
      box.scrollTop = documentScrollTopForRatio(ratio.current, box);
      setProgress(normalizedDocumentScrollRatio(box));
      if (keyboardFocused && !steered) box.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [document, keyboardFocused, steered]);

  const reportScroll = useCallback(() => {
    if (scrollTimer.current === null) return;
    clearTimeout(scrollTimer.current);
    scrollTimer.current = null;
    onScrollRatioChange?.(ratio.current);
  }, [onScrollRatioChange]);
  useEffect(() => () => reportScroll(), [reportScroll]);

  const onScroll = () => {
    const box = scroller.current;
    if (!box) return;
    ratio.current = normalizedDocumentScrollRatio(box);
    setProgress(ratio.current);
    if (restoring.current) {
      restoring.current = false;
      return;
    }
    if (scrollTimer.current !== null) clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => {
      scrollTimer.current = null;
      onScrollRatioChange?.(ratio.current);
    }, SCROLL_REPORT_DELAY_MS);
  };

  const discardDraft = useCallback(async () => {
    if (!workspaceItemId) return;
    await client.discardWorkspaceRecoveryDraft({ workspaceItemId }).catch(() => undefined);
    onRecoveryHandled?.();
  }, [workspaceItemId, onRecoveryHandled]);

  const save = useCallback(async () => {
    if (!document.editSessionId || !dirty || saving) return;
    setSaving(true);
    setSaveError(null);
    try {
      const args = { editSessionId: document.editSessionId, content: edited };
      const result = onSave
        ? await onSave(args)
        : ((await client.saveTextDocument(args)) as unknown as TextDocumentDto);
      setDocument(result);
      setEdited(result.content);
      setEditing(false);
      setPrompt(false);
      setSaved(true);
      await discardDraft();
    } catch (failure) {
      setSaveError(
        isCommandError(failure) && failure.message ? failure.message : "Vantarel could not save this document.",
      );
    } finally {
      setSaving(false);
    }
  }, [document.editSessionId, dirty, saving, edited, onSave, discardDraft]);

  const close = useCallback(async () => {
    if (dirty) {
      if (!(await confirmAction("Discard the unsaved document changes?"))) return;
      reportScroll();
      dirtyRef.current = false;
      onDirtyChange?.(false);
      window.dispatchEvent(new CustomEvent(DIRTY_CHANGE_EVENT, { detail: { dirty: false } }));
      await discardDraft();
    } else reportScroll();
    onClose();
  }, [dirty, reportScroll, onDirtyChange, discardDraft, onClose]);

  const openIn2D = async () => {
    if (!onOpen2D) return;
    if (dirty && !(await confirmAction("Discard the unsaved document changes?"))) return;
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

  const startEditing = () => {
    setMode("source");
    setEditing(true);
    setEdited(document.content);
    setSaved(false);
  };
  const cancelEditing = () => {
    setEditing(false);
    setEdited(document.content);
    setSaveError(null);
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLElement>) => {
    if (!keyboardFocused || event.defaultPrevented || event.repeat) return;
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && event.code === "KeyS") {
      event.preventDefault();
      if (editing) void save();
      return;
    }
    if (!steered && ctrl && (event.key === "=" || event.key === "+" || event.code === "NumpadAdd")) {
      event.preventDefault();
      return setZoom((z) => documentZoomAfterStep(z, 1));
    }
    if (!steered && ctrl && (event.key === "-" || event.code === "NumpadSubtract")) {
      event.preventDefault();
      return setZoom((z) => documentZoomAfterStep(z, -1));
    }
    if (!steered && ctrl && (event.code === "Digit0" || event.code === "Numpad0")) {
      event.preventDefault();
      return setZoom(TEXT_ZOOM.default);
    }
    if (event.code === "Escape" && !steered) {
      event.preventDefault();
      event.stopPropagation();
      return void close();
    }
    const modifier = event.ctrlKey || event.metaKey || event.altKey || event.shiftKey;
    if (
      (event.code === "Enter" || event.code === "NumpadEnter") &&
      !modifier &&
      !event.nativeEvent.isComposing &&
      !editing &&
      !saving &&
      !prompt &&
      !insideControl(event.target)
    ) {
      event.preventDefault();
      event.stopPropagation();
      return void close();
    }
    const target = event.target as Element;
    if (steered || target.closest?.("button, textarea, input")) return;
    const box = scroller.current;
    if (!box) return;
    const top = nextDocumentScrollTop(event.code, event.shiftKey, box);
    if (top !== null) {
      event.preventDefault();
      box.scrollTop = top;
    }
  };

  const components: Components = {
    a: ({ href, children }) => {
      const safe = onOpenLink && href ? safeDocumentLinkUrl(href) : null;
      if (safe)
        return (
          <a
            href={safe}
            onClick={(event) => {
              event.preventDefault();
              onOpenLink!(safe);
            }}
          >
            {children}
          </a>
        );
      return (
        <span className="vt-doc-link-text" title={message(LINK_TOOLTIP)}>
          {children}
        </span>
      );
    },
    img: ({ alt }) => (
      <span className="vt-doc-image-text">
        {message("Image not loaded")}
        {alt ? `: ${alt}` : ""}
      </span>
    ),
  };

  const jsonWarning = editing && document.format === "json" ? jsonDocumentError(edited) : null;
  const label = message(editable ? "Editable managed document {{value0}}" : "Read-only document {{value0}}").replace(
    "{{value0}}",
    document.name,
  );
  const empty = !editing && document.content.trim() === "";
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
          <p className="vt-eyebrow">{message(editable ? "Managed · text document" : "Read-only · text document")}</p>
          <h2>{shownName(document.name)}</h2>
        </div>
        <div className="vt-reader-tools">
          {document.format === "markdown" && (
            <div role="group" aria-label={message("Markdown view")}>
              <button
                type="button"
                aria-pressed={mode === "preview"}
                disabled={editing}
                onClick={() => setMode("preview")}
              >
                {message("Preview")}
              </button>
              <button type="button" aria-pressed={mode === "source"} onClick={() => setMode("source")}>
                {message("Source")}
              </button>
            </div>
          )}
          {editable && !editing && (
            <button type="button" onClick={startEditing}>
              {message("Edit")}
            </button>
          )}
          {editing && (
            <>
              <button type="button" className="vt-primary" disabled={!dirty || saving} onClick={() => void save()}>
                {message(saving ? "Saving…" : "Save")}
              </button>
              <button type="button" onClick={cancelEditing} disabled={saving}>
                {message("Cancel")}
              </button>
            </>
          )}
          <div role="group" aria-label={message("Document zoom controls")}>
            <button
              type="button"
              aria-label={message("Zoom document out")}
              disabled={zoom <= TEXT_ZOOM.min}
              onClick={() => setZoom((z) => documentZoomAfterStep(z, -1))}
            >
              −
            </button>
            <button
              type="button"
              title={message("Reset document zoom")}
              disabled={zoom === TEXT_ZOOM.default}
              onClick={() => setZoom(TEXT_ZOOM.default)}
            >
              {zoom}%
            </button>
            <button
              type="button"
              aria-label={message("Zoom document in")}
              disabled={zoom >= TEXT_ZOOM.max}
              onClick={() => setZoom((z) => documentZoomAfterStep(z, 1))}
            >
              +
            </button>
          </div>
          {onOpen2D && (
            <button type="button" onClick={() => void openIn2D()}>
              {message("Open in 2D")}
            </button>
          )}
          <button type="button" aria-label={message("Close document")} onClick={() => void close()}>
            ×
          </button>
        </div>
      </header>
      {prompt && recoveryDraft && (
        <div className="vt-reader-recovery" role="alertdialog" aria-label={message("Recovered unsaved changes")}>
          <strong>{message("Recovered unsaved changes")}</strong>
          <p>
            {message(
              recoveryDraft.sourceConflict
                ? "The source changed after this draft was created. Use Save as, discard the draft, or cancel and review it."
                : "Vantarel found a device-local recovery draft. Review it before saving or discarding it.",
            )}
          </p>
          <div className="vt-actions">
            <button type="button" disabled={recoveryDraft.sourceConflict || saving} onClick={() => void save()}>
              {message("Save")}
            </button>
            <button
              type="button"
              onClick={async () => {
                if (!workspaceItemId) return;
                const done = await client.saveWorkspaceRecoveryDraftAs({ workspaceItemId }).catch(() => false);
                if (done === true) {
                  setPrompt(false);
                  setEdited(document.content);
                  setEditing(false);
                  onRecoveryHandled?.();
                }
              }}
            >
              {message("Save as")}
            </button>
            <button
              type="button"
              onClick={async () => {
                await discardDraft();
                setEdited(document.content);
                setEditing(false);
                setPrompt(false);
              }}
            >
              {message("Discard")}
            </button>
            <button type="button" onClick={() => setPrompt(false)}>
              {message("Cancel")}
            </button>
          </div>
        </div>
      )}
      <div
        ref={scroller}
        className="vt-reader-body"
        tabIndex={-1}
        onScroll={onScroll}
        style={{ fontSize: `${documentContentScale(zoom) * 100}%` }}
      >
        {empty ? (
          <p>{message("This file is empty.")}</p>
        ) : editing ? (
          <textarea
            className="vt-reader-editor"
            aria-label={message("Edit contents of {{value0}}").replace("{{value0}}", shownName(document.name))}
            spellCheck={false}
            autoCapitalize="off"
            autoCorrect="off"
            value={edited}
            onChange={(event) => {
              setEdited(event.target.value);
              setSaved(false);
            }}
            onSelect={(event) =>
              setSelection({ start: event.currentTarget.selectionStart, end: event.currentTarget.selectionEnd })
            }
          />
        ) : mode === "preview" && document.format === "markdown" ? (
          <div className="vt-reader-markdown">
            <ReactMarkdown remarkPlugins={[remarkGfm, remarkBreaks]} skipHtml components={components}>
              {document.content}
            </ReactMarkdown>
          </div>
        ) : (
          <pre
            className="vt-reader-source"
            aria-label={message("Contents of {{value0}}").replace("{{value0}}", shownName(document.name))}
          >
            {document.content}
          </pre>
        )}
      </div>
      <footer className="vt-reader-foot">
        <span>
          {message(
            steered
              ? "Aim at the document and use the wheel to scroll · 3D controls stay active · Esc releases the mouse"
              : "Wheel scrolls · Ctrl+wheel or Ctrl+/− zooms · Ctrl+0 resets · Esc closes",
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
    </section>
  );
}
