// This device's presence: its name and whether its marker is shared with the workspace's other devices.

import { useEffect, useState } from "react";

import { useTexts } from "../common/texts";
import { Card } from "./settingsCard";

/** This device's presence settings and their save (true when stored). */
export interface PresenceSettingsPort {
  settings: { deviceIdShort: string; deviceName: string; sharePresence: boolean } | null;
  save(deviceName: string, sharePresence: boolean): Promise<boolean>;
}

export const DEVICE_NAME_MAX = 64;

/** The presence card: the device name and whether this device's marker is shared. Disabled until the
 *  settings are loaded; the fields follow the stored settings. */
export function PresenceCard({ presence, busy }: { presence: PresenceSettingsPort | undefined; busy: boolean }) {
  const { t } = useTexts();
  const settings = presence?.settings ?? null;
  const [name, setName] = useState(settings?.deviceName ?? "");
  const [share, setShare] = useState(settings?.sharePresence ?? false);
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    setName(settings?.deviceName ?? "");
    setShare(settings?.sharePresence ?? false);
  }, [settings]);
  const disabled = busy || saving || !settings;
  return (
    <Card
      kicker={t("presence.settingsEyebrow")}
      title={t("presence.settingsTitle")}
      intro={`${t("presence.shareHelp")} ${t("presence.dropboxDelay")}`}
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (disabled || name.trim() === "" || !presence) return;
          setSaving(true);
          void presence.save(name, share).finally(() => setSaving(false));
        }}
      >
        <label className="vt-settings-field">
          <span>{t("presence.deviceName")}</span>
          <input
            name="deviceName"
            value={name}
            required
            maxLength={DEVICE_NAME_MAX}
            disabled={!settings}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        {settings && (
          <p>
            <small>{t("presence.deviceId", { value0: settings.deviceIdShort })}</small>
          </p>
        )}
        <label>
          <input
            type="checkbox"
            name="sharePresence"
            checked={share}
            disabled={!settings}
            onChange={(event) => setShare(event.target.checked)}
          />{" "}
          {t("presence.shareLabel")}
        </label>
        <p>
          <small>{t("presence.settingsExplanation")}</small>
        </p>
        <button type="submit" disabled={disabled || name.trim() === ""}>
          {t("presence.save")}
        </button>
      </form>
    </Card>
  );
}
