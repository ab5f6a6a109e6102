// The panel that exports a world as a package: its layout alone or with its folders and files, with or
// without the build guide; a protected world first gives its password.

import { shownName } from "../client/shownNames";
import { useTexts } from "../common/texts";
import { Field, submitted, type PanelProps } from "./worldFields";
import { PASSWORD_MAX } from "./worldForms";

export function ExportPanel({ store, world, panel: p, edit, close, busy }: PanelProps) {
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
