// The world selector: choose the world to walk in and manage worlds (copy, export, protect, delete,
// restore a backup, import, create, build from a folder). Every action is a store action; a size, password
// or confirmation that breaks its rule is never sent.

import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { Lock, Shield } from "lucide-react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import type { InterfaceStore } from "../store/interfaceState";
import type { WorldDto } from "../store/records";
import type { PortableSessionSummary } from "../presence/useDevicePresence";
import {
  canDeleteWorld,
  canSetPassword,
  copyNameFor,
  newWorldProblem,
  PASSWORD_MAX,
  recoveryNameFor,
  WORLD_NAME_MAX,
  WORLD_NAME_RULE,
  WORLD_SIZE_RULE,
  WORLD_SIZE_MAX,
  WORLD_SIZE_MIN,
  worldSize,
} from "./worldForms";
import "./worlds.css";
import { shownName } from "../client/shownNames";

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

type PanelKind = "copy" | "export" | "security" | "delete";

interface PanelState {
  kind: PanelKind;
  worldId: string;
  name: string;
  password: string;
  current: string;
  next: string;
  repeat: string;
  mismatch: boolean;
  confirm: string;
  includeSources: boolean;
  includeGuide: boolean;
}

const freshPanel = (kind: PanelKind, world: WorldDto): PanelState => ({
  kind,
  worldId: world.id,
  name: copyNameFor(world.name),
  password: "",
  current: "",
  next: "",
  repeat: "",
  mismatch: false,
  confirm: "",
  includeSources: false,
  includeGuide: false,
});

function Field(props: {
  label: string;
  value: string;
  onChange(value: string): void;
  type?: string;
  maxLength?: number;
  autoFocus?: boolean;
  extra?: Record<string, string | number>;
  /** Why the value cannot be sent, shown beside the field. */
  problem?: string | null;
}) {
  const problemId = useId();
  return (
    <label className="vt-worlds-field">
      <span>{props.label}</span>
      <input
        type={props.type ?? "text"}
        value={props.value}
        maxLength={props.maxLength}
        autoFocus={props.autoFocus}
        spellCheck={false}
        autoComplete={props.type === "password" ? "off" : undefined}
        aria-invalid={props.problem ? true : undefined}
        aria-describedby={props.problem ? problemId : undefined}
        onChange={(event) => props.onChange(event.target.value)}
        {...props.extra}
      />
      {props.problem && (
        <small id={problemId} className="vt-field-problem">
          {props.problem}
        </small>
      )}
    </label>
  );
}

