// Every screen in Dutch, walked as a Dutch user would: the language is set to Dutch, then the picker, the
// room, Settings (I), the floor plan (M), the world selector (Q), the help page (F1) and a document reader
// are shown in turn. A visible text that is an English catalog text fails the walk, unless it is a name or
// proper noun on the reviewed list below: Dutch shows it as it is. Key caps keep the key's own name (Enter
// stays Enter), decimals take the Dutch comma, in Settings and in the Poster Studio, and the Poster Studio's
// sentences read as Dutch.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { loadInterfaceModule } from "../support/interfaceModules.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  drawnFrame,
  openTextItem,
  openWorld,
  openWorldAt,
  rightClickUntilShown,
  screenPoint,
  waitFor,
} from "../support/room.js";

// Names, proper nouns, key names and words Dutch writes as English does. Reviewed: each is the same text in
// both catalogs and reads as Dutch.
const SAME_IN_DUTCH = new Set([
  "Vantarel",
  "INCOMING",
  "IN",
  "PDF",
  "Poster",
  "Posters",
  "Terminal",
  "Video",
  "Audio",
  "Website",
  "Ultra",
  "Labels",
  "Anti-aliasing",
  "Help",
  "Details",
  "Type",
  "Open",
  "OK",
  "HEX",
  "Online 3D",
  "world.json",
  // The poster styles' names.
  "Badge",
  "Rubber",
  "Graffiti",
  "Neon",
  "Hero",
  "Panorama",
  "Accent",
  // Dutch for "folder", which English uses for the floor plan.
  "Map",
]);

let program;
let browser;
let page;
let english;
let dutch;

// The English catalog's texts, less the reviewed names and the key names the key caps show (single letters,
// Ctrl+…, PageUp, Esc, Enter, F1…): a Dutch screen shows none of them.
const KEY_NAME = /^(.|Ctrl.*|Shift.*|Page\w+|PgUp.*|Tab.*|Esc|Escape|Enter|Delete|F\d+.*|[-+,./= ]+)$/;
function englishOnly() {
  const texts = new Set(Object.values(english).map((text) => text.trim()));
  for (const text of texts) if (KEY_NAME.test(text) || SAME_IN_DUTCH.has(text)) texts.delete(text);
  return texts;
}

// The texts a user sees: every visible text node and the placeholder of every visible field, trimmed. A
// reader's page is the user's own document, not the interface's text, and is left out.
async function visibleTexts() {
  return page.evaluate(() => {
    const shown = (element) =>
      element instanceof Element &&
      element.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) &&
      element.getClientRects().length > 0;
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (text && shown(node.parentElement) && !node.parentElement.closest(".vt-reader-markdown")) texts.push(text);
    }
    for (const field of document.querySelectorAll("input[placeholder], textarea[placeholder]")) {
      if (shown(field)) texts.push(field.placeholder.trim());
    }
    return texts;
  });
}

// The English texts a screen shows, its screenshot saved.
async function englishShown(screen) {
  await drawnFrame(page);
  writeFileSync(join(artifacts, `dutch-${screen}.png`), await page.screenshot());
  assert.equal(await page.evaluate(() => document.documentElement.lang), "nl");
  const forbidden = englishOnly();
  return [...new Set((await visibleTexts()).filter((text) => forbidden.has(text)))];
}

async function expectDutch(screen) {
  assert.deepEqual(await englishShown(screen), [], `English on the ${screen} screen`);
}

