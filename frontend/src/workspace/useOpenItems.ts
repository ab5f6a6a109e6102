// The application view's open items: one session controller for the view's lifetime, following the shown
// world (its delivered session, its recovery drafts), the documents of open text items, and opening a
// file box as a document.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { client, confirmAction, isCommandError } from "../client";
import { exitLookMode } from "../room/lookMode";
import type { InterfaceStore } from "../store/interfaceState";
import type { BoxDto } from "../store/records";
import type { SoundCue } from "../store/services";
import {
  DEFAULT_PROGRAM_TEXT_CODES,
  folderItemInput,
  opensWithDefaultProgram,
  pdfItemInput,
  posterItemInput,
  textItemInput,
  type LaunchedPoster,
} from "./openingInputs";
import { youtubeVideoId } from "../room/posterPainter";
import { wallVideoManager } from "../room/WallVideoManager";
import { useOpenedBox, type OpenedBoxOptions } from "./useOpenedBox";
import { say } from "../common/say";
import { containerOf, freePlaceBeside, supportsOthers } from "../room/placement";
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
}

const NO_FLOOR_OUTSIDE_CONTAINER = "There is no clear floor space outside this storage container to open the box.";
const WORLD_LINK_ONLY =
  "This world link is preserved, but its world is not available locally and no online HTTPS location is known yet.";

const messageOf = (failure: unknown, fallback: string) =>
  isCommandError(failure) && failure.message ? failure.message : fallback;

