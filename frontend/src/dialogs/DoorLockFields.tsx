// The door dialog's lock: which side is locked, its question and code, how long it stays open, and the
// master password that confirms a change (or, with the lock switched off, removes it).

import { useTexts } from "../common/texts";
import type { DoorLockDto } from "../store/records";
import { DOOR_LIMITS, type DoorValues, type WallSide } from "./roomDialogRules";

export function DoorLockFields({
  values,
  change,
  lock,
  lockBlocked,
  sideLabel,
}: {
  values: DoorValues;
  change(patch: Partial<DoorValues>): void;
  lock: DoorLockDto | null;
  lockBlocked: boolean;
  sideLabel(side: WallSide): string;
}) {
  const { t } = useTexts();
  return (
    <>
      {values.lockOn && !lockBlocked && (
        <>
          <label>
            {t("roomDialogs.lockedSide")}
            <select
              name="lockedSide"
              value={values.lockedSide}
              onChange={(event) => change({ lockedSide: event.target.value as WallSide })}
            >
              <option value="negative">{sideLabel("negative")}</option>
              <option value="positive">{sideLabel("positive")}</option>
            </select>
          </label>
          <label>
            {t("roomDialogs.questionAtTheDoor")}
            <input
              name="question"
              required={!lock}
              maxLength={DOOR_LIMITS.question}
              placeholder={t("roomDialogs.whatColorIsTheCabinet")}
              value={values.question}
              onChange={(event) => change({ question: event.target.value })}
            />
          </label>
          <label>
            {t(lock ? "roomDialogs.newDoorCodeEmptyUnchanged" : "roomDialogs.doorCode")}
            <input
              name="code"
              type="password"
              required={!lock}
              maxLength={DOOR_LIMITS.code}
              autoComplete="new-password"
              value={values.code}
              onChange={(event) => change({ code: event.target.value })}
            />
          </label>
          <label>
            {t("roomDialogs.unlockDurationInMinutes")}
            <input
              name="minutes"
              type="number"
              min={DOOR_LIMITS.minMinutes}
              max={DOOR_LIMITS.maxMinutes}
              step={1}
              value={Number.isFinite(values.minutes) ? values.minutes : ""}
              onChange={(event) => change({ minutes: event.target.valueAsNumber })}
            />
          </label>
          <label>
            {t("roomDialogs.masterPasswordForConfirmation")}
            <input
              name="masterPassword"
              type="password"
              required={!lock || values.code !== ""}
              autoComplete="current-password"
              value={values.masterPassword}
              onChange={(event) => change({ masterPassword: event.target.value })}
            />
          </label>
          {lock && <p className="vt-hint">{t("roomDialogs.enterANewDoorCodeIfYouAlso")}</p>}
        </>
      )}
      {!values.lockOn && lock && (
        <label>
          {t("roomDialogs.masterPasswordToRemoveTheLock")}
          <input
            name="masterPassword"
            type="password"
            required
            autoComplete="current-password"
            value={values.masterPassword}
            onChange={(event) => change({ masterPassword: event.target.value })}
          />
        </label>
      )}
    </>
  );
}
