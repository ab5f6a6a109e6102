// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  applyLanguage,
  currentLanguage,
  hasCatalogKey,
  languageDisplayName,
  loadLanguage,
  normaliseLanguage,
  resetCatalogsForTests,
  translate,
  translateMessage,
  type Catalog,
} from "./catalog";
import { enCatalog as firstScreens } from "./catalogs/en";
import { enScreensCatalog } from "./catalogs/enScreens";
import { nlCatalog } from "./catalogs/nl";
import "./screenTexts";
import { formatClockTime, formatDateTime, formatLongDate, formatNumber } from "./localeFormat";

beforeEach(() => resetCatalogsForTests());
afterEach(() => resetCatalogsForTests());

// Every English text, in catalog order.
const enCatalog: Catalog = { ...firstScreens, ...enScreensCatalog };

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("the catalogs", () => {
  it("hold the same keys in both languages, each with the same placeholders", () => {
    const english: Catalog = enCatalog;
    const dutch: Catalog = nlCatalog;
    expect(Object.keys(dutch).sort()).toEqual(Object.keys(english).sort());
    expect(Object.keys(english)).toHaveLength(1837);
    const mismatched = Object.keys(english).filter(
      (key) => placeholders(english[key]!).join() !== placeholders(dutch[key]!).join(),
    );
    expect(mismatched).toEqual([]);
  });

  it("carry the texts the core and the views rely on", () => {
    expect(enCatalog["startupWorldPicker.title"]).toBe("Choose a world");
    expect(enCatalog["runtime.error.thereIsNoCompletedVantarelActionToUndo"]).toBe(
      "There is no completed Vantarel action to undo.",
    );
    expect(enCatalog["runtime.error.thisWorldPackageIsInvalidDetail"]).toBe("This world package is invalid: {detail}");
    expect(enCatalog["help.input."]).toBe("- / =");
  });
});

describe("language codes", () => {
  it.each([
    ["NL-nl", "nl"],
    ["nl-BE", "nl"],
    ["en-GB", "en"],
    ["fr", "en"],
    ["de", "en"],
    ["", "en"],
    [null, "en"],
  ])("%j normalises to %s", (code, expected) => {
    expect(normaliseLanguage(code)).toBe(expected);
  });

  it("have display names", () => {
    expect(languageDisplayName("en")).toBe("English");
    expect(languageDisplayName("nl")).toBe("Nederlands");
  });
});

describe("switching the language", () => {
  it("stays English when Dutch is applied before its catalog has loaded", () => {
    expect(applyLanguage("nl")).toBe("en");
    expect(currentLanguage()).toBe("en");
    expect(document.documentElement.lang).toBe("en");
  });

  it("loads Dutch once for calls at the same time, then switches back without a load", async () => {
    let loads = 0;
    resetCatalogsForTests(async () => {
      loads += 1;
      return nlCatalog;
    });
    const [first, second] = await Promise.all([loadLanguage("nl"), loadLanguage("nl-BE")]);
    expect([first, second, loads]).toEqual(["nl", "nl", 1]);
    expect(document.documentElement.lang).toBe("nl");
    expect(translate("startupWorldPicker.title")).toBe("Kies een wereld");
    expect(applyLanguage("en")).toBe("en");
    expect(applyLanguage("nl")).toBe("nl");
    expect(loads).toBe(1);
  });

  it("keeps the current language when the Dutch catalog fails, and does not try again", async () => {
    let loads = 0;
    resetCatalogsForTests(async () => {
      loads += 1;
      throw new Error("chunk missing");
    });
    await expect(loadLanguage("nl")).rejects.toThrow("chunk missing");
    await expect(loadLanguage("nl")).rejects.toThrow("chunk missing");
    expect(loads).toBe(1);
    expect(currentLanguage()).toBe("en");
  });
});

