// The graphics card: a profile or each setting on its own, saved at once.

import { useStore } from "zustand";

import type { GraphicsPreferencesDto } from "../client/records";
import { useTexts } from "../common/texts";
import {
  DEFAULT_GRAPHICS,
  GRAPHICS_PRESET_NAMES,
  GRAPHICS_PRESETS,
  graphicsProfileName,
} from "../room/graphicsPresets";
import { leftOut, type LeftOut } from "../room/graphicsFit";
import { shownLanguage } from "./settingsRules";
import { Card, type SettingsCardProps } from "./settingsCard";

const LEFT_OUT_LABELS: Record<LeftOut, string> = {
  labels: "graphicsSettings.labels",
  posters: "graphicsSettings.posters",
  floorLines: "graphicsSettings.floorLines",
  decorations: "graphicsSettings.decorations",
  transparency: "graphicsSettings.transparency",
};

/** Each profile that leaves something out of the room, the current one too when it is custom, says what. */
/** The scales a user picks from; the fitted quarter scale is listed only while the record holds it. */
const resolutionScales = (current: number) => (current === 25 ? [25] : []).concat([50, 75, 100, 125, 150]);

function LeftOutList({ graphics, t }: { graphics: GraphicsPreferencesDto; t: ReturnType<typeof useTexts>["t"] }) {
  const profiles = [
    ...GRAPHICS_PRESET_NAMES.map((name) => [name, GRAPHICS_PRESETS[name]] as const),
    ...(graphicsProfileName(graphics) === "custom" ? [["custom", graphics] as const] : []),
  ];
  const lines = profiles.flatMap(([name, record]) => {
    const items = leftOut(record).map((member) => t(LEFT_OUT_LABELS[member]).toLowerCase());
    if (record.renderDistanceChunks === 1) items.push(t("graphicsSettings.farObjects"));
    if (items.length === 0) return [];
    const profile = t(`graphicsSettings.profile.${name}`);
    return [<li key={name}>{t("graphicsSettings.profileLeavesOut", { profile, items: items.join(", ") })}</li>];
  });
  return lines.length > 0 ? <ul className="vt-settings-left-out">{lines}</ul> : null;
}

export function GraphicsCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  const language = shownLanguage(prefs.language);
  const graphics = prefs.graphics ?? DEFAULT_GRAPHICS;
  const profile = graphicsProfileName(graphics);
  const setGraphics = (change: Partial<GraphicsPreferencesDto>) =>
    void store.getState().setGraphicsPreferences({ ...graphics, ...change });
  const numberFormat = new Intl.NumberFormat(language === "nl" ? "nl-NL" : "en-GB");
  return (
    <Card kicker={t("graphicsSettings.display")} title={t("graphicsSettings.title")} intro={t("graphicsSettings.help")}>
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
      <LeftOutList graphics={graphics} t={t} />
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
            {resolutionScales(graphics.resolutionScalePercent).map((n) => (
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
  );
}
