// The panel under a world of the world selector: copy it, export it, set its password, or delete it. Each
// sends its action only when its fields keep their rules.

import type { InterfaceStore } from "../store/interfaceState";
import type { WorldDto } from "../store/records";
import { shownName } from "../client/shownNames";
import { useTexts } from "../common/texts";
import { Field, submitted, type PanelState } from "./worldFields";
import { canDeleteWorld, canSetPassword, PASSWORD_MAX, WORLD_NAME_MAX } from "./worldForms";

export interface PanelProps {
  store: InterfaceStore;
  world: WorldDto;
  panel: PanelState;
  edit(change: Partial<PanelState>): void;
  close(): void;
  busy: boolean;
  /** Runs an action that enters a new world; `opened` closes the selector when it did. */
  enterBy(action: () => Promise<boolean>): Promise<boolean>;
  opened(done: boolean): void;
  worldCount: number;
  currentId: string | null;
  onClose(): void;
}

export function WorldPanel(props: PanelProps) {
  switch (props.panel.kind) {
    case "copy":
      return <CopyPanel {...props} />;
    case "security":
      return <SecurityPanel {...props} />;
    case "export":
      return <ExportPanel {...props} />;
    case "delete":
      return <DeletePanel {...props} />;
  }
}

function CopyPanel({ store, world, panel: p, edit, close, busy, enterBy, opened }: PanelProps) {
  const { t, message } = useTexts();
  const allowed = !busy && p.name.trim() !== "" && (!world.passwordProtected || p.password !== "");
  return (
    <form
      className="vt-worlds-panel"
      aria-label={t("worldSelector.copyValue", { value0: world.name })}
      onSubmit={submitted(() => {
        if (!allowed) return;
        void enterBy(() =>
          store.getState().copyWorld(world.id, p.name.trim(), world.passwordProtected ? p.password : null),
        ).then(opened);
      })}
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
        <button type="button" onClick={() => close()}>
          {t("worldSelector.cancel")}
        </button>
        <button type="submit" className="vt-primary" disabled={!allowed}>
          {t("worldSelector.copyAndOpen")}
        </button>
      </div>
    </form>
  );
}

function SecurityPanel({ store, world, panel: p, edit, close, busy }: PanelProps) {
  const { t, message } = useTexts();
  const allowed = !busy && canSetPassword(world.passwordProtected, p.current, p.next);
  return (
    <form
      className="vt-worlds-panel"
      aria-label={t("worldSelector.manageSecurityForValue", { value0: world.name })}
      onSubmit={submitted(() => {
        if (!allowed) return;
        if (p.next !== p.repeat) return edit({ mismatch: true });
        void store
          .getState()
          .setWorldPasswordForRoom(world.id, world.passwordProtected ? p.current : null, p.next)
          .then((done) => done && close());
      })}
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
        <button type="button" onClick={() => close()}>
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
                .then((done) => done && close())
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
}

function ExportPanel({ store, world, panel: p, edit, close, busy }: PanelProps) {
  const { t, message } = useTexts();
  const allowed = !busy && (!world.passwordProtected || p.password !== "");
  return (
    <form
      className="vt-worlds-panel"
      aria-label={t("worldSelector.exportValue", { value0: world.name })}
      onSubmit={submitted(() => {
        if (!allowed) return;
        void store
          .getState()
          .exportWorldPackage(world.id, world.passwordProtected ? p.password : null, p.includeSources, p.includeGuide)
          .then((done) => done && close());
      })}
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
        <button type="button" onClick={() => close()}>
          {t("worldSelector.cancel")}
        </button>
        <button type="submit" className="vt-primary" disabled={!allowed}>
          {t("worldSelector.saveVantarelWorld")}
        </button>
      </div>
    </form>
  );
}

function DeletePanel({ store, world, panel: p, edit, close, busy, worldCount, currentId, onClose }: PanelProps) {
  const { t, message } = useTexts();
  const allowed = !busy && canDeleteWorld(worldCount, p.confirm, world, p.password);
  const last = worldCount <= 1;
  return (
    <form
      className="vt-worlds-panel"
      aria-label={t("worldSelector.deleteValue", { value0: world.name })}
      onSubmit={submitted(() => {
        if (!allowed) return;
        const wasCurrent = world.id === currentId;
        void store
          .getState()
          .deleteWorld(world.id, world.passwordProtected ? p.password : null)
          .then((done) => {
            if (!done) return;
            close();
            if (wasCurrent) onClose();
          });
      })}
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
        <button type="button" onClick={() => close()}>
          {t("worldSelector.cancel")}
        </button>
        <button type="submit" className="vt-danger" disabled={!allowed}>
          {t("worldSelector.deleteWorldPermanently")}
        </button>
      </div>
    </form>
  );
}