describe("translating", () => {
  it("fills placeholders that have values and leaves the others in place", () => {
    expect(translate("workspace.undoCompleted", { label: "Move object" })).toBe("Undid: Move object.");
    expect(translate("workspace.undoCompleted")).toBe("Undid: {{label}}.");
    expect(translate("workspace.sourceAddedAtGridPosition", { name: "Photos", gridX: 3 })).toBe(
      "Photos was added at grid position 3, {{gridZ}}.",
    );
    const inherited = Object.create({ label: "inherited" }) as Record<string, string>;
    expect(translate("workspace.undoCompleted", inherited)).toBe("Undid: {{label}}.");
  });

  it.each([
    ["en", 0, "Up to 0 shadow-casting lights"],
    ["en", 1, "Up to 1 shadow-casting light"],
    ["en", 2, "Up to 2 shadow-casting lights"],
    ["en", 1.5, "Up to 1.5 shadow-casting lights"],
    ["nl", 0, "Tot 0 lampen met schaduw"],
    ["nl", 1, "Tot 1 lamp met schaduw"],
    ["nl", 4, "Tot 4 lampen met schaduw"],
  ])("in %s, counts take their plural form: %d", async (language, count, expected) => {
    await loadLanguage(language);
    expect(translate("graphicsSettings.shadowLights", { value0: count })).toBe(expected);
  });

  it("leaves a plural form without its count in place, so a missing value is visible", () => {
    expect(translate("graphicsSettings.chunks")).toBe("{{count}} {{count|chunk|chunks}}");
    expect(translate("graphicsSettings.chunks", { count: 1 })).toBe("1 chunk");
  });

  it("gives every plural form in a catalog exactly two forms", () => {
    const malformed = [...Object.values(enCatalog), ...Object.values(nlCatalog)].filter((text) =>
      [...text.matchAll(/\{\{\w+\|[^}]*\}\}/g)].some((m) => !/^\{\{\w+\|[^|{}]*\|[^|{}]*\}\}$/.test(m[0])),
    );
    expect(malformed).toEqual([]);
  });

  it("shows an unknown key as it is", () => {
    expect(translate("no.such.key")).toBe("no.such.key");
  });

  it("translates a core message by its exact English text only", async () => {
    await loadLanguage("nl");
    const message = "There is no completed Vantarel action to undo.";
    expect(translateMessage(message)).toBe(nlCatalog["runtime.error.thereIsNoCompletedVantarelActionToUndo"]);
    expect(translateMessage(`${message} `)).toBe(`${message} `);
    expect(translateMessage("A message with a name: Photos")).toBe("A message with a name: Photos");
    expect(translateMessage("startupWorldPicker.title")).toBe("Kies een wereld");
  });

  it("uses the first key in catalog order for a text stored under several keys", async () => {
    const english: Catalog = enCatalog;
    const keys = Object.keys(english).filter((key) => english[key] === "Close");
    expect(keys.length).toBeGreaterThan(1);
    resetCatalogsForTests(async () => ({ ...nlCatalog, [keys[0]!]: "eerste", [keys[1]!]: "tweede" }));
    await loadLanguage("nl");
    expect(translateMessage("Close")).toBe("eerste");
  });

  it("tells keys of the English catalog from other texts", () => {
    expect(hasCatalogKey("app.close")).toBe(true);
    expect(hasCatalogKey("Close")).toBe(false);
  });
});

describe("locale formatting", () => {
  it("follows the current language", async () => {
    expect(formatNumber(1234.5)).toBe("1,234.5");
    const moment = new Date(2026, 7, 9, 14, 5);
    expect(formatLongDate(moment)).toBe("August 9, 2026");
    expect(formatClockTime(moment)).toMatch(/^02:05\sPM$/);
    expect(formatDateTime(moment.getTime())).toMatch(/^Aug 9, 2026, 2:05\sPM$/);
    await loadLanguage("nl");
    expect(formatNumber(1234.5)).toBe("1.234,5");
    expect(formatLongDate(moment)).toBe("9 augustus 2026");
    expect(formatClockTime(moment)).toBe("14:05");
  });
});
