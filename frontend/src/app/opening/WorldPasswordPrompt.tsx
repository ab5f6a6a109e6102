import { useStore } from "zustand";

import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { onDemand } from "../../common/onDemand";
import type { InterfaceStore } from "../../store/interfaceState";

// The dialog's code (with the modal frame and its styles) loads when a locked world is first opened, or
// once the room's first frame is on the screen; the dialog shows as soon as it is there.
const dialog = onDemand(() => import("../WorldPasswordDialog").then((module) => module.WorldPasswordDialog));
const WorldPasswordDialog = dialog.Component;
afterFirstRoomFrame(dialog.preload);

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