const isPdfName = (name: string) => name.toLowerCase().endsWith(".pdf");
const releaseMedia = (media: PreparedMediaDto) =>
  void client.releaseSourceMedia({ mediaId: media.mediaId }).catch(() => undefined);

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
}: OpenItemsOptions) {
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const viewHooks = useRef({ beforeBoxOpens, player, resumeLook });
  viewHooks.current = { beforeBoxOpens, player, resumeLook };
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
  const openPdfDocument = useCallback(
    async (
      prepare: () => Promise<unknown>,
      opened: { objectId: string; sourceRef: string | null; title: string },
      openWithDefaultProgram: () => Promise<unknown>,
    ) => {
      const shown = store.getState().room?.id;
      if (!shown) return;
      let prepared: PreparedMediaDto;
      try {
        prepared = (await prepare()) as PreparedMediaDto;
      } catch (failure) {
        if (opensWithDefaultProgram(failure)) {
          try {
            await openWithDefaultProgram();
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
      const item = await controller.openItem(pdfItemInput({ worldId: shown, ...opened }));
      if (!item) return releaseMedia(prepared);
      setPrepared(item.id, prepared);
      notifyRef.current("");
      playCue("fileOpen");
    },
    [controller, store, playCue, setPrepared],
  );

  const dropDraft = useCallback((itemId: string) => {
    setDrafts((current) => {
      if (!current.has(itemId)) return current;
      const next = new Map(current);
      next.delete(itemId);
      return next;
    });
  }, []);

  /** A text file as a document item: read, then opened and focused; the two text codes hand the file to
   *  its default program instead, any other failure is shown. */
  const openDocument = useCallback(
    async (
      read: () => Promise<unknown>,
      opened: { objectId: string; sourceRef: string | null; title: string },
      openWithDefaultProgram: () => Promise<unknown>,
    ) => {
      const shown = store.getState().room?.id;
      if (!shown) return;
      let document: TextDocumentDto;
      try {
        document = (await read()) as TextDocumentDto;
      } catch (failure) {
        if (isCommandError(failure) && DEFAULT_PROGRAM_TEXT_CODES.has(failure.code)) {
          try {
            await openWithDefaultProgram();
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
      const item = await controller.openItem(textItemInput({ worldId: shown, ...opened }, document));
      if (!item) return;
      setDocument(item.id, document);
      notifyRef.current("");
      playCue("fileOpen");
    },
    [controller, store, playCue, setDocument],
  );

  const openFileEntry = useCallback(
    ({ boxId, fileId, name }: { boxId: string; fileId: string; name: string }) =>
      (isPdfName(name) ? openPdfDocument : openDocument)(
        () =>
          isPdfName(name) ? client.prepareFolderPdf({ boxId, fileId }) : client.readFolderDocument({ boxId, fileId }),
        { objectId: boxId, sourceRef: fileId, title: name },
        async () => {
          await client.openFile({ boxId, fileId });
          notifyRef.current(say("{{name}} was opened with its default program.", { name }));
        },
      ),
    [openDocument, openPdfDocument],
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

  /** A box standing in a cabinet or organizer box goes to the floor beside it first: the free place
   *  nearest the player. Null when there is none or the move failed. */
  const moveOutOfContainer = useCallback(
    async (box: BoxDto): Promise<BoxDto | null> => {
      const s = store.getState();
      const containers = s.floorPlan?.cabinets ?? [];
      const container = containerOf(box, containers);
      if (!container || !s.room || !s.floorPlan) return box;
      const at = viewHooks.current.player?.() ?? { x: s.room.playerX, z: s.room.playerZ };
      const reference = {
        gridX: Math.round(at.x + s.room.gridWidth / 2),
        gridZ: Math.round(at.z + s.room.gridDepth / 2),
      };
      const world = {
        gridWidth: s.room.gridWidth,
        gridDepth: s.room.gridDepth,
        boxes: s.boxes,
        containers,
        segments: s.floorPlan.segments,
      };
      const place = freePlaceBeside(container, box, world, reference);
      if (!place) {
        playCue("collision");
        notifyRef.current(NO_FLOOR_OUTSIDE_CONTAINER);
        return null;
      }
      const moved = await s.moveBox(
        box.id,
        place.gridX,
        place.gridY,
        place.gridZ,
        place.rotationQuarterTurns,
        box.revision,
      );
      if (!moved) return null;
      return store.getState().boxes.find((candidate) => candidate.id === box.id) ?? null;
    },
    [store, playCue],
  );

  /** Enter on a box or its menu's open: a file as a document, a folder as its folder view in the room.
   *  Forced (quick search), an already opened folder box stays open. */
  const openBox = useCallback(
    async (box: BoxDto, force = false) => {
      const s = store.getState();
      const shown = s.room?.id;
      if (!shown) return;
      if (box.sourceKind === "file") {
        s.selectBox(box.id);
        viewHooks.current.beforeBoxOpens?.(false);
        if (isPdfName(box.name))
          return openPdfDocument(
            () => client.prepareSourcePdf({ id: box.id }),
            { objectId: box.id, sourceRef: null, title: box.name },
            () => client.openSource({ id: box.id }),
          );
        return openDocument(
          () => client.readSourceDocument({ id: box.id }),
          { objectId: box.id, sourceRef: null, title: box.name },
          () => client.openSource({ id: box.id }),
        );
      }
      if (opened.item?.objectId === box.id) return opened.openFolderBox(box, () => Promise.resolve(null), force);
      if (supportsOthers(box, s.boxes, s.floorPlan?.cabinets ?? [])) {
        playCue("collision");
        notifyRef.current("This box cannot be opened while another box is stacked on top.");
        return;
      }
      s.selectBox(box.id);
      viewHooks.current.beforeBoxOpens?.(true);
      const standing = await moveOutOfContainer(box);
      if (!standing) return;
      const view = await opened.openFolderBox(
        standing,
        (target) => controller.openItem(folderItemInput({ worldId: shown, objectId: target.id, title: target.name })),
        force,
      );
      if (view) void store.getState().acknowledgeManagedNewItems(standing.id);
    },
    [controller, store, playCue, openDocument, openPdfDocument, opened, moveOutOfContainer],
  );

  /** A double-clicked poster: terminals, display posters, YouTube videos and source documents open as
   *  items; the core launches the rest (a plain website poster opens in the browser, a source without a
   *  document or video opens with its default program). */
  const launchPoster = useCallback(
    async (posterId: string) => {
      const s = store.getState();
      const shown = s.room?.id;
      const poster = (s.floorPlan?.wallPosters ?? []).find((candidate) => candidate.id === posterId) as
        LaunchedPoster | undefined;
      if (!shown || !poster) return;
      const chosen = posterItemInput(poster, shown, (address) => youtubeVideoId(address) !== null);
      if (chosen) {
        if (chosen.releaseLook) exitLookMode();
        if (chosen.toggleWallVideo) startingVideos.current.add(poster.id);
        await controller.openItem(chosen.input);
        if (chosen.toggleWallVideo) {
          const result = await wallVideoManager.toggle(poster.id);
          const title = poster.title;
          notifyRef.current(
            result === "playing"
              ? say("“{{title}}” is playing on the wall.", { title })
              : result === "paused"
                ? say("“{{title}}” is paused.", { title })
                : say(
                    "“{{title}}” is not ready or cannot be decoded safely. Use Poster Studio's default-program fallback if needed.",
                    { title },
                  ),
          );
        }
        return;
      }
      // An internet world with an address is entered by the view; one with only a world link stays here.
      if (poster.kind === "internet_world") {
        notifyRef.current(WORLD_LINK_ONLY);
        return;
      }
      try {
        await client.launchWallPoster({ id: poster.id });
      } catch (failure) {
        playCue("error");
        notifyRef.current(messageOf(failure, "Vantarel could not open this item."));
      }
    },
    [controller, store, playCue],
  );

  // An item closed from Open items gives the look back once the list is left: the list keeps the room
  // while it shows.
  const lookAfterList = useRef(false);
  const closeItem = useCallback(
    async (item: WorkspaceItemDto) => {
      // The opened box closes as its box does (pending pages voided, its cue, the folder focus cleared).
      if (item.itemKind === "expanded_folder" && opened.item?.id === item.id) return opened.closeOpenedBox();
      if (item.itemKind === "local_video") wallVideoManager.pause(item.objectId);
      if (await controller.closeItem(item.id)) {
        setDocument(item.id, null);
        setPrepared(item.id, null);
        if (controller.state.switcherOpen) lookAfterList.current = true;
        else viewHooks.current.resumeLook?.();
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
