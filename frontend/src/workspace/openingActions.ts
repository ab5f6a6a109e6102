// Opening what the user asks for: a file box as a document or PDF (its default program where the reader
// cannot show it), a folder box as its folder view in the room (taken out of its container first), a
// poster as its item or its launch. The room's first frame opens nothing, so this loads with the first
// opening, or once that frame is on the screen (useOpenItems.ts).

import { client, isCommandError } from "../client";
import { say } from "../common/say";
import { exitLookMode } from "../room/lookMode";
import { containerOf, freePlaceBeside, supportsOthers } from "../room/placement";
import { youtubeVideoId } from "../room/posterPainter";
import { wallVideoManager } from "../room/WallVideoManager";
import type { InterfaceStore } from "../store/interfaceState";
import type { OpenRefusal } from "../store/viewState";
import type { BoxDto } from "../store/records";
import type { SoundCue } from "../store/services";
import type { PreparedMediaDto, TextDocumentDto } from "../client/workspaceRecords";
import {
  DEFAULT_PROGRAM_TEXT_CODES,
  folderItemInput,
  opensWithDefaultProgram,
  pdfItemInput,
  posterItemInput,
  textItemInput,
  type LaunchedPoster,
} from "./openingInputs";
import type { useOpenedBox } from "./useOpenedBox";
import type { WorkspaceSessionController } from "./WorkspaceSessionController";

export const OPEN_FAILED = "Vantarel could not open this item.";
const NO_FLOOR_OUTSIDE_CONTAINER = "There is no clear floor space outside this storage container to open the box.";
const WORLD_LINK_ONLY =
  "This world link is preserved, but its world is not available locally and no online HTTPS location is known yet.";

export const messageOf = (failure: unknown, fallback: string) =>
  isCommandError(failure) && failure.message ? failure.message : fallback;

const isPdfName = (name: string) => name.toLowerCase().endsWith(".pdf");
const NO_PROGRAM = "No program on this system opens this type of file.";
const UNSUPPORTED_ITEM = "This workspace item contains invalid or unsupported session state.";
const isNoProgram = (failure: unknown) => isCommandError(failure) && failure.message === NO_PROGRAM;
const isUnsupportedItem = (failure: unknown) => isCommandError(failure) && failure.message === UNSUPPORTED_ITEM;
/** The name's extension without its dot ("xyz"), or "" when it has none. */
export const extensionOf = (name: string) => {
  const dot = name.lastIndexOf(".");
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1) : "";
};
export const releaseMedia = (media: PreparedMediaDto) =>
  void client.releaseSourceMedia({ mediaId: media.mediaId }).catch(() => undefined);

/** The open items' parts the openings work with, as of the latest render. */
export interface OpeningContext {
  store: InterfaceStore;
  controller: WorkspaceSessionController;
  notify(text: string): void;
  /** A file no program opened: said with the offer to show it in the file manager. */
  offerReveal?(refusal: OpenRefusal): void;
  playCue(cue: SoundCue): void;
  setDocument(itemId: string, document: TextDocumentDto | null): void;
  setPrepared(itemId: string, prepared: PreparedMediaDto | null): void;
  opened: ReturnType<typeof useOpenedBox>;
  /** Posters whose video the user is starting now: their new item has nothing to restore. */
  startingVideos: Set<string>;
  beforeBoxOpens?(folder: boolean): void;
  player?(): { x: number; z: number } | null;
}

