// The application-wide settings reachable from a public world. Each control saves at once through the
// store's setter; while one save runs every control waits.

import "../client/screenTexts";
import { useEffect, useRef, useState } from "react";

import { formatClockTime, formatDecimal } from "../client/localeFormat";
import type { PreferencesDto } from "../client/records";
import { useTexts } from "../common/texts";
import { ceilingLightFactor, daylight } from "../room/lighting";
import { useLightingForm } from "../room/lightingForm";

const SAVE_FAILED = "The global setting could not be saved.";

/** The store's preference setters; each answers whether the change was saved. */
export interface GlobalSetters {
  setLanguage(language: string): Promise<boolean>;
  setAppearanceTheme(theme: "light" | "dark"): Promise<boolean>;
  setWalkSpeed(walkSpeed: number): Promise<boolean>;
  setKeyboardLookSpeed(speed: number): Promise<boolean>;
  setFieldOfView(fieldOfView: number): Promise<boolean>;
  setSoundEnabled(enabled: boolean): Promise<boolean>;
  setLightingPreferences(
    lightingMode: string,
    lightBrightness: number,
    locationName: string,
    latitude: number,
    longitude: number,
  ): Promise<boolean>;
}

export interface OnlineGlobalSettingsProps {
  preferences: PreferencesDto;
  setters: GlobalSetters;
  onClose(): void;
}

