// Text catalogs: every text the interface shows is a key of these, or an English core message that
// `translateMessage` finds again by its exact text. The first screens' English texts ship with the client;
// the other screens' English texts load with the first screen that shows them (or right after the room's
// first frame, `loadScreenTexts`); Dutch loads on first use.

import { enCatalog } from "./catalogs/en";
import type { enScreensCatalog } from "./catalogs/enScreens";

export type Catalog = Readonly<Record<string, string>>;
/** Every key of the catalogs. */
export type CatalogKey = keyof typeof enCatalog | keyof typeof enScreensCatalog;
export type Language = "en" | "nl";
export type PlaceholderValues = Readonly<Record<string, string | number | boolean | null | undefined>>;

export const SUPPORTED_LANGUAGES: readonly Language[] = ["en", "nl"];

// Grows by the screens' texts when they load.
const english: Record<string, string> = { ...enCatalog };
const catalogs: Partial<Record<Language, Catalog>> = { en: english };
let current: Language = "en";
let dutchLoad: Promise<Catalog> | null = null;
let loadDutch: () => Promise<Catalog> = () => import("./catalogs/nl").then((module) => module.nlCatalog);
let screenTextsLoad: Promise<void> | null = null;

/** English text to key, in catalog order; the first key wins for a text stored under several. */
const reverse = new Map<string, string>();
for (const [key, text] of Object.entries(english)) {
  if (!reverse.has(text)) reverse.set(text, key);
}

/** Adds the screens' English texts after the first screens' ones, in catalog order (screenTexts.ts calls
 *  it as it loads). */
export function addScreenTexts(texts: Catalog): void {
  for (const [key, text] of Object.entries(texts)) {
    english[key] = text;
    if (!reverse.has(text)) reverse.set(text, key);
  }
}

/** Loads the screens' English texts once (every caller shares the one load); a failed load is tried again
 *  by the next caller. */
export function loadScreenTexts(): Promise<void> {
  screenTextsLoad ??= import("./screenTexts").then(
    () => undefined,
    (failure: unknown) => {
      screenTextsLoad = null;
      throw failure;
    },
  );
  return screenTextsLoad;
}

export function normaliseLanguage(code: string | null | undefined): Language {
  const base =
    String(code ?? "")
      .toLowerCase()
      .split("-")[0] ?? "";
  return (SUPPORTED_LANGUAGES as readonly string[]).includes(base) ? (base as Language) : "en";
}

export function languageDisplayName(code: string): string {
  return code === "en" ? "English" : "Nederlands";
}

export function currentLanguage(): Language {
  return current;
}

/** The locale tag that numbers and dates are formatted with. */
export function currentLocaleTag(): "en-US" | "nl-NL" {
  return current === "nl" ? "nl-NL" : "en-US";
}

export function hasCatalogKey(text: string): boolean {
  return Object.prototype.hasOwnProperty.call(english, text);
}

function setDocumentLanguage(language: Language): void {
  if (typeof document !== "undefined") document.documentElement.lang = language;
}

/** Switches at once when the language's catalog is loaded, else to English; answers the language now in force. */
export function applyLanguage(code: string | null | undefined): Language {
  const wanted = normaliseLanguage(code);
  current = catalogs[wanted] ? wanted : "en";
  setDocumentLanguage(current);
  return current;
}

/** Loads the language's catalog once per run (every caller shares the one load), then switches to it. A
 *  failed load leaves the language as it was and is not tried again. Dutch also needs every English text:
 *  the core's messages come in English and translate by their English text. */
export async function loadLanguage(code: string | null | undefined): Promise<Language> {
  const wanted = normaliseLanguage(code);
  if (wanted === "nl" && !catalogs.nl) {
    if (!dutchLoad) dutchLoad = loadDutch();
    const [dutch] = await Promise.all([dutchLoad, loadScreenTexts()]);
    catalogs.nl = dutch;
  }
  return applyLanguage(wanted);
}

const pluralRules = new Map<string, Intl.PluralRules>();

/** "one" or "other" for a count in the current language, as the language's own plural rules say. */
function pluralCategory(count: number): "one" | "other" {
  const tag = currentLocaleTag();
  let rules = pluralRules.get(tag);
  if (!rules) {
    rules = new Intl.PluralRules(tag);
    pluralRules.set(tag, rules);
  }
  return rules.select(count) === "one" ? "one" : "other";
}

/** Fills `{{name}}` with the value and `{{name|one form|other form}}` with the form the value's count takes. */
function fill(text: string, values: PlaceholderValues | undefined): string {
  if (!values) return text;
  return text.replace(
    /\{\{([A-Za-z0-9_]+)(?:\|([^|{}]*)\|([^|{}]*))?\}\}/g,
    (whole, name: string, one: string | undefined, other: string | undefined) => {
      if (!Object.prototype.hasOwnProperty.call(values, name)) return whole;
      const value = values[name];
      if (one === undefined || other === undefined) return String(value);
      return pluralCategory(Number(value)) === "one" ? one : other;
    },
  );
}

/** The key's text in the current language with its `{{name}}` placeholders filled; an unknown key is
 *  shown as it is, so a missing text is visible rather than blank. */
export function translate(key: CatalogKey | (string & {}), values?: PlaceholderValues): string {
  const text = (catalogs[current] ?? english)[key] ?? english[key] ?? key;
  return fill(text, values);
}

/** A core message (or an English notice) in the current language when it is a key or exactly the English
 *  text of one; any other message is shown as it came. */
export function translateMessage(message: string, values?: PlaceholderValues): string {
  if (hasCatalogKey(message)) return translate(message as CatalogKey, values);
  const key = reverse.get(message);
  return key === undefined ? message : translate(key as CatalogKey, values);
}

/** Tests only: forget the loaded Dutch catalog and the language, optionally with another loader. */
export function resetCatalogsForTests(loader?: () => Promise<Catalog>): void {
  delete catalogs.nl;
  dutchLoad = null;
  current = "en";
  if (loader) loadDutch = loader;
  else loadDutch = () => import("./catalogs/nl").then((module) => module.nlCatalog);
}
