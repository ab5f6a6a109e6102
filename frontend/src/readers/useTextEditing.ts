// The text reader's document and its editing: the view mode, the edited text, saving it, and recovery
// drafts. Dirty changes are told to the host and the page (unmounting reports clean), and while dirty,
// leaving the page asks first.

import { useCallback, useEffect, useRef, useState } from "react";

import { client, isCommandError } from "../client";
import type { RecoveryDraftDto, TextDocumentDto, WorkspaceViewerState } from "../client/workspaceRecords";
import { useRecoveryDraftWriter } from "./useRecoveryDraftWriter";

export const DIRTY_CHANGE_EVENT = "vantarel:text-document-dirty-change";

export type TextViewerState = Extract<WorkspaceViewerState, { kind: "text" }>;
export type ViewMode = "preview" | "source";

function initialMode(document: TextDocumentDto, state: TextViewerState | null | undefined, draft: boolean): ViewMode {
  if (draft) return "source";
  if (state?.viewMode === "source" || state?.viewMode === "preview") return state.viewMode;
  return document.format === "markdown" ? "preview" : "source";
}

const tellDirty = (dirty: boolean) => window.dispatchEvent(new CustomEvent(DIRTY_CHANGE_EVENT, { detail: { dirty } }));

export function useTextEditing({
  shownDocument,
  initialViewerState,
  recoveryDraft,
  workspaceItemId,
  onSave,
  onDirtyChange,
  onRecoveryHandled,
}: {
  shownDocument: TextDocumentDto;
  initialViewerState: TextViewerState | null;
  recoveryDraft: RecoveryDraftDto | null;
  workspaceItemId: string | null;
  onSave?(args: { editSessionId: string; content: string }): Promise<TextDocumentDto>;
  onDirtyChange?(dirty: boolean): void;
  onRecoveryHandled?(): void;
}) {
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

  const dirtyRef = useRef(false);
  useEffect(() => {
    if (dirtyRef.current === dirty) return;
    dirtyRef.current = dirty;
    onDirtyChange?.(dirty);
    tellDirty(dirty);
  }, [dirty, onDirtyChange]);
  useEffect(
    () => () => {
      if (dirtyRef.current) {
        onDirtyChange?.(false);
        tellDirty(false);
      }
    },
    // Reported once, at the end.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  /** Reports clean at once, for edits the user chose to discard. */
  const markClean = () => {
    dirtyRef.current = false;
    onDirtyChange?.(false);
    tellDirty(false);
  };

  useEffect(() => {
    if (!dirty) return;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", ask);
    return () => window.removeEventListener("beforeunload", ask);
  }, [dirty]);

  useRecoveryDraftWriter({ dirty, edited, workspaceItemId, editSessionId: document.editSessionId });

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
  const changeText = (text: string) => {
    setEdited(text);
    setSaved(false);
  };

  // The recovery prompt's answers besides Save: keep the draft as a new file, throw it away, or look first.
  const saveDraftAs = async () => {
    if (!workspaceItemId) return;
    const done = await client.saveWorkspaceRecoveryDraftAs({ workspaceItemId }).catch(() => false);
    if (done === true) {
      setPrompt(false);
      setEdited(document.content);
      setEditing(false);
      onRecoveryHandled?.();
    }
  };
  const discardRecovered = async () => {
    await discardDraft();
    setEdited(document.content);
    setEditing(false);
    setPrompt(false);
  };
  const dismissPrompt = () => setPrompt(false);

  return {
    document,
    mode,
    setMode,
    editing,
    edited,
    saving,
    saved,
    saveError,
    prompt,
    dirty,
    editable,
    markClean,
    discardDraft,
    save,
    startEditing,
    cancelEditing,
    changeText,
    saveDraftAs,
    discardRecovered,
    dismissPrompt,
  };
}
