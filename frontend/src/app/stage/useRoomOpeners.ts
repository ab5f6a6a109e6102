// Opening what the room shows, from the room itself or from quick search: an entry of the opened box's
// shown page, and a poster (a program docks, an internet world with an address is entered, everything
// else opens as an item or through the core).

import { useCallback, type RefObject } from "react";

import type { InterfaceStore } from "../../store/interfaceState";
import type { useOpenItems } from "../../workspace/useOpenItems";
import type { InternetTransition } from "../useInternetTransition";

export interface RoomOpenerOptions {
  store: InterfaceStore;
  workspace: RefObject<ReturnType<typeof useOpenItems>>;
  programPortal: RefObject<{ launch(posterId: string): Promise<void> } | null>;
  internet: RefObject<InternetTransition | null>;
}

export function useRoomOpeners({ store, workspace, programPortal, internet }: RoomOpenerOptions) {
  const openShownEntry = useCallback(
    (entryId: string, kind: "directory" | "file") => {
      const opened = workspace.current.opened;
      const found = opened.unpacked?.entries.find((e) => e.id === entryId && e.kind === kind);
      if (found) opened.openEntry(found);
    },
    [workspace],
  );

  const launchPoster = useCallback(
    (posterId: string) => {
      const poster = store.getState().floorPlan?.wallPosters?.find((candidate) => candidate.id === posterId);
      const internetAddress = (poster as { internetTargetUrl?: string | null } | undefined)?.internetTargetUrl;
      if (poster?.kind === "program") void programPortal.current?.launch(posterId);
      else if (poster?.kind === "internet_world" && internetAddress)
        void internet.current?.enterInternetWorld(internetAddress, "poster");
      else void workspace.current.launchPoster(posterId);
    },
    [store, workspace, programPortal, internet],
  );

  return { openShownEntry, launchPoster };
}
