// The door dialog (text above the door, portal destination, lock) and the locked-door dialog that asks
// a lock's question.

import { useState, type FormEvent } from "react";

import { useTexts } from "../common/texts";
import type { DoorLockDto, PlanSegmentDto } from "../store/records";
import { ModalFrame } from "./ModalFrame";
import {
  DOOR_LIMITS,
  doorPortalTarget,
  doorProblem,
  initialDoorValues,
  saveDoorSettings,
  sideLabelKey,
  type DoorSaveActions,
  type DoorValues,
  type WallSide,
} from "./roomDialogRules";

export interface DoorDialogActions extends DoorSaveActions {
  setDoorPortal(
    id: string,
    targetRoomId: string | null,
    internetTargetUrl: string | null,
    revision: number,
  ): Promise<boolean>;
}

export function DoorDialog({
  door,
  lock,
  masterPasswordConfigured,
  worlds,
  currentWorldId,
  busy,
  actions,
  onOpenSettings,
  onClose,
}: {
  door: PlanSegmentDto;
  lock: DoorLockDto | null;
  masterPasswordConfigured: boolean;
  worlds: readonly { id: string; name: string }[];
  currentWorldId: string;
  busy: boolean;
  actions: DoorDialogActions;
  onOpenSettings(): void;
  onClose(): void;
}) {
  const { t } = useTexts();
  const [values, setValues] = useState<DoorValues>(() => initialDoorValues(door, lock));
  const [problem, setProblem] = useState<string | null>(null);
  const change = (patch: Partial<DoorValues>) => {
    setValues((current) => ({ ...current, ...patch }));
    setProblem(null);
  };
  const sideLabel = (side: WallSide) => t(sideLabelKey(door.orientation, side));
  const lockBlocked = values.lockOn && !masterPasswordConfigured;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || lockBlocked) return;
    const refused = doorProblem(values, lock, masterPasswordConfigured);
    if (refused) return setProblem(refused);
    if (await saveDoorSettings(door, lock, values, actions)) onClose();
  };
  const savePortal = () => {
    if (busy) return;
    const target = doorPortalTarget(values);
    void actions.setDoorPortal(door.id, target.targetRoomId, target.internetTargetUrl, door.revision);
  };

  return (
    <ModalFrame
      label={t("roomDialogs.configureDoor")}
      eyebrow={t("roomDialogs.door")}
      title={t("roomDialogs.configureDoor")}
      onClose={onClose}
    >
      <form className="vt-dialog-form" onSubmit={submit} noValidate>
        <label>
          {t("roomDialogs.textAboveTheDoor")}
          <input
            name="label"
            maxLength={DOOR_LIMITS.label}
            placeholder={t("roomDialogs.forExampleArchive")}
            value={values.label}
            onChange={(event) => change({ label: event.target.value })}
          />
        </label>
        <fieldset className="vt-door-destination">
          <legend>{t("roomDialogs.doorDestination")}</legend>
          {(
            [
              ["none", "roomDialogs.regularDoor"],
              ["local", "roomDialogs.anotherLocalWorld"],
              ["internet", "roomDialogs.publicInternetWorld"],
            ] as const
          ).map(([mode, key]) => (
            <label key={mode} className="vt-inline">
              <input
                type="radio"
                name="destination"
                checked={values.destination === mode}
                onChange={() => change({ destination: mode })}
              />
              {t(key)}
            </label>
          ))}
          {values.destination === "local" && (
            <label>
              {t("roomDialogs.localWorld")}
              <select value={values.targetRoomId} onChange={(event) => change({ targetRoomId: event.target.value })}>
                <option value="">{t("roomDialogs.chooseAWorld")}</option>
                {worlds
                  .filter((world) => world.id !== currentWorldId)
                  .map((world) => (
                    <option key={world.id} value={world.id}>
                      {world.name}
                    </option>
                  ))}
              </select>
            </label>
          )}
          {values.destination === "internet" && (
            <label>
              {t("roomDialogs.publicWorldAddress")}
              <input
                autoCapitalize="off"
                autoCorrect="off"
                spellCheck={false}
                placeholder={t("roomDialogs.internetWorldAddressPlaceholder")}
                value={values.internetTargetUrl}
                onChange={(event) => change({ internetTargetUrl: event.target.value })}
              />
            </label>
          )}
          <button type="button" onClick={savePortal} disabled={busy}>
            {t("roomDialogs.savePortalDestination")}
          </button>
          <p className="vt-hint">{t("roomDialogs.walkingThroughALinkedDoorStaysEntirelyIn")}</p>
        </fieldset>
        <label className="vt-inline">
          <input
            type="checkbox"
            name="lockOn"
            checked={values.lockOn}
            onChange={(event) => change({ lockOn: event.target.checked })}
          />
          {t("roomDialogs.lockOneSideWithAQuestionAndDoor")}
        </label>
        {lockBlocked && (
          <p role="alert" className="vt-warning">
            {t("roomDialogs.configureAMasterPasswordFirst")}{" "}
            <button type="button" onClick={onOpenSettings}>
              {t("roomDialogs.openSettings")}
            </button>
          </p>
        )}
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
        {problem && (
          <p role="alert" className="vt-error-text">
            {problem === "roomDialogs.enterANewDoorCodeIfYouAlso" ||
            problem === "roomDialogs.configureAMasterPasswordFirst"
              ? t(problem)
              : t("roomDialogs.checkTheFieldValue", { value0: t(problem) })}
          </p>
        )}
        <p className="vt-hint">{t("roomDialogs.thisLockProtectsTheVantarelRoomOnlyIt")}</p>
        <div className="vt-actions">
          <button type="submit" className="vt-primary" disabled={busy || lockBlocked}>
            {t("roomDialogs.saveDoorSettings")}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}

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
