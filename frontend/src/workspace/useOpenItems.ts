// The application view's open items: one session controller for the view's lifetime, following the shown
// world (its delivered session, its recovery drafts), the documents of open text items, and opening a
// file box as a document.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { client, confirmAction, isCommandError } from "../client";
import { exitLookMode } from "../room/lookMode";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto } from "../store/records";
import type { SoundCue } from "../store/services";
import { DEFAULT_PROGRAM_TEXT_CODES, textItemInput } from "./openingInputs";
import type { RecoveryDraftDto, TextDocumentDto, WorkspaceItemDto } from "./types";
import { useWorkspaceSession } from "./useWorkspaceSession";
import { WorkspaceSessionController, type WorkspaceSessionPort } from "./WorkspaceSessionController";
import { shownReaderItem } from "./WorkspaceReaders";

export interface OpenItemsOptions {
  store: InterfaceStore;
  worldId: string | null;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

const messageOf = (failure: unknown, fallback: string) =>
  isCommandError(failure) && failure.message ? failure.message : fallback;

export function useOpenItems({ store, worldId, notify, playCue }: OpenItemsOptions) {
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const controller = useMemo(
    () =>
      new WorkspaceSessionController(client as unknown as WorkspaceSessionPort, {
        notify: (text) => notifyRef.current(text),
        confirm: (question) => confirmAction(question),
        releaseLook: () => void exitLookMode(),
      }),
    [],
  );
  useEffect(() => () => void controller.dispose(), [controller]);
  const state = useWorkspaceSession(controller);
  const [documents, setDocuments] = useState<ReadonlyMap<string, TextDocumentDto>>(new Map());
  const [drafts, setDrafts] = useState<ReadonlyMap<string, RecoveryDraftDto>>(new Map());
  const loadingDocuments = useRef(new Set<string>());

  // Each shown world: its session (as the world switch delivered it, else loaded) and its recovery drafts.
  useEffect(() => {
    setDocuments(new Map());
    setDrafts(new Map());
    loadingDocuments.current.clear();
    void controller.showWorld(worldId, store.getState().loadedWorkspaceSession as never);
    if (!worldId) return;
    let live = true;
    client
      .loadWorkspaceRecoveryDrafts({ worldId })
      .then((found) => {
        if (!live) return;
        const list = (found ?? []) as unknown as RecoveryDraftDto[];
        setDrafts(new Map(list.map((draft) => [draft.workspaceItemId, draft])));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [controller, worldId, store]);

  const setDocument = useCallback((itemId: string, document: TextDocumentDto | null) => {
    setDocuments((current) => {
      const next = new Map(current);
      if (document) next.set(itemId, document);
      else next.delete(itemId);
      return next;
    });
  }, []);

  /** An item that came back with the session gets its document once. */
  const loadDocument = useCallback(
    (item: WorkspaceItemDto) => {
      if (loadingDocuments.current.has(item.id)) return;
      loadingDocuments.current.add(item.id);
      client
        .readWorkspaceTextDocument({ itemId: item.id })
        .then((document) => setDocument(item.id, document as unknown as TextDocumentDto))
        .catch((failure) => {
          controller.markUnavailable(item.id);
          notifyRef.current(messageOf(failure, "Vantarel could not open this item."));
        })
        .finally(() => loadingDocuments.current.delete(item.id));
    },
    [controller, setDocument],
  );

  const dropDraft = useCallback((itemId: string) => {
    setDrafts((current) => {
      if (!current.has(itemId)) return current;
      const next = new Map(current);
      next.delete(itemId);
      return next;
    });
  }, []);

  /** Enter on a file box or its menu's open: the file as a document in this world. */
  const openBox = useCallback(
    async (box: BoxDto) => {
      const s = store.getState();
      const shown = s.room?.id;
      if (!shown) return;
      if (box.sourceKind !== "file") {
        // The folder view of a box in the room is not drawn yet.
        return;
      }
      s.selectBox(box.id);
      let document: TextDocumentDto;
      try {
        document = (await client.readSourceDocument({ id: box.id })) as unknown as TextDocumentDto;
      } catch (failure) {
        if (isCommandError(failure) && DEFAULT_PROGRAM_TEXT_CODES.has(failure.code)) {
          try {
            await client.openSource({ id: box.id });
            return;
          } catch (fallback) {
            playCue("error");
            notifyRef.current(messageOf(fallback, "Vantarel could not open this item."));
            return;
          }
        }
        void store.getState().refreshSourceStatuses();
        playCue("error");
        notifyRef.current(messageOf(failure, "Vantarel could not open this item."));
        return;
      }
      const item = await controller.openItem(textItemInput({ worldId: shown, objectId: box.id, title: box.name }, document));
      if (!item) return;
      setDocument(item.id, document);
      notifyRef.current("");
      playCue("fileOpen");
    },
    [controller, store, playCue, setDocument],
  );

  const closeItem = useCallback(
    async (item: WorkspaceItemDto) => {
      if (await controller.closeItem(item.id)) setDocument(item.id, null);
    },
    [controller, setDocument],
  );

  const readerShown = shownReaderItem(state) !== null;
  return { controller, state, documents, drafts, loadDocument, dropDraft, openBox, closeItem, readerShown };
}
