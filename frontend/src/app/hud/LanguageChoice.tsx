import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";

import type { InterfaceStore } from "../../store/interfaceState";
import { LanguageSwitch } from "../LanguageSwitch";

export interface LanguageChoiceProps {
  store: InterfaceStore;
  languages: readonly string[];
  languageName(language: string): string;
}

/** The language switch, once start-up is done and the preferences are known. */
export function LanguageChoice({ store, languages, languageName }: LanguageChoiceProps) {
  const { shown, language, busy } = useStore(
    store,
    useShallow((s) => ({
      shown: !s.loading && s.preferences !== null,
      language: s.preferences?.language ?? "en",
      busy: s.busyId !== null,
    })),
  );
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
