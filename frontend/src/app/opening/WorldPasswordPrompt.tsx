import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";
import { WorldPasswordDialog } from "../WorldPasswordDialog";

export interface WorldPasswordPromptProps {
  store: InterfaceStore;
  worldId: string;
  onUnlock(worldId: string, password: string): Promise<string | null>;
  onClose(): void;
}

/** The password dialog for the world being opened, named as the lists know it. */
export function WorldPasswordPrompt({ store, worldId, onUnlock, onClose }: WorldPasswordPromptProps) {
  const world = useStore(
    store,
    (s) => s.rooms.find((room) => room.id === worldId) ?? s.availableWorlds.find((known) => known.id === worldId),
  );
  const busy = useStore(store, (s) => s.busyId === "world");
  const shown = world ?? { id: worldId, name: "" };
  return (
    <WorldPasswordDialog
      world={shown}
      busy={busy}
      onUnlock={(password) => onUnlock(shown.id, password)}
      onClose={onClose}
    />
  );
}
