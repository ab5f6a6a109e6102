// The interface's language and theme, saved at once.

import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { shownLanguage } from "./settingsRules";
import { Card, type SettingsCardProps } from "./settingsCard";

export function LanguageCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  const language = shownLanguage(prefs.language);
  return (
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
  );
}
