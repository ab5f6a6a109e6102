// The panel that deletes a world after its name is typed (and its password given); the last world stays.

import { shownName } from "../client/shownNames";
import { useTexts } from "../common/texts";
import { Field, submitted, type PanelProps } from "./worldFields";
import { canDeleteWorld, PASSWORD_MAX } from "./worldForms";

export function DeletePanel({ store, world, panel: p, edit, close, busy, worldCount, currentId, onClose }: PanelProps) {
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
