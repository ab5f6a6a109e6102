// The room dialog the application view has open, bound to the shown world in the store: the poster
// studio or window-wall dialog for a wall side, the door dialog, the locked-door dialog, the ceiling
// dialog and the create dialog. Loaded on first use.

import "../client/screenTexts";
import { useStore } from "zustand";

import { client, report } from "../client";
import { shownRoomSegments } from "../store/roomBinding";
import type { Dialog } from "../store/viewState";
import type { InterfaceStore } from "../store/interfaceState";
import type { DoorLockDto, WallPosterDto } from "../store/records";
import { CreateManagedDialog } from "./CreateManagedDialog";
import { DoorDialog, LockedDoorDialog } from "./DoorDialogs";
import PosterStudio from "./PosterStudio";
import { freeWallFaces, posterOnFace, type StudioPoster, type WallSide } from "./roomDialogRules";
import { CeilingDialog, WindowWallDialog } from "./SurfaceDialogs";
import "./dialogs.css";

export type RoomDialog = Extract<
  Dialog,
  { kind: "doorSettings" | "wallSettings" | "ceiling" | "managedCreation" | "doorUnlock" }
>;

export interface RoomDialogSlotProps {
  store: InterfaceStore;
  dialog: RoomDialog;
  onClose(): void;
  /** Opens the settings page in place of the dialog. */
  onOpenSettings(): void;
  /** The right answer at a locked door, with how long the door stays open. */
  onUnlocked(segmentId: string, seconds: number): void;
}

const loadArtwork = (posterId: string) =>
  client.getPosterArtwork({ posterId }).catch((failure) => {
    report("frontend.posters", "get_wall_poster_artwork_data_url", failure);
    return null;
  });

export default function RoomDialogSlot({ store, dialog, onClose, onOpenSettings, onUnlocked }: RoomDialogSlotProps) {
  const room = useStore(store, (state) => state.room);
  const floorPlan = useStore(store, (state) => state.floorPlan);
  const preferences = useStore(store, (state) => state.preferences);
  const worlds = useStore(store, (state) => state.rooms);
  const busy = useStore(store, (state) => state.busyId !== null);
  if (!room || !floorPlan) return null;
  const s = () => store.getState();
  const segments = shownRoomSegments(room, floorPlan);
  const posters = (floorPlan.wallPosters ?? []) as StudioPoster[];
  const lockOf = (id: string) =>
    ((floorPlan.doorLocks as DoorLockDto[] | undefined) ?? []).find((lock) => lock.segmentId === id) ?? null;

  switch (dialog.kind) {
    case "ceiling":
      return (
        <CeilingDialog
          world={room}
          busy={busy}
          onSave={(color, style) => s().setCeilingSurface(color, style)}
          onClose={onClose}
        />
      );
    case "managedCreation": {
      const { gridX, gridY, gridZ } = dialog.placement;
      return (
        <CreateManagedDialog
          itemKind={dialog.itemKind}
          busy={busy}
          onCreate={(name) =>
            dialog.itemKind === "directory"
              ? s().addManagedFolder(name, gridX, gridY, gridZ)
              : s().addManagedFile(name, gridX, gridY, gridZ)
          }
          onClose={onClose}
        />
      );
    }
    case "doorUnlock": {
      const lock = lockOf(dialog.segmentId);
      if (!lock) return null;
      return (
        <LockedDoorDialog
          lock={lock}
          busy={busy}
          onVerify={async (answer) => (await s().verifyDoorAnswer(dialog.segmentId, answer)) === true}
          onReveal={async (master) => {
            const code = await s().revealDoorAnswer(dialog.segmentId, master);
            return typeof code === "string" ? code : null;
          }}
          onUnlocked={() => onUnlocked(dialog.segmentId, lock.timeoutSeconds)}
          onClose={onClose}
        />
      );
    }
    case "doorSettings": {
      const door = segments.find((segment) => segment.id === dialog.segmentId && segment.kind === "door");
      if (!door || !preferences) return null;
      return (
        <DoorDialog
          key={door.id}
          door={door}
          lock={lockOf(door.id)}
          masterPasswordConfigured={preferences.masterPasswordConfigured}
          worlds={worlds}
          currentWorldId={room.id}
          busy={busy}
          actions={{
            updateDoorLabel: (...args) => s().updateDoorLabel(...args),
            setDoorPortal: (...args) => s().setDoorPortal(...args),
            configureDoorLock: (...args) => s().configureDoorLock(...args),
            removeDoorLock: (...args) => s().removeDoorLock(...args),
          }}
          onOpenSettings={onOpenSettings}
          onClose={onClose}
        />
      );
    }
    case "wallSettings": {
      const side = dialog.side as WallSide;
      const segment = segments.find((candidate) => candidate.id === dialog.segmentId);
      if (!segment) return null;
      if (segment.kind === "window")
        return (
          <WindowWallDialog
            segment={segment}
            side={side}
            busy={busy}
            onSave={(negative, positive) => s().updateWallColors(segment.id, negative, positive)}
            onClose={onClose}
          />
        );
      if (segment.kind !== "wall") return null;
      const poster = posterOnFace(posters, segment.id, side);
      const freeFaces = freeWallFaces(segments, posters, poster?.segmentId ?? segment.id, side, poster?.id ?? null);
      const stored = (id: string) =>
        ((s().floorPlan?.wallPosters ?? []) as WallPosterDto[]).find((candidate) => candidate.id === id) ?? null;
      return (
        <PosterStudio
          key={`${segment.id}:${side}`}
          segment={segment}
          side={side}
          poster={poster}
          freeFaces={freeFaces}
          busy={busy}
          actions={{
            saveWallPoster: (input) => s().saveWallPoster(input),
            updateSourceWallPosterAppearance: (input) => s().updateSourceWallPosterAppearance(input),
            choosePosterArtwork: (id, revision) => s().choosePosterArtwork(id, revision),
            removePosterArtwork: async (id, revision) =>
              (await s().removePosterArtwork(id, revision)) ? stored(id) : null,
            removeWallPoster: (target) => s().removeWallPoster(target),
            updateWallColors: (id, negative, positive) => s().updateWallColors(id, negative, positive),
            loadArtwork: loadArtwork,
            launchWallPoster: (id) =>
              void client
                .launchWallPoster({ id })
                .catch((failure) => report("frontend.posters", "launch_wall_poster", failure)),
          }}
          onClose={onClose}
        />
      );
    }
  }
}
