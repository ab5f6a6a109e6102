// The settings page: build information and every preference, one card each. Controls saved at once
// (graphics, sound, language, theme, the movement sliders at the end of their gesture) show the stored
// value after the reply; forms keep their edits until saved.

import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useStore } from "zustand";

import { formatClockTime, formatLongDate } from "../client/localeFormat";
import { HexColorInput } from "../client/HexColorInput";
import type { GraphicsPreferencesDto } from "../client/records";
import { useTexts } from "../app/texts";
import {
  GRAPHICS_PRESET_NAMES,
  GRAPHICS_PRESETS,
  graphicsProfileName,
  DEFAULT_GRAPHICS,
} from "../room/graphicsPresets";
import { daylight } from "../room/lighting";
import { useLightingForm } from "../room/lightingForm";
import type { InterfaceStore } from "../store/interfaceState";
import { GestureSaver } from "./gestureSaver";
import { ceilingLightPercent, daylightWord, degreesPerSecond, shownLanguage } from "./settingsRules";
import "./settings.css";
import { CeilingStylePicker, FloorMaterialPicker } from "../dialogs/SurfacePickers";
import "../dialogs/dialogs.css";

export const BUILD_VERSION = "0.1.207";
export const VERSION_DATE = "2026-08-09";

const WORKSPACE_STATUS: Record<string, string> = {
  up_to_date: "Up to date",
  publishing_changes: "Publishing changes",
  applying_changes: "Applying changes",
  waiting_for_locally_available_files: "Waiting for locally available files",
  conflict_requires_attention: "Conflict requires attention",
  workspace_metadata_is_invalid: "Workspace metadata is invalid",
};

/** This device's presence settings and their save (true when stored). */
export interface PresenceSettingsPort {
  settings: { deviceIdShort: string; deviceName: string; sharePresence: boolean } | null;
  save(deviceName: string, sharePresence: boolean): Promise<boolean>;
}

export interface SettingsPageProps {
  store: InterfaceStore;
  onClose(): void;
  presence?: PresenceSettingsPort;
}

export const DEVICE_NAME_MAX = 64;

/** The presence card: the device name and whether this device's marker is shared. Disabled until the
 *  settings are loaded; the fields follow the stored settings. */
