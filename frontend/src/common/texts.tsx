import { createContext, useContext } from "react";

export type Translate = (key: string, values?: Record<string, string | number>) => string;

export interface Texts {
  // A catalog key in the current language.
  t: Translate;
  // A core message or English notice in the current language (unchanged when the catalog lacks it).
  message(text: string): string;
}

export const TextsContext = createContext<Texts>({ t: (key) => key, message: (text) => text });

export function useTexts(): Texts {
  return useContext(TextsContext);
}
