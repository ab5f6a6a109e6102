// Movement and sound: the walking and turning speeds (saved at the end of a gesture) and the sound effects.

import { useStore } from "zustand";

import { formatDecimal } from "../client/localeFormat";
import { useTexts } from "../common/texts";
import { degreesPerSecond } from "./settingsRules";
import { Card, GestureSlider, type SettingsCardProps } from "./settingsCard";

export function MovementCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  return (
    <Card kicker={t("onlineGlobalSettings.controls")} title={message("Movement and sound")}>
      <GestureSlider
        name="walkSpeed"
        label={(v) => `${t("onlineGlobalSettings.walkingSpeed")} · ${formatDecimal(v, 1)}`}
        value={prefs.walkSpeed}
        min={2}
        max={40}
        step={0.5}
        save={(v) => store.getState().setWalkSpeed(v)}
      />
      <p>
        <small>
          {message(
            "Use W, A, S and D to move, hold Shift for extra speed and press Space to jump while you are walking through the 3D world.",
          )}
        </small>
      </p>
      <GestureSlider
        name="keyboardLookSpeed"
        label={(v) => `${t("onlineGlobalSettings.keyboardTurningSpeed")} · ${degreesPerSecond(v)}°/s`}
        value={prefs.keyboardLookSpeed}
        min={0.4}
        max={4}
        step={0.1}
        disabled={busy}
        save={(v) => store.getState().setKeyboardLookSpeed(v)}
      />
      <p>
        <small>
          {t("onlineGlobalSettings.hold")} <kbd>,</kbd> / <kbd>{t("onlineGlobalSettings.pageup")}</kbd>{" "}
          {t("onlineGlobalSettings.toTurnLeftOr")} <kbd>.</kbd> / <kbd>{t("onlineGlobalSettings.pagedown")}</kbd>{" "}
          {t("onlineGlobalSettings.toTurnRight")}.
        </small>
      </p>
      <label>
        <input
          type="checkbox"
          checked={prefs.soundEnabled}
          disabled={busy}
          onChange={(e) => void store.getState().setSoundEnabled(e.target.checked)}
        />{" "}
        {message("Sound effects on")}
      </label>
      <p>
        <small>{message("Play short local sounds for collisions, doors, boxes, files, and other actions.")}</small>
      </p>
    </Card>
  );
}
