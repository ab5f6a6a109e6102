// Opening a local world: a protected one asks for its password first (and so does a protected active
// world the core left locked, once per locked id); the others open at once.

import { useCallback, useEffect, useRef, useState } from "react";
import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import type { WorldEntry } from "../worldEntry";

export function useWorldOpening(store: InterfaceStore, entry: WorldEntry, playCue: (cue: SoundCue) => void) {
  const [passwordWorldId, setPasswordWorldId] = useState<string | null>(null);

  const lockedRoomId = useStore(store, (s) => s.lockedRoomId);
  const lockedAsked = useRef<string | null>(null);
  useEffect(() => {
    if (lockedRoomId && lockedAsked.current !== lockedRoomId) {
      lockedAsked.current = lockedRoomId;
      setPasswordWorldId(lockedRoomId);
    }
  }, [lockedRoomId]);

  const openWorld = useCallback(
    (worldId: string) => {
      const current = store.getState();
      const known =
        current.rooms.find((room) => room.id === worldId) ?? current.availableWorlds.find((w) => w.id === worldId);
      if (known?.passwordProtected) setPasswordWorldId(worldId);
      else void entry.open(worldId);
    },
    [entry, store],
  );

  const unlockWorld = useCallback(
    async (worldId: string, password: string) => {
      if (await entry.open(worldId, password)) {
        playCue("teleport");
        return null;
      }
      const failure = store.getState().error;
      // A wrong password is told inside the dialog, not as well in the notice area.
      if (failure?.code === "permission_denied") store.getState().clearError();
      return failure?.code ?? "io";
    },
    [entry, store, playCue],
  );

  const closePassword = useCallback(() => setPasswordWorldId(null), []);

  return { passwordWorldId, openWorld, unlockWorld, closePassword };
}
