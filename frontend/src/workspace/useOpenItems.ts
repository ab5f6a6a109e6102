// The application view's open items: one session controller for the view's lifetime, following the shown
// world (its delivered session, its recovery drafts), the documents of open text items, and opening a
// file box as a document.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { client, confirmAction, isCommandError } from "../client";
import { afterFirstRoomFrame } from "../common/afterFirstFrame";
import { codeOnDemand, deferredCalls } from "../common/deferredCalls";
import { exitLookMode } from "../room/lookMode";
import type { InterfaceStore } from "../store/interfaceState";
import type { SoundCue } from "../store/services";
import { wallVideoManager } from "../room/WallVideoManager";
import { useOpenedBox, type OpenedBoxOptions } from "./useOpenedBox";
import type { OpeningContext, openingActions } from "./openingActions";
import type { PreparedMediaDto, RecoveryDraftDto, TextDocumentDto, WorkspaceItemDto } from "../client/workspaceRecords";
import { useWorkspaceSession } from "./useWorkspaceSession";
import { WorkspaceSessionController, type WorkspaceSessionPort } from "./WorkspaceSessionController";
import { overlayReaderItem, shownReaderItem } from "./readerItems";

/** How often a playing wall video's position alone reaches its open item. */
const VIDEO_POSITION_EVERY_MS = 2000;
export interface OpenItemsOptions {
  store: InterfaceStore;
  worldId: string | null;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
  /** The view's follow-up when an item is activated from Open items. */
  onActivated?(item: WorkspaceItemDto): void;
  /** The managed entry selection and card of the opened box, kept by the view. */
  managedSelection?: OpenedBoxOptions["managedSelection"];
  onManagedEntryView?: OpenedBoxOptions["onManagedEntryView"];
  /** Before a box opens: carried objects and the context overlay are cleared, for a folder box also the
   *  store notice. */
  beforeBoxOpens?(folder: boolean): void;
  /** Where the player stands (metres from the room's centre), for taking a box out of its container. */
  player?(): { x: number; z: number } | null;
  /** Takes the pointer look back after an item closed. */
  resumeLook?(): void;
  /** A file no program opened, said with the offer to show it in the file manager. */
  offerReveal?: OpeningContext["offerReveal"];
}

const OPEN_FAILED = "Vantarel could not open this item.";
const messageOf = (failure: unknown, fallback: string) =>
  isCommandError(failure) && failure.message ? failure.message : fallback;
const releaseMedia = (media: PreparedMediaDto) =>
  void client.releaseSourceMedia({ mediaId: media.mediaId }).catch(() => undefined);

// Opening a box, a folder entry or a poster loads with the first opening, or once the room's first frame is
// on the screen; one asked for before then waits for it, and one whose code could not be loaded says so.
const openingCode = codeOnDemand(() => import("./openingActions"));
afterFirstRoomFrame(() => void openingCode.load().catch(() => undefined));
const OPENINGS: Record<"openBox" | "launchPoster" | "openFileEntry", true> = {
  openBox: true,
  launchPoster: true,
  openFileEntry: true,
};
type Openings = ReturnType<typeof openingActions>;

