import { describe, expect, it } from "vitest";

import { enCatalog } from "../client/catalogs/en";
import { enScreensCatalog } from "../client/catalogs/enScreens";
import { nlCatalog } from "../client/catalogs/nl";
import { KEY_TABLE, type KeyBinding } from "../common/keyTable";
import { BRIEF_SECTION_COUNT, HELP_SECTIONS } from "./helpSections";

// The keycaps the help shows, section by section: made from the key table, they stay these.
const SHOWN_KEYCAPS: Readonly<Record<string, readonly string[]>> = {
  "Move and look": [
    "W A S D / arrows",
    "Click",
    "Mouse",
    "Hold Space",
    "PageDown",
    "PageUp",
    "Wheel",
    "- / =",
    "T",
    "Esc",
  ],
  "Worlds and pages": ["F3", "F1", "H", "I", "M", "Q", "L", "Ctrl+Z", "Ctrl+A"],
  "Objects and mouse": [
    "Left click",
    "Double-click / Enter",
    "Right-click / Menu / Shift+F10",
    "Shift+click",
    "Left drag",
    "R / wheel",
  ],
  "Object actions": ["Tab / Shift+Tab", "Enter", "P", "C", "F2", "U", "X", "E", "R", ", / .", "Z", "Delete"],
  "Ground and cleanup": ["B", "F", "N", "K", "Ctrl+A", "Cleanup B / K", "Dialog Enter / Esc"],
  "Files in the Vantarel workspace": [
    "F2 on managed item",
    "X",
    "Drag file/folder onto folder",
    "Drag into open box",
    "Shift+click",
    "Right-click",
    "Properties",
    "U",
  ],
  "Documents and file manager": [
    "Aim + wheel",
    "Space / Shift+Space / Home / End",
    "Ctrl + wheel",
    "Ctrl + + / -",
    "Ctrl+0",
    "Edit / Ctrl+S",
    "Esc / Enter",
    "File manager",
  ],
  "Posters and murals": [
    "Right-click / Menu / Shift+F10",
    "Enter / Save and close",
    "Double-click / Enter",
    "Video · right-click",
    "1–8 wall faces",
    "Drag source poster",
  ],
  "Floor plan": ["Wheel / - / =", "Pan + left drag", "Double-click", "Ctrl+Z", "M", "Esc"],
  "Public worlds": [
    "F3 / M / I / Q / F1 / H",
    "Double-click / Enter",
    "Open 2D page",
    "Source code (.json)",
    "Offline world (.vantarel)",
    "Esc",
  ],
};

// Keys of the table that no row of the help names, each told in a row's words or of no use to list.
const NOT_LISTED: readonly (readonly [scope: keyof typeof KEY_TABLE, action: string])[] = [
  ["view", "close"], // Escape closes what is on top: the rows of each thing say so.
  ["view", "closeDocument"], // "Esc / Enter" of the documents' rows.
  ["carry", "cancel"],
  ["plan", "scroll"], // M's row: "arrows scroll".
  ["plan", "openSelected"],
  ["plan", "selectBox"], // A box with the focus answers as a button does.
  ["plan", "openBox"],
  ["dialog", "nextField"],
  ["viewer", "nextEntry"],
  ["viewer", "parentFolder"],
  ["viewer", "teleportToEntry"],
  ["viewer", "mapZoomOut"], // The map's M opens it; its zoom and scroll keys are those of the floor plan.
  ["viewer", "mapZoomIn"],
  ["viewer", "mapScroll"],
];

const catalogs = { english: { ...enCatalog, ...enScreensCatalog } as Record<string, string>, dutch: nlCatalog };
const keyOfText = (text: string) =>
  text in catalogs.english ? text : Object.keys(catalogs.english).find((key) => catalogs.english[key] === text);

describe("the help page", () => {
  it("shows the keycaps the key table gives its rows", () => {
    expect(Object.fromEntries(HELP_SECTIONS.map((s) => [s.title, s.rows.map((row) => row.input)]))).toEqual(
      SHOWN_KEYCAPS,
    );
    expect(HELP_SECTIONS.slice(0, BRIEF_SECTION_COUNT).map((s) => s.title)).toEqual([
      "Move and look",
      "Worlds and pages",
      "Objects and mouse",
    ]);
  });

  it("names every key of the key table, but for those its rows tell in words", () => {
    const shown = new Set<KeyBinding>(HELP_SECTIONS.flatMap((s) => s.rows.flatMap((row) => row.bindings)));
    const notListed = new Set(NOT_LISTED.map(([scope, action]) => `${scope}.${action}`));
    const missing = Object.entries(KEY_TABLE).flatMap(([scope, bindings]) =>
      Object.entries(bindings as Record<string, KeyBinding>)
        .filter(([action, binding]) => !shown.has(binding) && !notListed.has(`${scope}.${action}`))
        .map(([action]) => `${scope}.${action}`),
    );
    expect(missing).toEqual([]);
    const listedAnyway = [...notListed].filter((name) => {
      const [scope, action] = name.split(".") as [keyof typeof KEY_TABLE, string];
      return shown.has((KEY_TABLE[scope] as Record<string, KeyBinding>)[action]!);
    });
    expect(listedAnyway).toEqual([]);
  });

  it("has every section's and row's text in both languages (a keycap the catalog lacks shows as it is)", () => {
    const texts = HELP_SECTIONS.flatMap((s) => [s.eyebrow, s.title, ...s.rows.map((row) => row.description)]);
    const untranslated = texts.filter((text) => {
      const key = keyOfText(text);
      return key === undefined || !(key in catalogs.dutch);
    });
    expect(untranslated).toEqual([]);
  });
});
