// The lighting card: manual brightness, or light and dark by the sun at a place; saved with its button.

import { useStore } from "zustand";

import { formatClockTime } from "../client/localeFormat";
import { useTexts } from "../common/texts";
import { daylight } from "../room/lighting";
import { useLightingForm } from "../room/lightingForm";
import { ceilingLightPercent, daylightWord } from "./settingsRules";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function LightingCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  // The form's fields, copied once when the page opens.
  const lighting = useLightingForm(prefs);
  const {
    mode: lightingMode,
    setMode: setLightingMode,
    brightness,
    setBrightness,
    locationName,
    setLocationName,
    latitude,
    setLatitude,
    longitude,
    setLongitude,
    now,
    lat,
    lon,
    coordinatesValid,
  } = lighting;
  const d = coordinatesValid ? daylight("astronomical", now, lat, lon) : 1;
  return (
    <Card kicker={t("onlineGlobalSettings.atmosphere")} title={message("Lighting")}>
      <form
        onSubmit={submitted(() => {
          if (!lighting.valid) return;
          void store.getState().setLightingPreferences(lightingMode, brightness, locationName.trim(), lat, lon);
        })}
      >
        <label>
          <input
            type="checkbox"
            checked={lightingMode === "astronomical"}
            onChange={(e) => setLightingMode(e.target.checked ? "astronomical" : "manual")}
          />{" "}
          {message("Automatic light and dark using the current local time")}
        </label>
        <p>
          <small>
            {message(
              "When off, the world stays in a neutral daylight atmosphere and only the manual brightness is used.",
            )}
          </small>
        </p>
        <label className="vt-settings-field">
          <span>
            {lightingMode === "astronomical"
              ? t("onlineGlobalSettings.maximumBrightness")
              : t("onlineGlobalSettings.brightness")}{" "}
            · {Math.round(brightness * 100)}%
          </span>
          <input
            type="range"
            min={0}
            max={2}
            step={0.05}
            value={brightness}
            onChange={(e) => setBrightness(Number(e.target.value))}
          />
        </label>
        <p className="vt-settings-info" data-daylight={lightingMode === "astronomical" ? daylightWord(d) : "manual"}>
          {lightingMode === "astronomical" ? (
            <>
              {message("Current local time:")} {formatClockTime(now)}
              {message(". It is currently")} <strong>{daylightWord(d)}</strong>
              {message(" at this location. The ceiling lights use about")}{" "}
              <strong>{ceilingLightPercent("astronomical", brightness, d)} %</strong>
              {message(" of their normal output.")}
            </>
          ) : (
            message("The ceiling lights remain at the selected brightness, regardless of sunrise or sunset.")
          )}
        </p>
        <fieldset disabled={lightingMode !== "astronomical"}>
          <legend>{t("onlineGlobalSettings.astronomicalLocation")}</legend>
          <label className="vt-settings-field">
            <span>{t("onlineGlobalSettings.locationName")}</span>
            <input value={locationName} maxLength={100} required onChange={(e) => setLocationName(e.target.value)} />
          </label>
          <label className="vt-settings-field">
            <span>{t("onlineGlobalSettings.latitude")}</span>
            <input
              type="number"
              min={-90}
              max={90}
              step={0.0001}
              value={latitude}
              onChange={(e) => setLatitude(e.target.value)}
            />
          </label>
          <label className="vt-settings-field">
            <span>{t("onlineGlobalSettings.longitude")}</span>
            <input
              type="number"
              min={-180}
              max={180}
              step={0.0001}
              value={longitude}
              onChange={(e) => setLongitude(e.target.value)}
            />
          </label>
          <small>
            {message(
              "The calculation runs locally on your computer. The location name and coordinates never leave Vantarel.",
            )}
          </small>
        </fieldset>
        <button type="submit" disabled={busy || !lighting.valid}>
          {message("Save lighting")}
        </button>
      </form>
    </Card>
  );
}
