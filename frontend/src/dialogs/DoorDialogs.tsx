// The door dialog (text above the door, portal destination, lock); the locked-door dialog that asks a
// lock's question lives beside it.

import { useState, type FormEvent } from "react";

import { useTexts } from "../common/texts";
import type { DoorLockDto, PlanSegmentDto } from "../store/records";
import { DoorDestinationFields } from "./DoorDestinationFields";
import { DoorLockFields } from "./DoorLockFields";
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

export { LockedDoorDialog } from "./LockedDoorDialog";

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
        <DoorDestinationFields
          values={values}
          change={change}
          worlds={worlds}
          currentWorldId={currentWorldId}
          busy={busy}
          onSavePortal={savePortal}
        />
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
        <DoorLockFields values={values} change={change} lock={lock} lockBlocked={lockBlocked} sideLabel={sideLabel} />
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