export function useOpenItems({
  store,
  worldId,
  notify,
  playCue,
  onActivated,
  managedSelection,
  onManagedEntryView,
  beforeBoxOpens,
  player,
  resumeLook,
  offerReveal,
}: OpenItemsOptions) {
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const viewHooks = useRef({ beforeBoxOpens, player, resumeLook, offerReveal });
  viewHooks.current = { beforeBoxOpens, player, resumeLook, offerReveal };
  const activatedRef = useRef(onActivated);
  activatedRef.current = onActivated;
  const controller = useMemo(
    () =>
      new WorkspaceSessionController(client as unknown as WorkspaceSessionPort, {
        notify: (text) => notifyRef.current(text),
        confirm: (question) => confirmAction(question),
        releaseLook: () => void exitLookMode(),
        onActivated: (item) => activatedRef.current?.(item),
      }),
    [],
  );
  useEffect(() => () => void controller.dispose(), [controller]);
  const state = useWorkspaceSession(controller);

  // Local video items: a restored item puts its wall video back where it was, paused; what the wall
  // video then reports (position, volume, muted, paused) is kept as the item's viewer state.
  const restoredVideos = useRef(new Set<string>());
  // Posters whose video the user is starting now: their new item has nothing to restore.
  const startingVideos = useRef(new Set<string>());
  useEffect(() => {
    for (const item of state.items.values()) {
      if (item.viewerState.kind !== "local_video" || restoredVideos.current.has(item.id)) continue;
      restoredVideos.current.add(item.id);
      if (startingVideos.current.has(item.objectId)) continue;
      const { positionSeconds, volume, muted } = item.viewerState;
      wallVideoManager.restore(item.objectId, { positionSeconds, volume, muted, paused: true });
    }
  }, [state.items]);
  // Videos beyond the render budget stay paused.
  useEffect(() => {
    for (const id of state.pausedVideoItemIds) {
      const item = state.items.get(id);
      if (item) wallVideoManager.pause(item.objectId);
    }
  }, [state.pausedVideoItemIds, state.items]);
  // A playing video reports its position several times a second; each report would restart the item's
  // save delay, so the state would reach the core only once the video stopped. Position alone is passed
  // on at most every VIDEO_POSITION_EVERY_MS; any other change at once.
  const positionPushedAt = useRef(new Map<string, number>());
  useEffect(
    () =>
      wallVideoManager.subscribe((videoId, video) => {
        for (const item of controller.state.items.values()) {
          if (item.objectId !== videoId || item.viewerState.kind !== "local_video") continue;
          const next = { kind: "local_video" as const, ...video };
          if (JSON.stringify(item.viewerState) === JSON.stringify(next)) continue;
          const now = Date.now();
          const onlyPosition =
            JSON.stringify({ ...item.viewerState, positionSeconds: 0 }) ===
            JSON.stringify({ ...next, positionSeconds: 0 });
          if (onlyPosition && now - (positionPushedAt.current.get(item.id) ?? 0) < VIDEO_POSITION_EVERY_MS) continue;
          positionPushedAt.current.set(item.id, now);
          controller.updateViewerState(item.id, next);
        }
      }),
    [controller],
  );
  const [documents, setDocuments] = useState<ReadonlyMap<string, TextDocumentDto>>(new Map());
  const [drafts, setDrafts] = useState<ReadonlyMap<string, RecoveryDraftDto>>(new Map());
  const loadingDocuments = useRef(new Set<string>());
  const [media, setMedia] = useState<ReadonlyMap<string, PreparedMediaDto>>(new Map());
  const mediaRef = useRef(media);
  mediaRef.current = media;

  // Each shown world: its session (as the world switch delivered it, else loaded) and its recovery drafts.
  useEffect(() => {
    setDocuments(new Map());
    setDrafts(new Map());
    for (const prepared of mediaRef.current.values()) releaseMedia(prepared);
    setMedia(new Map());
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

  const setPrepared = useCallback((itemId: string, prepared: PreparedMediaDto | null) => {
    setMedia((current) => {
      const next = new Map(current);
      const old = next.get(itemId);
      if (old && old.mediaId !== prepared?.mediaId) releaseMedia(old);
      if (prepared) next.set(itemId, prepared);
      else next.delete(itemId);
      return next;
    });
  }, []);

  /** A PDF item that came back with the session is prepared again. */
  const loadMedia = useCallback(
    (item: WorkspaceItemDto) => {
      if (loadingDocuments.current.has(item.id)) return;
      loadingDocuments.current.add(item.id);
      client
        .prepareWorkspacePdf({ itemId: item.id })
        .then((prepared) => {
          if (controller.state.items.has(item.id)) setPrepared(item.id, prepared as unknown as PreparedMediaDto);
          else releaseMedia(prepared as unknown as PreparedMediaDto);
        })
        .catch((failure) => {
          controller.markUnavailable(item.id);
          notifyRef.current(messageOf(failure, "Vantarel could not open this item."));
        })
        .finally(() => loadingDocuments.current.delete(item.id));
    },
    [controller, setPrepared],
  );

  /** A PDF as a document item; its media is released when the item could not be opened. */
  const dropDraft = useCallback((itemId: string) => {
    setDrafts((current) => {
      if (!current.has(itemId)) return current;
      const next = new Map(current);
      next.delete(itemId);
      return next;
    });
  }, []);

  // The openings, called with this render's parts (the opened box's among them).
  const openingContext = useRef<OpeningContext | null>(null);
  const { openBox, launchPoster, openFileEntry } = useMemo(
    () =>
      deferredCalls<{ openingActions: typeof openingActions }, OpeningContext, Openings>(
        openingCode,
        OPENINGS,
        (code, context) => code.openingActions(context),
        () => openingContext.current!,
        (failure) => {
          playCue("error");
          notifyRef.current(messageOf(failure, OPEN_FAILED));
        },
      ),
    [playCue],
  );
  const opened = useOpenedBox({
    controller,
    state,
    store,
    notify: (text) => notifyRef.current(text),
    playCue,
    openFileEntry,
    managedSelection,
    onManagedEntryView,
  });
  openingContext.current = {
    store,
    controller,
    notify: (text) => notifyRef.current(text),
    playCue,
    setDocument,
    setPrepared,
    opened,
    startingVideos: startingVideos.current,
    beforeBoxOpens: viewHooks.current.beforeBoxOpens,
    player: viewHooks.current.player,
    offerReveal: viewHooks.current.offerReveal,
  };

  // An item closed from Open items gives the look back once the list is left: the list keeps the room
  // while it shows.
  const lookAfterList = useRef(false);
  const closeItem = useCallback(
    async (item: WorkspaceItemDto, { resumeLook = true }: { resumeLook?: boolean } = {}) => {
      // The opened box closes as its box does (pending pages voided, its cue, the folder focus cleared).
      if (item.itemKind === "expanded_folder" && opened.item?.id === item.id) return opened.closeOpenedBox();
      if (item.itemKind === "local_video") wallVideoManager.pause(item.objectId);
      if (await controller.closeItem(item.id)) {
        setDocument(item.id, null);
        setPrepared(item.id, null);
        if (controller.state.switcherOpen) lookAfterList.current = true;
        else if (resumeLook) viewHooks.current.resumeLook?.();
      }
    },
    [controller, opened, setDocument, setPrepared],
  );
  const listOpen = state.switcherOpen;
  const overlayItemShown = overlayReaderItem(state) !== null;
  useEffect(() => {
    if (listOpen || !lookAfterList.current) return;
    lookAfterList.current = false;
    // Leaving the list for a reader over the room keeps the pointer free for that reader.
    if (!overlayItemShown) viewHooks.current.resumeLook?.();
  }, [listOpen, overlayItemShown]);

  const readerShown = shownReaderItem(state) !== null;
  // Only a reader over the room takes the room's controls; readers on screens leave them to the walker.
  const overlayShown = overlayItemShown;
  return {
    controller,
    state,
    documents,
    drafts,
    media,
    loadDocument,
    loadMedia,
    dropDraft,
    openBox,
    launchPoster,
    closeItem,
    readerShown,
    overlayShown,
    opened,
  };
}
