import { useTexts } from "../common/texts";

export interface LanguageSwitchProps {
  language: string;
  languages: readonly string[];
  languageName(language: string): string;
  busy: boolean;
  onChange(language: string): void;
}

// The interface language, stored through the core's preferences.
export function LanguageSwitch({ language, languages, languageName, busy, onChange }: LanguageSwitchProps) {
  const { t } = useTexts();
  return (
    <label className="vt-language">
      <span>{t("settings.language")}</span>
      <select
        value={language}
        disabled={busy}
        onChange={(event) => {
          // The room takes the keyboard back at once.
          event.target.blur();
          if (event.target.value !== language) onChange(event.target.value);
        }}
      >
        {languages.map((code) => (
          <option key={code} value={code}>
            {languageName(code)}
          </option>
        ))}
      </select>
    </label>
  );
}