async function freshRoom() {
  await page.goto("about:blank");
  await page.goto(program.url);
  await openWorld(page);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // Every English text: the first screens' and the other screens', in catalog order.
  english = {
    ...(await loadInterfaceModule("src/client/catalogs/en.ts")).enCatalog,
    ...(await loadInterfaceModule("src/client/catalogs/enScreens.ts")).enScreensCatalog,
  };
  dutch = (await loadInterfaceModule("src/client/catalogs/nl.ts")).nlCatalog;
  program = await startProgram();
  await program.ipc("set_language", { language: "nl" });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the interface in Dutch", () => {
  it("the picker and the room show no English", async () => {
    await page.goto(program.url);
    await page.locator(".vt-picker button.vt-primary").waitFor({ timeout: STATE_WAIT_MS });
    await expectDutch("picker");
    await openWorld(page);
    await expectDutch("room");
  });

  it("Settings, the floor plan, the world selector and the help page show no English", async () => {
    const screens = [
      ["settings", "KeyI", '.vt-settings[data-panel="settings"]'],
      ["floor-plan", "KeyM", ".vt-plan-editor svg.vt-plan"],
      ["world-selector", "KeyQ", '.vt-worlds[data-panel="worldSelector"]'],
      ["help", "F1", ".vt-help"],
    ];
    const shownEnglish = {};
    for (const [screen, key, shown] of screens) {
      await freshRoom();
      await page.keyboard.press(key);
      await page.locator(shown).waitFor({ timeout: STATE_WAIT_MS });
      shownEnglish[screen] = await englishShown(screen);
    }
    assert.deepEqual(shownEnglish, Object.fromEntries(screens.map(([screen]) => [screen, []])));
  });

  it("a document reader shows no English", async () => {
    const { bootstrap } = await program.ipc("get_bootstrap");
    const box = bootstrap.boxes.find((candidate) => candidate.name === "Import help");
    assert.ok(box, 'the default world holds "Import help"');
    await openTextItem(program, bootstrap.room.id, box);
    await freshRoom();
    await page.locator(".vt-surface-page .vt-reader-markdown h1").waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await program.ipc("get_bootstrap")).bootstrap.preferences.language === "nl",
      STATE_WAIT_MS,
      "Dutch to stay chosen",
    );
    await expectDutch("reader");
  });

  it("key caps keep the key's name and decimals take the Dutch comma", async () => {
    // The help page: the row that opens the selected object names the Enter key.
    await freshRoom();
    await page.keyboard.press("F1");
    const openRow = page.locator(".vt-help-row", {
      hasText: dutch["help.description.openOrCloseTheSelectedFolderFileOr"],
    });
    await openRow.waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "dutch-help-keys.png"), await page.screenshot());
    assert.equal((await openRow.locator("kbd").innerText()).trim(), "Enter");

    // Settings: the default walking speed, 8.5 metres a second.
    await freshRoom();
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const walking = settings.getByText(`${dutch["onlineGlobalSettings.walkingSpeed"]} · `);
    await walking.waitFor({ timeout: STATE_WAIT_MS });
    await walking.scrollIntoViewIfNeeded();
    writeFileSync(join(artifacts, "dutch-walking-speed.png"), await page.screenshot());
    assert.equal((await walking.innerText()).trim(), `${dutch["onlineGlobalSettings.walkingSpeed"]} · 8,5`);

    // The Poster Studio, opened by a right click on an inner wall: its Enter key cap and the height of the
    // new poster (3.2 metres).
    const { bootstrap } = await program.ipc("get_bootstrap");
    const anchor = bootstrap.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-8"));
    assert.ok(anchor, "the room has an inner north wall");
    const { gridWidth: w, gridDepth: d } = bootstrap.room;
    const line = anchor.gridZ - d / 2;
    const pose = { x: anchor.gridX + 1.5 - w / 2, z: line + 4, yaw: 0 };
    await openWorldAt(page, program, pose);
    const studio = page.locator(`[role=dialog][aria-label="${dutch["roomDialogs.posterStudio"]}"]`);
    const wall = screenPoint(
      { x: anchor.gridX + 0.5 - w / 2, y: 2.7, z: line },
      pose,
      bootstrap.preferences?.fieldOfView ?? 72,
    );
    await rightClickUntilShown(page, wall, studio);
    const height = studio.getByText(dutch["roomDialogs.metresHighNumber024PxMaximumTextureSide"], { exact: false });
    await height.waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "dutch-poster-studio.png"), await page.screenshot());
    assert.match(await height.innerText(), /· 3,2 meter hoog/);
    // The count of wall faces is one Dutch phrase, from its own catalog entry: "1 muurvlak", never
    // "1 muur vlak".
    assert.match(await height.innerText(), /^1 muurvlak · /);
    assert.deepEqual(await studio.locator("kbd").allInnerTexts(), ["Enter"]);
    // The size presets' heights, the sentence on the free faces and the colour fields' names.
    assert.deepEqual(await studio.locator("button[data-preset] small").allInnerTexts(), [
      "1 × 2,2 m",
      "3 × 3,2 m",
      "6 × 2,8 m",
      "8 × 5 m",
    ]);
    assert.match(await studio.innerText(), /Vanaf dit ankerpunt geldt: \d+ vlak(ken zijn| is) beschikbaar\./);
    for (const colour of ["Achtergrondkleur", "Tekstkleur", "Accentkleur"])
      assert.equal(await studio.getByText(colour, { exact: true }).count(), 1, colour);
  });

  it("the dialogs that make a new file or folder read as Dutch", async () => {
    const made = {};
    for (const [kind, item, noun] of [
      ["file", "interactionOverlay.addNewFileInAVantarelBox", "common.fileLower"],
      ["folder", "interactionOverlay.addNewFolderInAVantarelBox", "common.folderLower"],
    ]) {
      await freshRoom();
      // Right click again within the one budget if the room, just loaded, missed it.
      const add = page.locator(".vt-card button", { hasText: dutch[item] });
      await rightClickUntilShown(page, { x: 640, y: 700 }, add);
      await add.click();
      const label = dutch["roomDialogs.createANewVantarelValue"].replace("{{value0}}", dutch[noun]);
      const dialog = page.locator(`[role=dialog][aria-label="${label}"]`);
      await dialog.waitFor({ timeout: STATE_WAIT_MS });
      await dialog.locator("input").fill(kind === "file" ? "notities.md" : "Projecten");
      writeFileSync(join(artifacts, `dutch-new-${kind}.png`), await page.screenshot());
      made[kind] = {
        label,
        title: (await dialog.locator("h2, h1").first().innerText()).trim(),
        create: (await dialog.locator("button[type=submit]").innerText()).trim(),
      };
      await page.keyboard.press("Escape");
      await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "the dialog to close");
    }
    assert.deepEqual(made, {
      file: {
        label: "Een Vantarel-bestand maken",
        title: "Een bestand maken",
        create: "Een bestand maken",
      },
      folder: {
        label: "Een Vantarel-map maken",
        title: "Een map maken",
        create: "Een map maken",
      },
    });
  });
});
