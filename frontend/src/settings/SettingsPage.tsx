// The settings page: build information and every preference, one card each. Controls saved at once
// (graphics, sound, language, theme, the movement sliders at the end of their gesture) show the stored
// value after the reply; forms keep their edits until saved.

import "../client/screenTexts";
import { useEffect, useRef } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import type { InterfaceStore } from "../store/interfaceState";
import { AboutCard } from "./AboutCard";
import { GraphicsCard } from "./GraphicsCard";
import { IncomingPlaceCard } from "./IncomingPlaceCard";
import { LanguageCard } from "./LanguageCard";
import { LightingCard } from "./LightingCard";
import { MasterPasswordCard } from "./MasterPasswordCard";
import { MovementCard } from "./MovementCard";
import { OpenItemsCard } from "./OpenItemsCard";
import { PresenceCard, type PresenceSettingsPort } from "./PresenceCard";
import { VideoPlaybackCard } from "./VideoPlaybackCard";
import { WorkspaceCard } from "./WorkspaceCard";
import { WorldPasswordCard } from "./WorldPasswordCard";
import { WorldSurfacesCard } from "./WorldSurfacesCard";
import "./settings.css";
import "../dialogs/dialogs.css";

export { DEVICE_NAME_MAX, type PresenceSettingsPort } from "./PresenceCard";

export interface SettingsPageProps {
  store: InterfaceStore;
  onClose(): void;
  presence?: PresenceSettingsPort;
}

export default function SettingsPage({ store, onClose, presence }: SettingsPageProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const room = state.room;
  const busy = state.busyId !== null;
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), []);

  return (
    <div
      className="vt-panel-slot vt-settings"
      role="dialog"
      aria-modal="true"
      aria-label={message("Settings")}
      data-panel="settings"
    >
      <header className="vt-help-head">
        <h1>{message("Settings")}</h1>
        <button ref={back} type="button" className="vt-primary" onClick={onClose}>
          ← {t("helpPage.backToTheWorld")}
        </button>
      </header>
      <AboutCard store={store} />
      <GraphicsCard store={store} />
      <PresenceCard presence={presence} busy={busy} />
      <LightingCard store={store} />
      {room && <WorldSurfacesCard key={room.id} store={store} room={room} />}
      <IncomingPlaceCard store={store} />
      <MovementCard store={store} />
      <VideoPlaybackCard store={store} />
      <OpenItemsCard store={store} />
      <LanguageCard store={store} />
      {room && <WorldPasswordCard key={room.id} store={store} room={room} />}
      <MasterPasswordCard store={store} />
      <WorkspaceCard store={store} />
    </div>
  );
}
