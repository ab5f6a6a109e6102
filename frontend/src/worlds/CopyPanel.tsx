// The panel that copies a world and opens the copy; a protected world first gives its password.

import { shownName } from "../client/shownNames";
import { useTexts } from "../common/texts";
import { Field, submitted, type PanelProps } from "./worldFields";
import { PASSWORD_MAX, WORLD_NAME_MAX } from "./worldForms";

export function CopyPanel({ store, world, panel: p, edit, close, busy, enterBy, opened }: PanelProps) {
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
