// The door dialog's destination: a regular door, a portal to another local world, or one to a public
// internet world; the destination is saved on its own button.

import { useTexts } from "../common/texts";
import type { DoorValues } from "./roomDialogRules";

export function DoorDestinationFields({
  values,
  change,
  worlds,
  currentWorldId,
  busy,
  onSavePortal,
}: {
  values: DoorValues;
  change(patch: Partial<DoorValues>): void;
  worlds: readonly { id: string; name: string }[];
  currentWorldId: string;
  busy: boolean;
  onSavePortal(): void;
}) {
  const { t } = useTexts();
  return (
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
      <button type="button" onClick={onSavePortal} disabled={busy}>
        {t("roomDialogs.savePortalDestination")}
      </button>
      <p className="vt-hint">{t("roomDialogs.walkingThroughALinkedDoorStaysEntirelyIn")}</p>
    </fieldset>
  );
}