function PresenceCard({ presence, busy }: { presence: PresenceSettingsPort | undefined; busy: boolean }) {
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

function Card({
  kicker,
  title,
  intro,
  children,
}: {
  kicker: string;
  title: string;
  intro?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="vt-settings-card" aria-label={title}>
      <small>{kicker}</small>
      <h2>{title}</h2>
      {intro && <p>{intro}</p>}
      {children}
    </section>
  );
}

/** A range slider that saves once when the pointer or key is released. */
function GestureSlider(props: {
  label: (value: number) => string;
  value: number;
  min: number;
  max: number;
  step: number;
  disabled?: boolean;
  save(value: number): Promise<unknown>;
  name: string;
}) {
  const [value, setValue] = useState(props.value);
  const held = useRef(false);
  const saver = useMemo(() => new GestureSaver((v) => props.save(v), props.value), []);
  useEffect(() => {
    saver.stored(props.value);
    if (!held.current) setValue(props.value);
  }, [props.value, saver]);
  const end = (event: { currentTarget: HTMLInputElement }) => {
    held.current = false;
    saver.commit(Number(event.currentTarget.value));
  };
  return (
    <label className="vt-settings-field">
      <span>{props.label(value)}</span>
      <input
        type="range"
        name={props.name}
        min={props.min}
        max={props.max}
        step={props.step}
        value={value}
        disabled={props.disabled}
        onPointerDown={() => (held.current = true)}
        onKeyDown={() => (held.current = true)}
        onChange={(event) => setValue(Number(event.target.value))}
        onPointerUp={end}
        onKeyUp={end}
      />
    </label>
  );
}

export default function SettingsPage({ store, onClose, presence }: SettingsPageProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const prefs = state.preferences!;
  const room = state.room;
  const busy = state.busyId !== null;
  const language = shownLanguage(prefs.language);
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.code === "Escape" && !event.defaultPrevented) {
        event.preventDefault();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  // Local form fields, copied once when the page opens.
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
  const [pauseOutOfView, setPauseOutOfView] = useState(prefs.pauseVideosOutOfView);
  const [pauseOutside, setPauseOutside] = useState(prefs.pauseVideosOutsideActiveRoom);
  const [maxVideos, setMaxVideos] = useState(prefs.maxActiveVideos);
  const [maxItems, setMaxItems] = useState(prefs.maxOpenWorkspaceItems);
  const [floorColor, setFloorColor] = useState(room?.floorColor ?? "#000000");
  const [floorMaterial, setFloorMaterial] = useState<string>(room?.floorMaterial ?? "solid");
  const [ceilingColor, setCeilingColor] = useState(room?.ceilingColor ?? "#000000");
  const [ceilingStyle, setCeilingStyle] = useState<string>(room?.ceilingStyle ?? "smooth");
  const [boundary, setBoundary] = useState({
    north: room?.boundaryNorthColor ?? "#000000",
    south: room?.boundarySouthColor ?? "#000000",
    west: room?.boundaryWestColor ?? "#000000",
    east: room?.boundaryEastColor ?? "#000000",
  });
  const sync = state.managedSync;
  const [homeWorld, setHomeWorld] = useState(sync?.homeRoomId || room?.id || "");
  useEffect(() => setHomeWorld(sync?.homeRoomId || room?.id || ""), [sync?.homeRoomId, room?.id]);
  const [worldPw, setWorldPw] = useState({ current: "", next: "", repeat: "", mismatch: false });
  const [masterPw, setMasterPw] = useState({ current: "", next: "", repeat: "", mismatch: false });

  const graphics = prefs.graphics ?? DEFAULT_GRAPHICS;
  const profile = graphicsProfileName(graphics);
  const setGraphics = (change: Partial<GraphicsPreferencesDto>) =>
    void store.getState().setGraphicsPreferences({ ...graphics, ...change });

  const d = coordinatesValid ? daylight("astronomical", now, lat, lon) : 1;

  const submit = (event: FormEvent, run: () => void) => {
    event.preventDefault();
    run();
  };
  const numberFormat = new Intl.NumberFormat(language === "nl" ? "nl-NL" : "en-GB");

  return (
    <div
      className="vt-panel-slot vt-settings"
      role="dialog"
      aria-modal="true"
      aria-label={message("Settings")}
      data-panel="settings"
    >
      <header className="vt-help-head">
        <h1>{message("Settings")}</h1>
        <button ref={back} type="button" className="vt-primary" onClick={onClose}>
          ← {t("helpPage.backToTheWorld")}
        </button>
      </header>

      <Card
        kicker={message("Application")}
        title={message("About Vantarel")}
        intro={message("Build and local workspace information for this Vantarel installation.")}
      >
        <dl className="vt-settings-facts">
          <dt>{message("Build version")}</dt>
          <dd>{BUILD_VERSION}</dd>
          <dt>{message("Version date")}</dt>
          <dd>{formatLongDate(new Date(`${VERSION_DATE}T12:00:00`))}</dd>
          <dt>{message("Current Vantarel workspace")}</dt>
          <dd>
            {state.workspace?.displayName ? (
              <>
                {String(state.workspace.displayName)}
                <br />
                <small>{message(String(state.workspace.provider ?? ""))}</small>
              </>
            ) : (
              message("Not available")
            )}
          </dd>
          <dt>{message("Storage model")}</dt>
          <dd>
            {message("Local-first on this device")}
            <br />
            <small>{message("No Vantarel account or cloud backend.")}</small>
          </dd>
        </dl>
      </Card>

      <Card
        kicker={t("graphicsSettings.display")}
        title={t("graphicsSettings.title")}
        intro={t("graphicsSettings.help")}
      >
        <div role="group" aria-label={t("graphicsSettings.profile")} className="vt-settings-row">
          {GRAPHICS_PRESET_NAMES.map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={profile === name}
              disabled={busy}
              onClick={() => void store.getState().setGraphicsPreferences({ ...GRAPHICS_PRESETS[name] })}
            >
              {t(`graphicsSettings.profile.${name}`)}
            </button>
          ))}
          <button type="button" aria-pressed={profile === "custom"} disabled>
            {t("graphicsSettings.profile.custom")}
          </button>
        </div>
        <div className="vt-settings-grid">
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.renderDistance")}</span>
            <select
              value={graphics.renderDistanceChunks}
              disabled={busy}
              onChange={(e) => setGraphics({ renderDistanceChunks: Number(e.target.value) })}
            >
              {[1, 3, 5, 7].map((n) => (
                <option key={n} value={n}>
                  {n} × {n} {message("chunks")}
                </option>
              ))}
            </select>
          </label>
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.maxObjects")}</span>
            <select
              value={graphics.maxRenderedObjects ?? "unlimited"}
              disabled={busy}
              onChange={(e) =>
                setGraphics({ maxRenderedObjects: e.target.value === "unlimited" ? null : Number(e.target.value) })
              }
            >
              {[500, 1000, 2000, 5000, 10000, 20000].map((n) => (
                <option key={n} value={n}>
                  {numberFormat.format(n)}
                </option>
              ))}
              <option value="unlimited">{t("graphicsSettings.unlimited")}</option>
            </select>
          </label>
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.frameRate")}</span>
            <select
              value={graphics.frameRateLimit ?? "unlimited"}
              disabled={busy}
              onChange={(e) =>
                setGraphics({ frameRateLimit: e.target.value === "unlimited" ? null : Number(e.target.value) })
              }
            >
              {[30, 60, 90, 120].map((n) => (
                <option key={n} value={n}>
                  {n} FPS
                </option>
              ))}
              <option value="unlimited">{t("graphicsSettings.unlimited")}</option>
            </select>
          </label>
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.resolutionScale")}</span>
            <select
              value={graphics.resolutionScalePercent}
              disabled={busy}
              onChange={(e) => setGraphics({ resolutionScalePercent: Number(e.target.value) })}
            >
              {[50, 75, 100, 125, 150].map((n) => (
                <option key={n} value={n}>
                  {n}%
                </option>
              ))}
            </select>
          </label>
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.shadows")}</span>
            <select
              value={graphics.maxShadowLights}
              disabled={busy}
              onChange={(e) => setGraphics({ maxShadowLights: Number(e.target.value) })}
            >
              <option value={0}>{t("graphicsSettings.off")}</option>
              {[1, 2, 4, 8].map((n) => (
                <option key={n} value={n}>
                  {t("graphicsSettings.shadowLights", { value0: n })}
                </option>
              ))}
            </select>
          </label>
          <label className="vt-settings-field">
            <span>{t("graphicsSettings.shadowResolution")}</span>
            <select
              value={graphics.shadowResolution}
              disabled={busy || graphics.maxShadowLights === 0}
              onChange={(e) => setGraphics({ shadowResolution: Number(e.target.value) })}
            >
              {[256, 512, 1024].map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </label>
        </div>
        <div className="vt-settings-row">
          {(
            [
              ["antiAliasing", "graphicsSettings.antiAliasing"],
              ["labelsEnabled", "graphicsSettings.labels"],
              ["postersEnabled", "graphicsSettings.posters"],
              ["transparencyEnabled", "graphicsSettings.transparency"],
              ["decorationsEnabled", "graphicsSettings.decorations"],
              ["floorLinesEnabled", "graphicsSettings.floorLines"],
            ] as const
          ).map(([member, label]) => (
            <label key={member}>
              <input
                type="checkbox"
                checked={graphics[member]}
                disabled={busy}
                onChange={(e) => setGraphics({ [member]: e.target.checked })}
              />{" "}
              {t(label)}
            </label>
          ))}
        </div>
        <div className="vt-settings-row">
          <button
            type="button"
            disabled={busy}
            onClick={() => void store.getState().setGraphicsPreferences({ ...GRAPHICS_PRESETS.medium })}
          >
            {t("graphicsSettings.restoreDefaults")}
          </button>
          <small>{t("graphicsSettings.safetyHelp")}</small>
        </div>
      </Card>

      <PresenceCard presence={presence} busy={busy} />

      <Card kicker={t("onlineGlobalSettings.atmosphere")} title={message("Lighting")}>
        <form
          onSubmit={(e) =>
            submit(e, () => {
              if (!lighting.valid) return;
              void store.getState().setLightingPreferences(lightingMode, brightness, locationName.trim(), lat, lon);
            })
          }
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

      {room && (
        <Card
          kicker={message("Current world")}
          title={message("World surfaces")}
          intro={
            <>
              {message(
                "Set the complete floor, ceiling and the visible inside of all four walls at the outer edge of ",
              )}
              <strong>{room.name}</strong>.
            </>
          }
        >
          <form
            className="vt-settings-row"
            onSubmit={(e) => submit(e, () => void store.getState().setFloorSurface(floorColor, floorMaterial))}
          >
            <FloorMaterialPicker value={floorMaterial} onChange={setFloorMaterial} tint={floorColor} disabled={busy} />
            <HexColorInput label={message("Floor color / tint")} value={floorColor} onChange={setFloorColor} />
            <button type="submit" disabled={busy}>
              {message("Save floor surface")}
            </button>
          </form>
          <form
            className="vt-settings-row"
            onSubmit={(e) => submit(e, () => void store.getState().setCeilingSurface(ceilingColor, ceilingStyle))}
          >
            <CeilingStylePicker value={ceilingStyle} onChange={setCeilingStyle} color={ceilingColor} disabled={busy} />
            <HexColorInput label={message("Ceiling color")} value={ceilingColor} onChange={setCeilingColor} />
            <button type="submit" disabled={busy}>
              {message("Save ceiling surface")}
            </button>
          </form>
          <form
            className="vt-settings-row"
            aria-label={message("Inside boundary-wall colors")}
            onSubmit={(e) =>
              submit(
                e,
                () =>
                  void store
                    .getState()
                    .setBoundaryWallColors(boundary.north, boundary.south, boundary.west, boundary.east),
              )
            }
          >
            {(["north", "south", "west", "east"] as const).map((side) => {
              const name = message(`${side[0]!.toUpperCase()}${side.slice(1)} boundary`);
              return (
                <span key={side} className="vt-settings-field">
                  <span>{name}</span>
                  <HexColorInput
                    compact
                    label={`${name} ${message("inside color")}`}
                    value={boundary[side]}
                    onChange={(c) => setBoundary((b) => ({ ...b, [side]: c }))}
                  />
                </span>
              );
            })}
            <button type="submit" disabled={busy}>
              {message("Save boundary walls")}
            </button>
          </form>
        </Card>
      )}

      <Card kicker={message("Vantarel workspace")} title={message("Incoming landing place")}>
        {sync ? (
          <form
            className="vt-settings-row"
            onSubmit={(e) =>
              submit(e, () => {
                const target = state.rooms.find((r) => r.id === homeWorld);
                if (!target) return;
                // The landing cell must lie inside the chosen world.
                const x = Math.min(sync.landingGridX, target.gridWidth - 1);
                const z = Math.min(sync.landingGridZ, target.gridDepth - 1);
                void store.getState().setManagedSyncConfig(target.id, Math.max(0, x), Math.max(0, z));
              })
            }
          >
            <label className="vt-settings-field">
              <span>{message("Vantarel home world")}</span>
              <select value={homeWorld} onChange={(e) => setHomeWorld(e.target.value)}>
                {state.rooms.map((r) => (
                  <option key={r.id} value={r.id}>
                    {r.name}
                  </option>
                ))}
              </select>
            </label>
            <button type="submit" disabled={busy}>
              {message("Save home world")}
            </button>
          </form>
        ) : (
          <p>{message("The managed-root landing configuration is unavailable.")}</p>
        )}
      </Card>

      <Card kicker={t("onlineGlobalSettings.controls")} title={message("Movement and sound")}>
        <GestureSlider
          name="walkSpeed"
          label={(v) => `${t("onlineGlobalSettings.walkingSpeed")} · ${v.toFixed(1)}`}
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

      <Card
        kicker={message("Wall media")}
        title={message("Video playback")}
        intro={message(
          "These local limits keep video decoding, audio, and GPU work predictable. Autoplay always starts muted.",
        )}
      >
        <form
          onSubmit={(e) =>
            submit(e, () => void store.getState().setVideoPlaybackPreferences(pauseOutOfView, pauseOutside, maxVideos))
          }
        >
          <label>
            <input type="checkbox" checked={pauseOutOfView} onChange={(e) => setPauseOutOfView(e.target.checked)} />{" "}
            {message("Pause outside view")}
          </label>
          <p>
            <small>{message("Pause a screen when its centre leaves the camera view.")}</small>
          </p>
          <label>
            <input type="checkbox" checked={pauseOutside} onChange={(e) => setPauseOutside(e.target.checked)} />{" "}
            {message("Pause outside the active world")}
          </label>
          <p>
            <small>{message("Stop playback as soon as you switch to another world.")}</small>
          </p>
          <label className="vt-settings-field">
            <span>
              {message("Simultaneous videos · ")}
              {maxVideos}
            </span>
            <input
              type="range"
              min={1}
              max={8}
              step={1}
              value={maxVideos}
              onChange={(e) => setMaxVideos(Number(e.target.value))}
            />
          </label>
          <button type="submit" disabled={busy}>
            {message("Save video playback")}
          </button>
        </form>
      </Card>

      <Card
        kicker={message("Workspace session")}
        title={message("Open items")}
        intro={message("Choose 16, 32, or 64 logical items. Heavy renderers use separate safety budgets.")}
      >
        <form
          className="vt-settings-row"
          onSubmit={(e) => submit(e, () => void store.getState().setMaxOpenWorkspaceItems(maxItems))}
        >
          <label className="vt-settings-field">
            <span>{message("Maximum open items per world")}</span>
            <select value={maxItems} onChange={(e) => setMaxItems(Number(e.target.value))}>
              {[16, 32, 64].map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </label>
          <button type="submit" disabled={busy}>
            {message("Save limit")}
          </button>
        </form>
      </Card>

      <Card kicker={t("settings.appearance")} title={message("Language")}>
        <label className="vt-settings-field">
          <span>{t("settings.language")}</span>
          <select
            name="language"
            value={language}
            disabled={busy}
            onChange={(e) => void store.getState().setLanguage(e.target.value)}
          >
            <option value="en">English</option>
            <option value="nl">Nederlands</option>
          </select>
        </label>
        <p>
          <small>{t("settings.languageHelp")}</small>
        </p>
        <div role="radiogroup" aria-label={t("settings.interfaceTheme")} className="vt-settings-row">
          {(["light", "dark"] as const).map((theme) => (
            <label key={theme}>
              <input
                type="radio"
                name="theme"
                checked={prefs.appearanceTheme === theme}
                disabled={busy}
                onChange={() => void store.getState().setAppearanceTheme(theme)}
              />{" "}
              {theme === "light" ? t("settings.lightTheme") : t("settings.darkTheme")}
            </label>
          ))}
        </div>
        <p>
          <small>{t("settings.themeHelp")}</small>
        </p>
      </Card>

      {room && (
        <Card kicker={message("Security")} title={message("World password")}>
          <form
            onSubmit={(e) =>
              submit(e, () => {
                if ([...worldPw.next].length < 8 || (room.passwordProtected && [...worldPw.current].length < 8)) return;
                if (worldPw.next !== worldPw.repeat) return setWorldPw({ ...worldPw, mismatch: true });
                void store
                  .getState()
                  .setWorldPassword(room.passwordProtected ? worldPw.current : null, worldPw.next)
                  .then((done) => done && setWorldPw({ current: "", next: "", repeat: "", mismatch: false }));
              })
            }
          >
            <p>
              {room.passwordProtected
                ? message(
                    "{{value0}} is protected. Its contents are loaded only after the correct password is entered.",
                  ).replace("{{value0}}", room.name)
                : message(
                    "Protect {{value0}} when someone opens it through a portal, the world selector, or after restarting Vantarel.",
                  ).replace("{{value0}}", room.name)}
            </p>
            {room.passwordProtected && (
              <label className="vt-settings-field">
                <span>{message("Current world password")}</span>
                <input
                  type="password"
                  minLength={8}
                  required
                  value={worldPw.current}
                  onChange={(e) => setWorldPw({ ...worldPw, current: e.target.value })}
                />
              </label>
            )}
            <label className="vt-settings-field">
              <span>{message("New world password")}</span>
              <input
                type="password"
                minLength={8}
                required
                value={worldPw.next}
                onChange={(e) => setWorldPw({ ...worldPw, next: e.target.value, mismatch: false })}
              />
            </label>
            <label className="vt-settings-field">
              <span>{message("Repeat world password")}</span>
              <input
                type="password"
                minLength={8}
                required
                value={worldPw.repeat}
                onChange={(e) => setWorldPw({ ...worldPw, repeat: e.target.value, mismatch: false })}
              />
            </label>
            {worldPw.mismatch && <p role="alert">{message("The world passwords do not match.")}</p>}
            <div className="vt-settings-row">
              <button
                type="submit"
                disabled={
                  busy || [...worldPw.next].length < 8 || (room.passwordProtected && [...worldPw.current].length < 8)
                }
              >
                {room.passwordProtected ? message("Change world password") : message("Protect this world")}
              </button>
              {room.passwordProtected && (
                <button
                  type="button"
                  disabled={busy || [...worldPw.current].length < 8}
                  onClick={() =>
                    void store
                      .getState()
                      .setWorldPasswordForRoom(room.id, worldPw.current, null)
                      .then((done) => done && setWorldPw((p) => ({ ...p, current: "" })))
                  }
                >
                  {message("Remove world password")}
                </button>
              )}
            </div>
          </form>
        </Card>
      )}

      <Card
        kicker={message("Security")}
        title={message("Master password")}
        intro={message(
          "Use this to reveal forgotten door codes. There is no recovery option if you forget this password.",
        )}
      >
        <form
          aria-label={message("Master password")}
          onSubmit={(e) =>
            submit(e, () => {
              if ([...masterPw.next].length < 8 || (prefs.masterPasswordConfigured && masterPw.current === "")) return;
              if (masterPw.next !== masterPw.repeat) return setMasterPw({ ...masterPw, mismatch: true });
              void store
                .getState()
                .setMasterPassword(prefs.masterPasswordConfigured ? masterPw.current : null, masterPw.next)
                .then((done) => done && setMasterPw({ current: "", next: "", repeat: "", mismatch: false }));
            })
          }
        >
          {prefs.masterPasswordConfigured && (
            <label className="vt-settings-field">
              <span>{message("Current master password")}</span>
              <input
                type="password"
                required
                value={masterPw.current}
                onChange={(e) => setMasterPw({ ...masterPw, current: e.target.value })}
              />
            </label>
          )}
          <label className="vt-settings-field">
            <span>{message("New master password")}</span>
            <input
              type="password"
              minLength={8}
              required
              value={masterPw.next}
              onChange={(e) => setMasterPw({ ...masterPw, next: e.target.value, mismatch: false })}
            />
          </label>
          <label className="vt-settings-field">
            <span>{message("Repeat master password")}</span>
            <input
              type="password"
              minLength={8}
              required
              value={masterPw.repeat}
              onChange={(e) => setMasterPw({ ...masterPw, repeat: e.target.value, mismatch: false })}
            />
          </label>
          {masterPw.mismatch && <p role="alert">{message("The new passwords do not match.")}</p>}
          <button type="submit" disabled={busy || [...masterPw.next].length < 8}>
            {message("Save master password")}
          </button>
        </form>
      </Card>

      <Card kicker={message("Local-first workspace")} title={message("Vantarel workspace")}>
        <p>
          {message(
            "Your existing cloud application synchronizes the real files and Vantarel metadata in this folder. Vantarel does not upload files, create an account, or provide cloud storage.",
          )}
        </p>
        <p>
          {message(
            "Keep the workspace locally and offline available. Vantarel does not follow or hydrate cloud placeholders, junctions, symlinks, or unknown reparse points.",
          )}
        </p>
        {state.workspace && (
          <dl className="vt-settings-facts">
            <dt>{message("Folder")}</dt>
            <dd>{String(state.workspace.displayName ?? "")}</dd>
            <dt>{message("Provider")}</dt>
            <dd>{message(String(state.workspace.provider ?? ""))}</dd>
            <dt>{message("Workspace ID")}</dt>
            <dd>{state.workspace.workspaceIdShort}</dd>
            <dt>{message("Synchronization status")}</dt>
            <dd>{message(WORKSPACE_STATUS[state.workspace.status] ?? state.workspace.status)}</dd>
          </dl>
        )}
        <div className="vt-settings-row">
          <button
            type="button"
            disabled={busy || state.workspaceBusy}
            onClick={() => void store.getState().synchronizeWorkspace()}
          >
            {message("Synchronize now")}
          </button>
          <button
            type="button"
            disabled={busy || state.workspaceBusy}
            onClick={() => void store.getState().openWorkspaceFolder()}
          >
            {message("Open workspace folder")}
          </button>
          <button
            type="button"
            disabled={busy || state.workspaceBusy}
            onClick={() => void store.getState().chooseWorkspace("open_existing")}
          >
            {message("Open existing workspace")}
          </button>
          <button
            type="button"
            disabled={busy || state.workspaceBusy}
            onClick={() => void store.getState().chooseWorkspace("create_new")}
          >
            {message("Create new workspace")}
          </button>
        </div>
        <p>
          <small>
            {message(
              "A confirmed workspace switch is saved locally and activated by a controlled Vantarel restart. Files in the old workspace are never moved or removed.",
            )}
          </small>
        </p>
      </Card>
    </div>
  );
}
