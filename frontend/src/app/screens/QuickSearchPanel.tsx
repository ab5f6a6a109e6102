// Quick search over what the shown world holds: a world opens, an entry of the opened box opens, a box or
// poster is walked to (through the lock check) and then opened or launched, a public address is entered.

import { useCallback, useEffect, useMemo } from "react";
import { useStore } from "zustand";

import { say } from "../../common/say";
import { boxApproachSpot, posterApproachSpot } from "../../room/approachSpots";
import type { PosterOnWall } from "../../room/posterLayout";
import QuickSearch from "../../search/QuickSearch";
import { searchItems, type SearchItem } from "../../search/searchRules";
import { posterPlace } from "../../search/searchTargets";
import type { InterfaceStore } from "../../store/interfaceState";
import { shownRoomSegments, walkableIn } from "../../store/roomBinding";
import type { useOpenItems } from "../../workspace/useOpenItems";
import { playerPoseOf, type ViewStore } from "../shell/viewStore";

export interface QuickSearchPanelProps {
  store: InterfaceStore;
  views: ViewStore;
  openedBox: ReturnType<typeof useOpenItems>["opened"]["unpacked"];
  onClose(): void;
  /** Everything over the room closes before quick search moves the player or leaves the world. */
  closeEverything(): void;
  openWorld(worldId: string): void;
  openShownEntry(entryId: string, kind: "directory" | "file"): void;
  launchPoster(posterId: string): void;
  enterInternet(address: string): void;
}

/** Loaded with quick search itself, the first time it opens. */
export default function QuickSearchPanel({
  store,
  views,
  openedBox,
  onClose,
  closeEverything,
  openWorld,
  openShownEntry,
  launchPoster,
  enterInternet,
}: QuickSearchPanelProps) {
  // What the list shows of each box's item is checked again as the search opens: a file removed behind
  // the program's back shows as missing, not as it was when last looked at.
  useEffect(() => {
    void store.getState().refreshSourceStatuses();
  }, [store]);
  const room = useStore(store, (s) => s.room);
  const boxes = useStore(store, (s) => s.boxes);
  const floorPlan = useStore(store, (s) => s.floorPlan);
  const rooms = useStore(store, (s) => s.rooms);
  const items = useMemo(() => {
    if (!room) return [];
    return searchItems(
      {
        worldId: room.id,
        worldName: room.name,
        boxes,
        posters: (floorPlan?.wallPosters ?? []) as never,
        worlds: rooms,
        openedPage: openedBox
          ? {
              boxName: boxes.find((box) => box.id === openedBox.boxId)?.name ?? null,
              folderName: openedBox.folderName,
              entries: openedBox.entries,
            }
          : null,
      },
      say,
    );
  }, [room, boxes, floorPlan, rooms, openedBox]);

  const activate = useCallback(
    (result: SearchItem) => {
      const s = store.getState();
      const split = result.id.indexOf(":");
      const kind = result.id.slice(0, split);
      const id = result.id.slice(split + 1);
      if (!s.room || !s.floorPlan) return;
      const { gridWidth, gridDepth } = s.room;
      const { teleports, workspace } = views.getState().parts;
      const player = playerPoseOf(views) ?? {
        x: s.room.playerX,
        z: s.room.playerZ,
        yaw: s.room.playerYaw,
      };
      const fits = walkableIn(s.room, s.floorPlan, s.boxes);
      switch (kind) {
        case "room":
          closeEverything();
          return openWorld(id);
        case "folder-entry":
        case "file-entry": {
          onClose();
          return openShownEntry(id, kind === "folder-entry" ? "directory" : "file");
        }
        case "box": {
          const box = s.boxes.find((candidate) => candidate.id === id);
          if (!box) return;
          const pose = boxApproachSpot(box, player, fits, gridWidth, gridDepth);
          closeEverything();
          return teleports?.teleport(pose, () => void workspace?.openBox(box, true));
        }
        case "poster": {
          const poster = (s.floorPlan.wallPosters ?? []).find((candidate) => candidate.id === id);
          if (!poster) return;
          const place = posterPlace(
            poster as unknown as PosterOnWall & { kind?: string },
            shownRoomSegments(s.room, s.floorPlan),
            gridWidth,
            gridDepth,
          );
          const pose = posterApproachSpot(place, fits, gridWidth, gridDepth);
          if (!pose) {
            onClose();
            return launchPoster(id);
          }
          closeEverything();
          return teleports?.teleport(pose, () => launchPoster(id));
        }
      }
    },
    [store, views, onClose, closeEverything, openWorld, launchPoster, openShownEntry],
  );

  return (
    <QuickSearch
      items={items}
      onActivate={activate}
      onOpenPublicAddress={(address) => {
        closeEverything();
        enterInternet(address);
      }}
      onClose={onClose}
    />
  );
}