export function OnlineGlobalSettings({ preferences: prefs, setters, onClose }: OnlineGlobalSettingsProps) {
  const { t, message } = useTexts();
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState("");
  const [walk, setWalk] = useState(prefs.walkSpeed);
  const [turn, setTurn] = useState(prefs.keyboardLookSpeed);
  const [fov, setFov] = useState(prefs.fieldOfView);
  const {
    mode,
    setMode,
    automatic,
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
    valid: lightingValid,
  } = useLightingForm(prefs);
  const back = useRef<HTMLButtonElement>(null);

  useEffect(() => back.current?.focus(), []);

  const save = async (run: () => Promise<boolean>, success: string) => {
    if (busy) return;
    setBusy(true);
    try {
      setResult((await run()) ? success : SAVE_FAILED);
    } catch {
      setResult(SAVE_FAILED);
    } finally {
      setBusy(false);
    }
  };

  const level = lightingValid
    ? Math.round(ceilingLightFactor("astronomical", brightness, daylight("astronomical", now, lat, lon)) * 100)
    : null;

  return (
    <div
      className="vt-help vt-internet-settings"
      role="dialog"
      aria-modal="true"
      aria-label={t("onlineGlobalSettings.globalSettings")}
    >
      <header className="vt-help-head">
        <div>
          <p className="vt-eyebrow">{t("onlineGlobalSettings.publicWorldTrustedVantarelControls")}</p>
          <h1>{t("onlineGlobalSettings.globalSettings")}</h1>
        </div>
        <button ref={back} type="button" className="vt-primary" onClick={onClose}>
          {t("onlineFloorPlan.backToNumberD")} (I)
        </button>
      </header>
      <p>{t("onlineGlobalSettings.onlyApplicationWidePreferencesAreAvailableOnline")}</p>
      <p>{t("onlineGlobalSettings.theseControlsBelongToVantarelNotToThe")}</p>
      <fieldset disabled={busy}>
        <label>
          {t("onlineGlobalSettings.interfaceLanguage")}
          <select
            value={prefs.language}
            onChange={(event) =>
              void save(() => setters.setLanguage(event.target.value), "The interface language was saved.")
            }
          >
            <option value="en">English</option>
            <option value="nl">Nederlands</option>
          </select>
        </label>
        <div className="vt-actions" role="group" aria-label={t("settings.interfaceTheme")}>
          {(["light", "dark"] as const).map((theme) => (
            <button
              key={theme}
              type="button"
              aria-pressed={prefs.appearanceTheme === theme}
              onClick={() =>
                void save(
                  () => setters.setAppearanceTheme(theme),
                  theme === "light" ? "The light interface theme was saved." : "The dark interface theme was saved.",
                )
              }
            >
              {message(theme === "light" ? "Light" : "Dark")}
            </button>
          ))}
        </div>
        <label>
          {t("onlineGlobalSettings.globalWalkingSpeed")}: {formatDecimal(walk, 1)}
          <input
            type="range"
            min={2}
            max={40}
            step={0.5}
            value={walk}
            onChange={(event) => setWalk(Number(event.target.value))}
            onPointerUp={() => void save(() => setters.setWalkSpeed(walk), "The global walking speed was saved.")}
            onKeyUp={() => void save(() => setters.setWalkSpeed(walk), "The global walking speed was saved.")}
          />
        </label>
        <label>
          {t("onlineGlobalSettings.globalKeyboardTurningSpeed")}: {Math.round((turn * 180) / Math.PI)}°/
          {t("onlineGlobalSettings.s")}
          <input
            type="range"
            min={0.4}
            max={4}
            step={0.1}
            value={turn}
            onChange={(event) => setTurn(Number(event.target.value))}
            onPointerUp={() =>
              void save(() => setters.setKeyboardLookSpeed(turn), "The global keyboard turning speed was saved.")
            }
            onKeyUp={() =>
              void save(() => setters.setKeyboardLookSpeed(turn), "The global keyboard turning speed was saved.")
            }
          />
        </label>
        <p className="vt-settings-hint">
          {t("onlineGlobalSettings.hold")} , / {t("onlineGlobalSettings.pageup")}{" "}
          {t("onlineGlobalSettings.toTurnLeftOr")} . / {t("onlineGlobalSettings.pagedown")}{" "}
          {t("onlineGlobalSettings.toTurnRight")}
        </p>
        <label>
          {t("onlineGlobalSettings.globalFieldOfView")}: {Math.round(fov)}°
          <input
            type="range"
            min={25}
            max={90}
            step={1}
            value={fov}
            onChange={(event) => setFov(Number(event.target.value))}
            onPointerUp={() => void save(() => setters.setFieldOfView(fov), "The global field of view was saved.")}
            onKeyUp={() => void save(() => setters.setFieldOfView(fov), "The global field of view was saved.")}
          />
        </label>
        <label className="vt-check">
          <input
            type="checkbox"
            checked={prefs.soundEnabled}
            onChange={(event) => {
              const on = event.target.checked;
              void save(
                () => setters.setSoundEnabled(on),
                on ? "Global sound effects are enabled." : "Global sound effects are disabled.",
              );
            }}
          />
          {t("onlineGlobalSettings.globalSoundEffects")}
        </label>
        <form
          className="vt-internet-lighting"
          onSubmit={(event) => {
            event.preventDefault();
            if (!lightingValid) return;
            void save(
              () => setters.setLightingPreferences(mode, brightness, locationName.trim(), lat, lon),
              "The global lighting preferences were saved.",
            );
          }}
        >
          <h2>{t("onlineGlobalSettings.globalLighting")}</h2>
          <label className="vt-check">
            <input
              type="checkbox"
              checked={automatic}
              onChange={(event) => setMode(event.target.checked ? "astronomical" : "manual")}
            />
            {t("onlineGlobalSettings.globalAutomaticLightAndDarkUsingTheCurrent")}
          </label>
          <label>
            {automatic ? t("onlineGlobalSettings.maximumBrightness") : t("onlineGlobalSettings.brightness")}:{" "}
            {formatDecimal(brightness, 2)}
            <input
              type="range"
              min={0}
              max={2}
              step={0.05}
              value={brightness}
              onChange={(event) => setBrightness(Number(event.target.value))}
            />
          </label>
          <label>
            {t("onlineGlobalSettings.locationName")}
            <input
              type="text"
              required
              maxLength={100}
              value={locationName}
              onChange={(event) => setLocationName(event.target.value)}
            />
          </label>
          <label>
            {t("onlineGlobalSettings.latitude")}
            <input
              type="number"
              required
              min={-90}
              max={90}
              step={0.0001}
              value={latitude}
              disabled={!automatic}
              onChange={(event) => setLatitude(event.target.value)}
            />
          </label>
          <label>
            {t("onlineGlobalSettings.longitude")}
            <input
              type="number"
              required
              min={-180}
              max={180}
              step={0.0001}
              value={longitude}
              disabled={!automatic}
              onChange={(event) => setLongitude(event.target.value)}
            />
          </label>
          {automatic && level !== null && (
            <p className="vt-settings-info" data-light-level={level}>
              {formatClockTime(now)} ·{" "}
              {t("onlineGlobalSettings.theCalculatedCeilingLightLevelIsApproximately", { value0: level })}
            </p>
          )}
          <button type="submit" disabled={!lightingValid}>
            {t("onlineGlobalSettings.saveGlobalLighting")}
          </button>
        </form>
      </fieldset>
      {result && (
        <p className="vt-internet-settings-result" role="status">
          {message(result)}
        </p>
      )}
    </div>
  );
}
