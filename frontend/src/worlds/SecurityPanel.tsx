// The panel that protects a world with a password, changes it, or removes it.

import { useTexts } from "../common/texts";
import { Field, submitted, type PanelProps } from "./worldFields";
import { canSetPassword, PASSWORD_MAX } from "./worldForms";

export function SecurityPanel({ store, world, panel: p, edit, close, busy }: PanelProps) {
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
