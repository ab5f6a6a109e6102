// The locked-door dialog: asks the lock's question, and with the master password shows the door code to
// someone who forgot it.

import { useState, type FormEvent } from "react";

import { useTexts } from "../common/texts";
import type { DoorLockDto } from "../store/records";
import { ModalFrame } from "./ModalFrame";

export function LockedDoorDialog({
  lock,
  busy,
  onVerify,
  onReveal,
  onUnlocked,
  onClose,
}: {
  lock: DoorLockDto;
  busy: boolean;
  onVerify(answer: string): Promise<boolean>;
  onReveal(masterPassword: string): Promise<string | null>;
  onUnlocked(): void;
  onClose(): void;
}) {
  const { t } = useTexts();
  const [answer, setAnswer] = useState("");
  const [wrong, setWrong] = useState(false);
  const [asking, setAsking] = useState(false);
  const [forgot, setForgot] = useState(false);
  const [master, setMaster] = useState("");
  const [code, setCode] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || asking || answer === "") return;
    setWrong(false);
    setAsking(true);
    const right = await onVerify(answer);
    setAsking(false);
    if (right) onUnlocked();
    else setWrong(true);
  };
  const reveal = async () => {
    if (busy || master === "") return;
    setCode(await onReveal(master));
  };

  return (
    <ModalFrame
      label={t("roomDialogs.lockedDoor")}
      eyebrow={t("roomDialogs.doorLocked")}
      title={lock.question}
      onClose={onClose}
    >
      <form className="vt-dialog-form" onSubmit={submit}>
        <label>
          {t("roomDialogs.answer")}
          <input
            name="answer"
            type="password"
            required
            value={answer}
            onChange={(event) => setAnswer(event.target.value)}
          />
        </label>
        {wrong && (
          <p role="alert" className="vt-error-text">
            {t("roomDialogs.thatAnswerIsIncorrect")}
          </p>
        )}
        <div className="vt-actions">
          <button type="button" onClick={() => setForgot((shown) => !shown)}>
            {t("roomDialogs.forgotDoorCode")}
          </button>
          <button type="submit" className="vt-primary" disabled={busy || asking || answer === ""}>
            {t("roomDialogs.openDoor")}
          </button>
        </div>
      </form>
      {forgot && (
        <div className="vt-dialog-form vt-reveal">
          <label>
            {t("roomDialogs.masterPassword")}
            <input type="password" value={master} onChange={(event) => setMaster(event.target.value)} />
          </label>
          <button type="button" onClick={() => void reveal()} disabled={busy || master === ""}>
            {t("roomDialogs.showDoorCode")}
          </button>
          {code !== null && (
            <p>
              {t("roomDialogs.doorCode2")}
              <strong>{code}</strong>
            </p>
          )}
        </div>
      )}
    </ModalFrame>
  );
}
