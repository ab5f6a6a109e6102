// The world selector: choose the world to walk in and manage worlds (copy, export, protect, delete,
// restore a backup, import, create, build from a folder). Every action is a store action; a size, password
// or confirmation that breaks its rule is never sent.

import { useEffect, useRef, useState } from "react";
import { Shield } from "lucide-react";
import { useStore } from "zustand";

import { shownName } from "../client/shownNames";
import { useTexts } from "../common/texts";
import { worldApartText, worldsSharingNames } from "../common/worldsApart";
import type { InterfaceStore } from "../store/interfaceState";
import type { WorldDto } from "../store/records";
import type { PortableSessionSummary } from "../presence/useDevicePresence";
import { BackupsSection } from "./BackupsSection";
import { ContinueSection } from "./ContinueSection";
import { NewWorldSections } from "./NewWorldSections";
import { freshPanel, ProtectedMark, savedAtText, type PanelKind, type PanelState } from "./worldFields";
import { WorldPanel } from "./WorldPanels";
import "./worlds.css";

export interface WorldSelectorProps {
  store: InterfaceStore;
  onClose(): void;
  /** Opens a world (a protected one through its password dialog); resolves whether it opened. */
  onOpenWorld(worldId: string): void;
  /** Runs an action that enters a new world (pose flushed first, teleport sound after). */
  enterBy(action: () => Promise<boolean>): Promise<boolean>;
  /** Other devices' saved sessions of the current world. */
  sessions?: readonly PortableSessionSummary[];
  /** Takes one of those sessions over; resolves whether it was restored. */
  onResumeSession?(sessionRef: string, worldId: string): Promise<boolean>;
}

export default function WorldSelector({
  store,
  onClose,
  onOpenWorld,
  enterBy,
  sessions = [],
  onResumeSession,
}: WorldSelectorProps) {
  const busy = useStore(store, (state) => state.busyId !== null);
  const worlds = useStore(store, (state) => state.rooms);
  const currentId = useStore(store, (state) => state.room?.id ?? null);
  const language = useStore(store, (state) => state.preferences?.language);
  const { t, message } = useTexts();
  const [panel, setPanel] = useState<PanelState | null>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const sharedNames = worldsSharingNames(worlds);

  useEffect(() => {
    closeButton.current?.focus();
    void store.getState().refreshWorldBackups();
  }, [store]);

  // A panel never outlives its world.
  const panelWorld = panel ? worlds.find((w) => w.id === panel.worldId) : undefined;
  useEffect(() => {
    if (panel && !panelWorld) setPanel(null);
  }, [panel, panelWorld]);

  const edit = (change: Partial<PanelState>) => setPanel((p) => (p ? { ...p, ...change } : p));
  const toggle = (kind: PanelKind, world: WorldDto) =>
    setPanel((p) => (p && p.kind === kind && p.worldId === world.id ? null : freshPanel(kind, world)));

  const opened = (done: boolean) => {
    if (done) onClose();
  };

  return (
    <div
      className="vt-panel-slot vt-worlds"
      role="dialog"
      aria-modal="true"
      aria-label={t("worldSelector.chooseAWorld")}
      data-panel="worldSelector"
    >
      <header className="vt-help-head">
        <h1>{t("worldSelector.chooseAWorld")}</h1>
        <button ref={closeButton} type="button" aria-label={t("worldSelector.closeWorldSelector")} onClick={onClose}>
          ×
        </button>
      </header>
      <p>
        {t("worldSelector.openAWorldOrUse")}
        <strong>{t("worldSelector.security")}</strong>
        {message(" to protect it with a password. Removing a world never removes real files or folders.")}
      </p>

      {sessions.length > 0 && (
        <ContinueSection
          sessions={sessions}
          worlds={worlds}
          busy={busy}
          language={language}
          onResumeSession={onResumeSession}
        />
      )}

      <section aria-label={t("worldSelector.worlds")}>
        <h2>{t("worldSelector.worlds")}</h2>
        <ul className="vt-worlds-list">
          {worlds.map((world) => (
            <li key={world.id} data-world={world.name}>
              <div className="vt-worlds-row">
                <button
                  type="button"
                  className="vt-worlds-open"
                  disabled={busy || world.id === currentId}
                  onClick={() => onOpenWorld(world.id)}
                >
                  <span>
                    {world.passwordProtected && <ProtectedMark label={t("startupWorldPicker.passwordProtected")} />}
                    {shownName(world.name)}
                  </span>
                  <small>
                    {world.gridWidth} × {world.gridDepth} m
                  </small>
                  {sharedNames.has(world.id) && (
                    <small className="vt-worlds-apart">
                      {worldApartText(t, world, { size: false, date: (ms) => savedAtText(language, ms) })}
                    </small>
                  )}
                  <small>
                    {world.id === currentId
                      ? message("Current world")
                      : world.passwordProtected
                        ? t("worldSelector.password")
                        : message("Open")}
                  </small>
                </button>
                <button
                  type="button"
                  aria-label={t("worldSelector.copyValue", { value0: world.name })}
                  onClick={() => toggle("copy", world)}
                >
                  {t("worldSelector.copy")}
                </button>
                <button
                  type="button"
                  aria-label={t("worldSelector.exportValue", { value0: world.name })}
                  onClick={() => toggle("export", world)}
                >
                  {t("worldSelector.export")}
                </button>
                <button
                  type="button"
                  aria-label={t("worldSelector.manageSecurityForValue", { value0: world.name })}
                  onClick={() => toggle("security", world)}
                >
                  <Shield size={14} aria-hidden="true" className="vt-worlds-icon" /> {t("worldSelector.security")}
                </button>
                <button
                  type="button"
                  aria-label={t("worldSelector.deleteValue", { value0: world.name })}
                  onClick={() => toggle("delete", world)}
                >
                  {t("worldSelector.delete")}
                </button>
              </div>
              {panel && panel.worldId === world.id && (
                <WorldPanel
                  store={store}
                  world={world}
                  panel={panel}
                  edit={edit}
                  close={() => setPanel(null)}
                  busy={busy}
                  enterBy={enterBy}
                  opened={opened}
                  worldCount={worlds.length}
                  currentId={currentId}
                  onClose={onClose}
                />
              )}
            </li>
          ))}
        </ul>
      </section>

      <BackupsSection store={store} enterBy={enterBy} opened={opened} />
      <NewWorldSections store={store} busy={busy} enterBy={enterBy} opened={opened} />
      <p>{t("worldSelector.pressQAgainToCloseThisPageAnd")}</p>
    </div>
  );
}