export function openingActions({
  store,
  controller,
  notify,
  playCue,
  setDocument,
  setPrepared,
  opened,
  startingVideos,
  beforeBoxOpens,
  player,
  offerReveal,
}: OpeningContext) {
  type Opened = { objectId: string; sourceRef: string | null; title: string };

  /** The file handed to its default program; where no program on this system takes it, that is said in
   *  the file's own terms with the offer to show it in the file manager. */
  const handToDefaultProgram = async (opened: Opened, openWithDefaultProgram: () => Promise<unknown>) => {
    try {
      await openWithDefaultProgram();
    } catch (fallback) {
      playCue("error");
      if (!isNoProgram(fallback)) return notify(messageOf(fallback, OPEN_FAILED));
      const extension = extensionOf(opened.title);
      const text = extension
        ? say("No program on this system opens .{{extension}} files.", { extension })
        : say(NO_PROGRAM);
      if (offerReveal) offerReveal({ text, boxId: opened.objectId, fileId: opened.sourceRef });
      else notify(text);
    }
  };

  /** Reads what a file needs before it opens, then opens it; a failure `handsOver` names hands the file to
   *  its default program instead, any other failure is shown. */
  const readThenOpen = async <T>(
    read: () => Promise<unknown>,
    handsOver: (failure: unknown) => boolean,
    opened: Opened,
    openWithDefaultProgram: () => Promise<unknown>,
    open: (worldId: string, value: T, handOver: (failure: unknown) => boolean) => Promise<void>,
  ) => {
    const shown = store.getState().room?.id;
    if (!shown) return;
    let value: T;
    try {
      value = (await read()) as T;
    } catch (failure) {
      if (handsOver(failure)) return handToDefaultProgram(opened, openWithDefaultProgram);
      void store.getState().refreshSourceStatuses();
      playCue("error");
      notify(messageOf(failure, OPEN_FAILED));
      return;
    }
    // An item the session cannot hold is no answer to a user's open: the file goes to its program.
    await open(shown, value, (failure) => {
      if (!isUnsupportedItem(failure)) return false;
      void handToDefaultProgram(opened, openWithDefaultProgram);
      return true;
    });
  };

  const openPdfDocument = (
    prepare: () => Promise<unknown>,
    opened: Opened,
    openWithDefaultProgram: () => Promise<unknown>,
  ) =>
    readThenOpen<PreparedMediaDto>(
      prepare,
      opensWithDefaultProgram,
      opened,
      openWithDefaultProgram,
      async (worldId, prepared, handOver) => {
        const item = await controller.openItem(pdfItemInput({ worldId, ...opened }), handOver);
        if (!item) return releaseMedia(prepared);
        setPrepared(item.id, prepared);
        notify("");
        playCue("fileOpen");
      },
    );

  /** A text file as a document item: read, then opened and focused; the two text codes hand the file to
   *  its default program instead. */
  const openDocument = (read: () => Promise<unknown>, opened: Opened, openWithDefaultProgram: () => Promise<unknown>) =>
    readThenOpen<TextDocumentDto>(
      read,
      (failure) => isCommandError(failure) && DEFAULT_PROGRAM_TEXT_CODES.has(failure.code),
      opened,
      openWithDefaultProgram,
      async (worldId, document, handOver) => {
        const item = await controller.openItem(textItemInput({ worldId, ...opened }, document), handOver);
        if (!item) return;
        setDocument(item.id, document);
        notify("");
        playCue("fileOpen");
      },
    );

  const openFileEntry = ({ boxId, fileId, name }: { boxId: string; fileId: string; name: string }) =>
    (isPdfName(name) ? openPdfDocument : openDocument)(
      () =>
        isPdfName(name) ? client.prepareFolderPdf({ boxId, fileId }) : client.readFolderDocument({ boxId, fileId }),
      { objectId: boxId, sourceRef: fileId, title: name },
      async () => {
        await client.openFile({ boxId, fileId });
        notify(say("{{name}} was opened with its default program.", { name }));
      },
    );

  /** A box standing in a cabinet or organizer box goes to the floor beside it first: the free place
   *  nearest the player. Null when there is none or the move failed. */
  const moveOutOfContainer = async (box: BoxDto): Promise<BoxDto | null> => {
    const s = store.getState();
    const containers = s.floorPlan?.cabinets ?? [];
    const container = containerOf(box, containers);
    if (!container || !s.room || !s.floorPlan) return box;
    const at = player?.() ?? { x: s.room.playerX, z: s.room.playerZ };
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
      notify(NO_FLOOR_OUTSIDE_CONTAINER);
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
  };

  /** Enter on a box or its menu's open: a file as a document, a folder as its folder view in the room.
   *  Forced (quick search), an already opened folder box stays open. */
  const openBox = async (box: BoxDto, force = false) => {
    const s = store.getState();
    const shown = s.room?.id;
    if (!shown) return;
    if (box.sourceKind === "file") {
      s.selectBox(box.id);
      beforeBoxOpens?.(false);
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
      notify("This box cannot be opened while another box is stacked on top.");
      return;
    }
    s.selectBox(box.id);
    beforeBoxOpens?.(true);
    const standing = await moveOutOfContainer(box);
    if (!standing) return;
    const view = await opened.openFolderBox(
      standing,
      (target) => controller.openItem(folderItemInput({ worldId: shown, objectId: target.id, title: target.name })),
      force,
    );
    if (view) void store.getState().acknowledgeManagedNewItems(standing.id);
  };

  /** A double-clicked poster: terminals, display posters, YouTube videos and source documents open as
   *  items; the core launches the rest (a plain website poster opens in the browser, a source without a
   *  document or video opens with its default program). */
  const launchPoster = async (posterId: string) => {
    const s = store.getState();
    const shown = s.room?.id;
    const poster = (s.floorPlan?.wallPosters ?? []).find((candidate) => candidate.id === posterId) as
      LaunchedPoster | undefined;
    if (!shown || !poster) return;
    const chosen = posterItemInput(poster, shown, (address) => youtubeVideoId(address) !== null);
    if (chosen) {
      if (chosen.releaseLook) exitLookMode();
      if (chosen.toggleWallVideo) startingVideos.add(poster.id);
      await controller.openItem(chosen.input);
      if (chosen.toggleWallVideo) {
        const result = await wallVideoManager.toggle(poster.id);
        const title = poster.title;
        notify(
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
      notify(WORLD_LINK_ONLY);
      return;
    }
    try {
      await client.launchWallPoster({ id: poster.id });
    } catch (failure) {
      playCue("error");
      notify(messageOf(failure, OPEN_FAILED));
    }
  };

  return { openBox, launchPoster, openFileEntry };
}
