// The world selector over the room: a protected world opens through its password dialog, another world
// opens and closes the selector, and another device's saved session of this world can be taken over.

import "../../client/screenTexts";
import { useCallback } from "react";

import { usePortableSessions } from "../../presence/useDevicePresence";
import type { InterfaceStore } from "../../store/interfaceState";
import type { SoundCue } from "../../store/services";
import WorldSelector from "../../worlds/WorldSelector";
import type { ViewStore } from "../shell/viewStore";
import type { WorldEntry } from "../worldEntry";

export interface WorldSelectorPanelProps {
  store: InterfaceStore;
  entry: WorldEntry;
  shownWorldId: string | null;
  views: ViewStore;
  openWorld(worldId: string): void;
  onClose(): void;
  notify(text: string): void;
  playCue(cue: SoundCue): void;
}

/** Loaded with the world selector itself, the first time it opens. */
export default function WorldSelectorPanel({
  store,
  entry,
  shownWorldId,
  views,
  openWorld,
  onClose,
  notify,
  playCue,
}: WorldSelectorPanelProps) {
  const sessions = usePortableSessions(true, shownWorldId);
  const resumeSession = useCallback(
    async (sessionRef: string, worldId: string) => {
      if (!(await views.getState().parts.workspace?.controller.resumePortableSession(sessionRef, worldId))) {
        playCue("error");
        return false;
      }
      notify("The other device session was restored safely. Unavailable sources remain visible for relinking.");
      onClose();
      return true;
    },
    [views, notify, playCue, onClose],
  );
  return (
    <WorldSelector
      store={store}
      onClose={onClose}
      onOpenWorld={(worldId) => {
        const known = store.getState().rooms.find((room) => room.id === worldId);
        if (known?.passwordProtected) {
          onClose();
          return openWorld(worldId);
        }
        void entry.open(worldId).then((done) => done && onClose());
      }}
      enterBy={(action) => entry.enterBy(action)}
      sessions={sessions}
      onResumeSession={resumeSession}
    />
  );
}
