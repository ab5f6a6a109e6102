import { useStore } from "zustand";

import type { InterfaceStore } from "../../store/interfaceState";
import { LanguageSwitch } from "../LanguageSwitch";

export interface LanguageChoiceProps {
  store: InterfaceStore;
  languages: readonly string[];
  languageName(language: string): string;
}

/** The language switch, once start-up is done and the preferences are known. */
export function LanguageChoice({ store, languages, languageName }: LanguageChoiceProps) {
  const shown = useStore(store, (s) => !s.loading && s.preferences !== null);
  const language = useStore(store, (s) => s.preferences?.language ?? "en");
  const busy = useStore(store, (s) => s.busyId !== null);
  if (!shown) return null;
  return (
    <LanguageSwitch
      language={language}
      languages={languages}
      languageName={languageName}
      busy={busy}
      onChange={(next) => void store.getState().setLanguage(next)}
    />
  );
}
