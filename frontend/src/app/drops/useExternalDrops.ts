// Folders and files dropped onto the window from outside: the host announces each drop, the room finds
// where it lands, and the core places (or relinks) it. A drop the core keeps is always cancelled when it
// cannot be placed; anything open over the room holds drops off.

import { useCallback, useEffect } from "react";
import { useStore } from "zustand";

import { bridge, client } from "../../client";
import { say } from "../../common/say";
import type { InterfaceStore } from "../../store/interfaceState";
import type { CommandError } from "../../store/records";
import type { SoundCue } from "../../store/services";
import type { Placement } from "../../store/viewState";
import { asCommandError } from "../commands/commandError";
import { useView, type ViewStore } from "../shell/viewStore";

const UNREADABLE = "Vantarel could not read the folder contents.";

export interface ExternalDropOptions {
  store: InterfaceStore;
  views: ViewStore;
  /** Something of the view is open over the room (a card, dialog, panel, reader, portal or an internet
   *  world); the store's own reasons (loading, no world shown, busy) are added here. */
  viewBlocks: boolean;
  playCue(cue: SoundCue): void;
}

export function useExternalDrops({ store, views, viewBlocks, playCue }: ExternalDropOptions) {
  const { dispatch } = views.getState();
  const dropRequest = useView(views, (s) => s.view.dropRequest);
  // The drop channel lives as long as the view (a plain page without a host has none).
  useEffect(() => {
    if (!bridge()) return;
    let live = true;
    let unsubscribe: (() => Promise<void>) | null = null;
    client
      .subscribeExternalDrops((message) => {
        if (message.kind === "rejected") {
          dispatch({ type: "dropFailed", error: asCommandError(message.error, UNREADABLE) });
          playCue("error");
        } else {
          dispatch({
            type: "dropRequested",
            dropId: message.dropId,
            clientX: message.clientX,
            clientY: message.clientY,
          });
        }
      })
      .then(
        (stop) => {
          if (live) unsubscribe = stop;
          else void stop();
        },
        (failure) => {
          if (!live) return;
          dispatch({ type: "dropFailed", error: asCommandError(failure, UNREADABLE) });
          playCue("error");
        },
      );
    return () => {
      live = false;
      void unsubscribe?.();
    };
  }, [dispatch, playCue]);

  const cancelDrop = useCallback(
    (dropId: string, message: string | null) => {
      void client.cancelExternalDrop({ dropId }).catch(() => undefined);
      if (message) {
        dispatch({ type: "dropFailed", error: { code: "validation", message: say(message) } as CommandError });
        playCue("error");
      } else dispatch({ type: "dropSettled" });
    },
    [dispatch, playCue],
  );

  const storeBlocks = useStore(store, (s) => s.loading || !s.room || !s.floorPlan || s.busyId !== null);
  const blocked = viewBlocks || storeBlocks;
  useEffect(() => {
    if (dropRequest && blocked)
      cancelDrop(dropRequest.dropId, "Close the open panel, then drag one folder or file into the 3D world.");
  }, [dropRequest, blocked, cancelDrop]);

  const placeDrop = useCallback(
    async (dropId: string, placement: Placement | null, boxId: string | null) => {
      if (views.getState().view.dropRequest?.dropId !== dropId) return;
      if (!placement && !boxId) return cancelDrop(dropId, "Drag the folder or file inside the visible 3D world.");
      dispatch({ type: "dropSettled" });
      const s = store.getState();
      const done = boxId
        ? await s.relinkExternalDrop(dropId, boxId)
        : await s.addExternalDrop(dropId, placement!.gridX, placement!.gridY, placement!.gridZ);
      if (!done) void client.cancelExternalDrop({ dropId }).catch(() => undefined);
    },
    [store, views, dispatch, cancelDrop],
  );

  /** The pending drop (if any) goes without a word, as when the local room is left. */
  const cancelPending = useCallback(() => {
    const pending = views.getState().view.dropRequest;
    if (pending) cancelDrop(pending.dropId, null);
  }, [views, cancelDrop]);

  return { blocked, placeDrop, cancelPending };
}
