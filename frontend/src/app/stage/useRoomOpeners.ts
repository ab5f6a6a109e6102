// Opening what the room shows, from the room itself or from quick search: an entry of the opened box's
// shown page, and a poster (a program docks, an internet world with an address is entered, everything
// else opens as an item or through the core).

import { useCallback } from "react";

import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewStore } from "../shell/viewStore";

export interface RoomOpenerOptions {
  store: InterfaceStore;
  views: ViewStore;
}

export function useRoomOpeners({ store, views }: RoomOpenerOptions) {
  const openShownEntry = useCallback(
    (entryId: string, kind: "directory" | "file") => {
      const opened = views.getState().parts.workspace?.opened;
      const found = opened?.unpacked?.entries.find((e) => e.id === entryId && e.kind === kind);
      if (opened && found) opened.openEntry(found);
    },
    [views],
  );

  const launchPoster = useCallback(
    (posterId: string) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId);
      const internetAddress = (poster as { internetTargetUrl?: string | null } | undefined)?.internetTargetUrl;
      const { programPortal, internet, workspace } = views.getState().parts;
      if (poster?.kind === "program") void programPortal?.launch(posterId);
      else if (poster?.kind === "internet_world" && internetAddress)
        void internet?.enterInternetWorld(internetAddress, "poster");
      else void workspace?.launchPoster(posterId);
    },
    [store, views],
  );

  return { openShownEntry, launchPoster };
}
