import { useState, type FormEvent } from "react";

import { ModalFrame } from "../dialogs/ModalFrame";
import { MIN_WORLD_PASSWORD } from "../dialogs/nameRules";
import type { StartupWorldDto } from "../store/records";
import { useTexts } from "../common/texts";

export interface WorldPasswordDialogProps {
  world: Pick<StartupWorldDto, "id" | "name">;
  busy: boolean;
  // Resolves with the failure's code, or null on success.
  onUnlock(password: string): Promise<string | null>;
  onClose(): void;
}

// Asks for a protected world's password; the world's contents are loaded only once the core verified it.
// A wrong password keeps the dialog open with its own message; any other failure closes it (the notice
// area shows that error).
export function WorldPasswordDialog({ world, busy, onUnlock, onClose }: WorldPasswordDialogProps) {
  const { t } = useTexts();
  const [password, setPassword] = useState("");
  const [wrong, setWrong] = useState(false);
  const title = t("roomDialogs.unlockValue", { value0: world.name });
  const tooShort = password.length < MIN_WORLD_PASSWORD;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || tooShort) return;
    const failure = await onUnlock(password);
    if (failure === "permission_denied") setWrong(true);
    else onClose();
  };

  return (
    <ModalFrame label={title} eyebrow={t("roomDialogs.protectedWorld")} title={title} onClose={onClose}>
      <form className="vt-dialog-form" onSubmit={submit}>
        <p>{t("roomDialogs.vantarelWillLoadThisWorldSContentsOnly")}</p>
        <label>
          {t("roomDialogs.worldPassword")}
          <input
            type="password"
            required
            minLength={MIN_WORLD_PASSWORD}
            value={password}
            onChange={(event) => {
              setPassword(event.target.value);
              setWrong(false);
            }}
          />
        </label>
        {wrong && <p role="alert">{t("roomDialogs.thatPasswordDidNotUnlockThisWorld")}</p>}
        <div className="vt-actions">
          <button type="button" onClick={onClose} disabled={busy}>
            {t("interactionOverlay.cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={busy || tooShort}>
            {t("roomDialogs.openWorld")}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