export default function WorldSelector({
  store,
  onClose,
  onOpenWorld,
  enterBy,
  sessions = [],
  onResumeSession,
}: WorldSelectorProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const busy = state.busyId !== null;
  const worlds = state.rooms;
  const currentId = state.room?.id ?? null;
  const [panel, setPanel] = useState<PanelState | null>(null);
  const [restore, setRestore] = useState<{ backupId: string; name: string; password: string } | null>(null);
  const [newName, setNewName] = useState("");
  const [width, setWidth] = useState("200");
  const [depth, setDepth] = useState("200");
  const [building, setBuilding] = useState(false);
  const [resuming, setResuming] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);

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

  const submit = (event: FormEvent, run: () => void) => {
    event.preventDefault();
    run();
  };

  const copyPanel = (world: WorldDto, p: PanelState): ReactNode => {
    const allowed = !busy && p.name.trim() !== "" && (!world.passwordProtected || p.password !== "");
    return (
      <form
        className="vt-worlds-panel"
        aria-label={t("worldSelector.copyValue", { value0: world.name })}
        onSubmit={(e) =>
          submit(e, () => {
            if (!allowed) return;
            void enterBy(() =>
              store.getState().copyWorld(world.id, p.name.trim(), world.passwordProtected ? p.password : null),
            ).then(opened);
          })
        }
      >
        <h3>
          {message("Copy ")}
          {shownName(world.name)}
        </h3>
        <p>
          {message(
            "Vantarel copies the complete visual layout and keeps source objects as read-only references to the same real files and folders. The copy starts unprotected; world passwords, door locks, and saved player and document reading positions are not copied.",
          )}
        </p>
        <Field
          label={t("worldSelector.nameForTheCopy")}
          value={p.name}
          maxLength={WORLD_NAME_MAX}
          autoFocus
          onChange={(name) => edit({ name })}
        />
        {world.passwordProtected && (
          <Field
            label={t("worldSelector.currentWorldPassword")}
            type="password"
            value={p.password}
            maxLength={PASSWORD_MAX}
            onChange={(password) => edit({ password })}
          />
        )}
        <div className="vt-worlds-buttons">
          <button type="button" onClick={() => setPanel(null)}>
            {t("worldSelector.cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={!allowed}>
            {t("worldSelector.copyAndOpen")}
          </button>
        </div>
      </form>
    );
  };

  const securityPanel = (world: WorldDto, p: PanelState): ReactNode => {
    const allowed = !busy && canSetPassword(world.passwordProtected, p.current, p.next);
    return (
      <form
        className="vt-worlds-panel"
        aria-label={t("worldSelector.manageSecurityForValue", { value0: world.name })}
        onSubmit={(e) =>
          submit(e, () => {
            if (!allowed) return;
            if (p.next !== p.repeat) return edit({ mismatch: true });
            void store
              .getState()
              .setWorldPasswordForRoom(world.id, world.passwordProtected ? p.current : null, p.next)
              .then((done) => done && setPanel(null));
          })
        }
      >
        <h3>
          {world.passwordProtected
            ? t("worldSelector.changeThePasswordForValue", { value0: world.name })
            : t("worldSelector.protectValue", { value0: world.name })}
        </h3>
        <p>{message("A password must contain 8 to 128 characters. Vantarel cannot recover a forgotten password.")}</p>
        {world.passwordProtected && (
          <Field
            label={t("worldSelector.currentPassword")}
            type="password"
            value={p.current}
            maxLength={PASSWORD_MAX}
            autoFocus
            onChange={(current) => edit({ current })}
          />
        )}
        <Field
          label={t("worldSelector.newPassword")}
          type="password"
          value={p.next}
          maxLength={PASSWORD_MAX}
          autoFocus={!world.passwordProtected}
          onChange={(next) => edit({ next, mismatch: false })}
        />
        <Field
          label={t("worldSelector.repeatNewPassword")}
          type="password"
          value={p.repeat}
          maxLength={PASSWORD_MAX}
          onChange={(repeat) => edit({ repeat, mismatch: false })}
        />
        {p.mismatch && (
          <p role="alert" className="vt-worlds-error">
            {t("worldSelector.theNewPasswordsDoNotMatch")}
          </p>
        )}
        <div className="vt-worlds-buttons">
          <button type="button" onClick={() => setPanel(null)}>
            {t("worldSelector.cancel")}
          </button>
          {world.passwordProtected && (
            <button
              type="button"
              disabled={busy || p.current === ""}
              onClick={() =>
                void store
                  .getState()
                  .setWorldPasswordForRoom(world.id, p.current, null)
                  .then((done) => done && setPanel(null))
              }
            >
              {t("worldSelector.removePassword")}
            </button>
          )}
          <button type="submit" className="vt-primary" disabled={!allowed}>
            {world.passwordProtected ? t("worldSelector.changePassword") : t("worldSelector.protectWorld")}
          </button>
        </div>
      </form>
    );
  };

  const exportPanel = (world: WorldDto, p: PanelState): ReactNode => {
    const allowed = !busy && (!world.passwordProtected || p.password !== "");
    return (
      <form
        className="vt-worlds-panel"
        aria-label={t("worldSelector.exportValue", { value0: world.name })}
        onSubmit={(e) =>
          submit(e, () => {
            if (!allowed) return;
            void store
              .getState()
              .exportWorldPackage(
                world.id,
                world.passwordProtected ? p.password : null,
                p.includeSources,
                p.includeGuide,
              )
              .then((done) => done && setPanel(null));
          })
        }
      >
        <h3>
          {message("Export ")}
          {shownName(world.name)}
        </h3>
        <p>
          {message(
            "Every version-5 package uses one semantic world.json for local archives and temporary HTTPS worlds. Files and optional chunks are SHA-256 bound to one JCS snapshot digest; only world.json is required. A guide, schema and validator are optional inert companion files whose contents are ignored when the world is validated.",
          )}
        </p>
        <fieldset>
          <legend>{t("worldSelector.packageContent")}</legend>
          <label>
            <input type="radio" checked={!p.includeSources} onChange={() => edit({ includeSources: false })} />
            {t("worldSelector.worldLayoutOnly")}
          </label>
          <label>
            <input type="radio" checked={p.includeSources} onChange={() => edit({ includeSources: true })} />
            {t("worldSelector.includeFoldersAndFiles")}
          </label>
        </fieldset>
        <fieldset>
          <legend>{t("worldSelector.optionalAIBuildGuide")}</legend>
          <label>
            <input type="radio" checked={!p.includeGuide} onChange={() => edit({ includeGuide: false })} />
            {t("worldSelector.exportWithoutTheGuide")}
          </label>
          <label>
            <input type="radio" checked={p.includeGuide} onChange={() => edit({ includeGuide: true })} />
            {t("worldSelector.includeAIWORLDBUILDGUIDEMd")}
          </label>
        </fieldset>
        {p.includeSources && (
          <p className="vt-worlds-warning">
            {message(
              "This package can contain private file content. Review where you save and share it. Vantarel rejects unreadable sources, links, unsafe names, and content above its safety limits instead of creating a partial export.",
            )}
          </p>
        )}
        {world.passwordProtected && (
          <Field
            label={t("worldSelector.worldPasswordForExport")}
            type="password"
            value={p.password}
            maxLength={PASSWORD_MAX}
            onChange={(password) => edit({ password })}
          />
        )}
        <p>
          {message(
            "World passwords, door answers, native program targets, and original paths are never portable secrets. Stable portal URIs do not grant access; their destination is revalidated when opened.",
          )}
        </p>
        <div className="vt-worlds-buttons">
          <button type="button" onClick={() => setPanel(null)}>
            {t("worldSelector.cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={!allowed}>
            {t("worldSelector.saveVantarelWorld")}
          </button>
        </div>
      </form>
    );
  };

  const deletePanel = (world: WorldDto, p: PanelState): ReactNode => {
    const allowed = !busy && canDeleteWorld(worlds.length, p.confirm, world, p.password);
    const last = worlds.length <= 1;
    return (
      <form
        className="vt-worlds-panel"
        aria-label={t("worldSelector.deleteValue", { value0: world.name })}
        onSubmit={(e) =>
          submit(e, () => {
            if (!allowed) return;
            const wasCurrent = world.id === currentId;
            void store
              .getState()
              .deleteWorld(world.id, world.passwordProtected ? p.password : null)
              .then((done) => {
                if (!done) return;
                setPanel(null);
                if (wasCurrent) onClose();
              });
          })
        }
      >
        <h3>
          {message("Delete ")}
          {shownName(world.name)}?
        </h3>
        <p>
          {message(
            "The layout and references in this world will be permanently removed from Vantarel. Real files and folders are never deleted.",
          )}
        </p>
        {last ? (
          <p>{message("This is the final world. Create another world before deleting it.")}</p>
        ) : (
          <>
            {world.passwordProtected && (
              <Field
                label={t("worldSelector.worldPassword")}
                type="password"
                value={p.password}
                maxLength={PASSWORD_MAX}
                onChange={(password) => edit({ password })}
              />
            )}
            <label className="vt-worlds-field">
              <span>
                {t("worldSelector.type")}
                <strong>{shownName(world.name)}</strong>
                {t("worldSelector.toConfirm")}
              </span>
              <input
                value={p.confirm}
                spellCheck={false}
                autoFocus
                onChange={(event) => edit({ confirm: event.target.value })}
              />
            </label>
          </>
        )}
        <div className="vt-worlds-buttons">
          <button type="button" onClick={() => setPanel(null)}>
            {t("worldSelector.cancel")}
          </button>
          <button type="submit" className="vt-danger" disabled={!allowed}>
            {t("worldSelector.deleteWorldPermanently")}
          </button>
        </div>
      </form>
    );
  };

  const panels: Record<PanelKind, (world: WorldDto, p: PanelState) => ReactNode> = {
    copy: copyPanel,
    security: securityPanel,
    export: exportPanel,
    delete: deletePanel,
  };

  const widthValue = worldSize(width);
  const depthValue = worldSize(depth);
  const newWorldFault = newWorldProblem(newName, width, depth);
  const createAllowed = !busy && !building && newWorldFault === null;
  const dateText = (ms: number) =>
    new Intl.DateTimeFormat(state.preferences?.language === "nl" ? "nl-NL" : "en-GB", {
      dateStyle: "medium",
      timeStyle: "short",
    }).format(new Date(ms));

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
        <section aria-label={t("worldSelector.continueFromAnotherDevice")}>
          <h2>{t("worldSelector.continueFromAnotherDevice")}</h2>
          <p>{t("worldSelector.crossDeviceResumeSafety")}</p>
          <ul className="vt-worlds-list">
            {sessions.map((session) => (
              <li key={session.sessionRef} data-session={session.sessionRef}>
                <div className="vt-worlds-row">
                  <span className="vt-worlds-session">
                    <strong>{session.deviceName}</strong>
                    <small>
                      {t("worldSelector.resumeSessionSummary", {
                        world: worlds.find((w) => w.id === session.worldId)?.name ?? t("common.world"),
                        count: session.itemCount,
                        date: dateText(session.savedAt),
                      })}
                    </small>
                    {(session.unavailableItemCount > 0 || session.suspendedItemCount > 0) && (
                      <small>
                        {t("worldSelector.resumeSessionLimitations", {
                          unavailable: session.unavailableItemCount,
                          suspended: session.suspendedItemCount,
                        })}
                      </small>
                    )}
                  </span>
                  <button
                    type="button"
                    disabled={busy || resuming || !onResumeSession}
                    onClick={() => {
                      if (!onResumeSession) return;
                      setResuming(true);
                      void onResumeSession(session.sessionRef, session.worldId).finally(() => setResuming(false));
                    }}
                  >
                    {t("worldSelector.continueSession")}
                  </button>
                </div>
              </li>
            ))}
          </ul>
        </section>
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
              {panel && panel.worldId === world.id && panels[panel.kind](world, panel)}
            </li>
          ))}
        </ul>
      </section>

      <section aria-label={t("worldSelector.automaticWorldBackups")}>
        <h2>{t("worldSelector.automaticWorldBackups")}</h2>
        <p>
          {message(
            "Vantarel saves the active local world every five minutes when its recoverable content changed, keeps the latest five versions per world, and makes one final attempt during a normal close. Restoring creates and opens a new, unprotected world; passwords, door locks, and saved player and document reading positions are not copied.",
          )}
        </p>
        {state.worldBackups.length === 0 ? (
          <p>
            {message(
              "No automatic backup is available yet. Keep working in a local world; the first changed version is saved after five minutes or when Vantarel closes normally.",
            )}
          </p>
        ) : (
          <ul className="vt-worlds-list">
            {state.worldBackups.map((backup) => {
              const open = restore?.backupId === backup.id;
              const allowed =
                open && !busy && restore.name.trim() !== "" && (!backup.passwordProtected || restore.password !== "");
              return (
                <li key={backup.id}>
                  <div className="vt-worlds-row">
                    <span>
                      {backup.passwordProtected && <ProtectedMark label={t("startupWorldPicker.passwordProtected")} />}
                      {backup.sourceName} · {dateText(backup.createdAt)}
                    </span>
                    <button
                      type="button"
                      onClick={() =>
                        setRestore(
                          open ? null : { backupId: backup.id, name: recoveryNameFor(backup.sourceName), password: "" },
                        )
                      }
                    >
                      {open ? t("worldSelector.cancel") : t("worldSelector.restoreAsNewWorld")}
                    </button>
                  </div>
                  {open && (
                    <form
                      className="vt-worlds-panel"
                      onSubmit={(e) =>
                        submit(e, () => {
                          if (!allowed) return;
                          void enterBy(() =>
                            store
                              .getState()
                              .restoreWorldBackup(
                                backup.id,
                                restore.name.trim(),
                                backup.passwordProtected ? restore.password : null,
                              ),
                          ).then(opened);
                        })
                      }
                    >
                      <Field
                        label={t("worldSelector.nameForTheRecoveredWorld")}
                        value={restore.name}
                        maxLength={WORLD_NAME_MAX}
                        autoFocus
                        onChange={(name) => setRestore({ ...restore, name })}
                      />
                      {backup.passwordProtected && (
                        <Field
                          label={t("worldSelector.worldPasswordAtTheTimeOfThisBackup")}
                          type="password"
                          value={restore.password}
                          maxLength={PASSWORD_MAX}
                          onChange={(password) => setRestore({ ...restore, password })}
                        />
                      )}
                      <button type="submit" className="vt-primary" disabled={!allowed}>
                        {t("worldSelector.createAndOpenRecoveredWorld")}
                      </button>
                    </form>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section aria-label={t("worldSelector.importAWorldPackage")}>
        <h2>{t("worldSelector.importAWorldPackage")}</h2>
        <p>
          {message(
            "Import always creates and opens a new, unprotected world. Included folders and files become managed copies inside",
          )}{" "}
          <strong>{message("Vantarel workspace")}</strong>
          {message(
            "; existing worlds and external sources are never overwritten. Placeholder objects stay visible but receive no local file access.",
          )}
        </p>
        <button
          type="button"
          disabled={busy}
          onClick={() => void enterBy(() => store.getState().importWorldPackage()).then(opened)}
        >
          {t("worldSelector.importVantarelOrWorldJson")}
        </button>
      </section>

      <form
        className="vt-worlds-new"
        aria-label={t("worldSelector.newWorld")}
        onSubmit={(e) =>
          submit(e, () => {
            if (!createAllowed || widthValue === null || depthValue === null) return;
            void enterBy(() => store.getState().createWorld(newName, widthValue, depthValue)).then(opened);
          })
        }
      >
        <h2>{t("worldSelector.newWorld")}</h2>
        <Field
          label={t("worldSelector.worldName")}
          value={newName}
          onChange={setNewName}
          problem={newWorldFault === "name" ? message(WORLD_NAME_RULE) : null}
        />
        <Field
          label={t("worldSelector.widthMetres")}
          type="number"
          value={width}
          onChange={setWidth}
          extra={{ min: WORLD_SIZE_MIN, max: WORLD_SIZE_MAX, step: 1 }}
          problem={newWorldFault === "size" && widthValue === null ? message(WORLD_SIZE_RULE) : null}
        />
        <Field
          label={t("worldSelector.depthMetres")}
          type="number"
          value={depth}
          onChange={setDepth}
          extra={{ min: WORLD_SIZE_MIN, max: WORLD_SIZE_MAX, step: 1 }}
          problem={newWorldFault === "size" && widthValue !== null ? message(WORLD_SIZE_RULE) : null}
        />
        <p>
          {t("worldSelector.chooseEachDimensionBetween")}
          {WORLD_SIZE_MIN}
          {t("worldSelector.and")}
          {WORLD_SIZE_MAX}
          {message(
            " metres. A new world uses the bundled default-world-template.vantarel: its configured room, floor plan, lights, containers, and starter source objects are created for you.",
          )}
        </p>
        <button type="submit" className="vt-primary" disabled={!createAllowed}>
          {t("worldSelector.create")}
        </button>
      </form>

      <section aria-label={t("worldSelector.newWorldFromFolder")}>
        <h2>{t("worldSelector.newWorldFromFolder")}</h2>
        <p>
          {message(
            "Choose an existing folder. Vantarel will build a new world from its structure without moving, renaming, copying, or changing the original files.",
          )}
        </p>
        <button
          type="button"
          disabled={busy || building}
          onClick={() => {
            setBuilding(true);
            void enterBy(() => store.getState().createWorldFromFolder())
              .then(opened)
              .finally(() => setBuilding(false));
          }}
        >
          {building ? t("worldSelector.buildingWorld") : t("worldSelector.chooseFolderAndBuildWorld")}
        </button>
      </section>
      <p>{t("worldSelector.pressQAgainToCloseThisPageAnd")}</p>
    </div>
  );
}

/** The lock before a password-protected world's name, named for screen readers. */
function ProtectedMark({ label }: { label: string }) {
  return <Lock size={14} role="img" aria-label={label} className="vt-worlds-icon" />;
}
