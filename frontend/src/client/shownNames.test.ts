import { describe, expect, it } from "vitest";
import { shownName } from "./shownNames";

describe("shown names", () => {
  it("marks every character that would change how a name shows, and nothing else", () => {
    const cases: [string, string][] = [
      ["photo\u202Egnp.exe", "photo[U+202E]gnp.exe"],
      ["a\u2066b\u2069c", "a[U+2066]b[U+2069]c"],
      ["\u200E\u200F\u061C", "[U+200E][U+200F][U+061C]"],
      ["zero\u200Bwidth\u200C\u200D", "zero[U+200B]width[U+200C][U+200D]"],
      ["\uFEFFnotes\u2060", "[U+FEFF]notes[U+2060]"],
      ["line\u2028para\u2029", "line[U+2028]para[U+2029]"],
      ["Café – Ünïcode 日本 😀", "Café – Ünïcode 日本 😀"],
    ];
    for (const [name, shown] of cases) expect(shownName(name)).toBe(shown);
  });
});
