// The browser host's own chooser, tried as a new user would on a program started without test hooks: the
// dialogs of "Add folder", "Choose folder and build world", "Save Vantarel world", "Import .vantarel or
// world.json" and "Create new workspace" open in the page at the Documents folder, the user clicks
// through folders and chooses, and Cancel leaves everything as it was.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  openPanelByKey,
  openWorld,
  pressUntilShown,
  releaseLook as releaseLookOf,
  sentSince,
  roomMenu as roomMenuOf,
  waitFor,
  drawnFrame,
} from "../support/room.js";
import { writeGardenPackage } from "../support/worldPackage.js";

let program;
let browser;
let page;
let worldName;
const consoleErrors = [];

const chooser = () => page.locator(".vt-page-chooser");
const entry = (name) => chooser().locator(`li.vt-page-chooser-entry[data-name="${name}"]`);
const chooserButton = (label) => chooser().locator(".vt-actions button", { hasText: label });
const location = () => chooser().locator(".vt-page-chooser-location");
const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const notices = () => page.locator(".vt-notices");
const releaseLook = () => releaseLookOf(page);
const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());

async function bootstrap() {
  return (await program.ipc("get_bootstrap")).bootstrap;
}

// The chooser shown with its title, reading the folder `folder`.
async function chooserShows(title, folder) {
  await chooser().waitFor({ timeout: STATE_WAIT_MS });
  await chooser().locator("h2", { hasText: title }).waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(async () => (await location().innerText()) === folder, STATE_WAIT_MS, `the chooser to show ${folder}`);
}

// A double-click on an entry, again within the one budget while the busy page has not taken it (asked the
// core for no listing or answer): once more on a folder already opening would open what is in it.
async function enterEntry(name, shown) {
  await pressUntilShown(page, () => entry(name).dblclick(), shown, {
    what: "double-click",
    taken: sentSince(page, "list_folder", "answer_dialog"),
  });
}

async function openFolder(name) {
  const before = await location().innerText();
  await enterEntry(name, async () => (await location().innerText()) === join(before, name));
}

const roomMenu = (x, y, item) => roomMenuOf(page, x, y, item);

async function openSelector() {
  if ((await selector().count()) === 0) {
    await releaseLook();
    await openPanelByKey(page, "KeyQ", "worldSelector");
  }
  await selector().waitFor({ timeout: STATE_WAIT_MS });
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  const documents = program.documentsDir;
  mkdirSync(join(documents, "Projects", "Garden plans", "Beds"), { recursive: true });
  writeFileSync(join(documents, "Projects", "Garden plans", "beds.txt"), "Tomatoes by the south wall.\n");
  writeFileSync(join(documents, "Projects", "Garden plans", "Beds", "north.txt"), "Beans.\n");
  mkdirSync(join(documents, "Packages"), { recursive: true });
  writeGardenPackage(join(documents, "Packages"));
  writeFileSync(join(documents, "Packages", "readme.txt"), "Not a world.\n");
  browser = await openBrowser();
  // The clipboard as a user's browser lets the page have it after a click.
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: program.origin });
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
  worldName = (await bootstrap()).room.name;
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the in-page chooser of the browser host", () => {
  it("Add folder: Cancel adds nothing; a folder clicked through from Documents becomes a box", async () => {
    const count = (await bootstrap()).boxes.length;
    await roomMenu(640, 640, "Add folder");
    await chooserShows("Choose a folder for Vantarel", program.documentsDir);
    await shot("page-chooser-add-folder.png");
    await chooserButton("Cancel").click();
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    // The command answered the cancel: nothing is added, and the next dialog opens as usual.
    await drawnFrame(page);
    assert.equal((await bootstrap()).boxes.length, count, "a cancelled choice adds nothing");

    await roomMenu(640, 640, "Add folder");
    await chooserShows("Choose a folder for Vantarel", program.documentsDir);
    await openFolder("Projects");
    await entry("Garden plans").click();
    await shot("page-chooser-folder-selected.png");
    await chooserButton("Choose folder").click();
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    const box = await waitFor(
      async () => (await bootstrap()).boxes.find((b) => b.name === "Garden plans"),
      STATE_WAIT_MS,
      "the box of the chosen folder",
    );
    assert.equal(box.status, "available");
    assert.equal((await bootstrap()).boxes.length, count + 1);
    await drawnFrame(page);
    await shot("page-chooser-folder-added.png");

    // The new box is selected: P opens its properties, and "Show full path" shows the path in the page.
    await page.keyboard.press("KeyP");
    const card = page.locator('.vt-card[aria-label="Properties of Garden plans"]');
    await card.waitFor({ timeout: STATE_WAIT_MS });
    await card.locator("button", { hasText: "Show full path" }).click();
    const message = page.locator(".vt-page-dialog");
    await message.locator("h2", { hasText: "Full path" }).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(
      await message.locator(".vt-page-message-text").innerText(),
      join(program.documentsDir, "Projects", "Garden plans"),
    );
    await shot("page-chooser-full-path.png");
    await message.locator("button", { hasText: "Close" }).click();
    await message.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await card.waitFor({ timeout: STATE_WAIT_MS });
    // "Copy full path" copies in the page, the way a page may reach the clipboard: in the user's click.
    await card.locator("button", { hasText: "Show full path" }).click();
    await message.locator("button", { hasText: "Copy full path" }).click();
    await notices().getByText("The full path was copied.").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      join(program.documentsDir, "Projects", "Garden plans"),
    );
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-card").count()) === 0, STATE_WAIT_MS, "the card to close");
  });

  it("New world from folder: Cancel keeps the worlds; the folder chosen becomes a world", async () => {
    const worlds = (await program.ipc("get_startup_index")).worlds.length;
    await openSelector();
    const build = () => selector().locator("button", { hasText: "Choose folder and build world" });
    await build().click();
    await chooserShows("Choose a folder", program.documentsDir);
    // Escape closes the chooser as Cancel does.
    await page.keyboard.press("Escape");
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await build().waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => await build().isEnabled(), STATE_WAIT_MS, "the build button to be ready again");
    assert.equal((await program.ipc("get_startup_index")).worlds.length, worlds, "no world was made");

    await build().click();
    await chooserShows("Choose a folder", program.documentsDir);
    await openFolder("Projects");
    await openFolder("Garden plans");
    await shot("page-chooser-world-folder.png");
    // Nothing selected: the folder shown is the one chosen.
    await chooserButton("Choose folder").click();
    await waitFor(
      async () => (await program.ipc("get_startup_index")).worlds.length === worlds + 1,
      STATE_WAIT_MS,
      "the world built from the folder",
    );
    const shown = await waitFor(
      async () => {
        const room = (await bootstrap()).room;
        return room.name !== worldName ? room : null;
      },
      STATE_WAIT_MS,
      "the new world to open",
    );
    assert.match(shown.name, /Garden plans/);
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    await shot("page-chooser-world-built.png");
    worldName = shown.name;
  });

  it("Export: Cancel writes nothing; the save chooser offers the world's name and asks before replacing", async () => {
    const exportPanel = () => page.locator(`form[aria-label="Export ${worldName}"]`);
    const save = async () => {
      await openSelector();
      if ((await exportPanel().count()) === 0) await page.locator(`button[aria-label="Export ${worldName}"]`).click();
      await exportPanel().waitFor({ timeout: STATE_WAIT_MS });
      await exportPanel().locator("label", { hasText: "World layout only" }).locator("input").check();
      await exportPanel().locator("button", { hasText: "Save Vantarel world" }).click();
      await chooserShows("Export a Vantarel world", program.documentsDir);
    };
    const nameField = () => chooser().locator(".vt-page-chooser-field input[type=text]");

    await save();
    assert.match(await nameField().inputValue(), /\.vantarel$/, "the world's own file name is offered");
    await chooserButton("Cancel").click();
    await notices().filter({ hasText: "World export was canceled." }).waitFor({ timeout: STATE_WAIT_MS });

    await save();
    await openFolder("Packages");
    await nameField().fill("Layout.vantarel");
    await shot("page-chooser-save.png");
    await chooserButton("Save").click();
    const destination = join(program.documentsDir, "Packages", "Layout.vantarel");
    await notices().filter({ hasText: "was exported as Layout.vantarel" }).first().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(JSON.parse(readFileSync(destination, "utf8")).contentMode, "layout_only");

    // The same name again: the chooser asks first, and Replace saves over it.
    await save();
    await openFolder("Packages");
    await entry("Layout.vantarel").click();
    assert.equal(await nameField().inputValue(), "Layout.vantarel");
    await chooserButton("Save").click();
    const question = chooser().locator(".vt-page-chooser-replace");
    await question
      .getByText("A file named “Layout.vantarel” already exists here. Replace it?")
      .waitFor({ timeout: STATE_WAIT_MS });
    await shot("page-chooser-replace.png");
    await question.locator("button", { hasText: "Replace" }).click();
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await notices().filter({ hasText: "was exported as Layout.vantarel" }).count()) > 0,
      STATE_WAIT_MS,
      "the second export's notice",
    );
    assert.ok(existsSync(destination));
  });

  it("Import: Cancel leaves the worlds; the chooser shows worlds only, and the package chosen is imported", async () => {
    const worlds = (await program.ipc("get_startup_index")).worlds.length;
    const importButton = () => selector().locator("button", { hasText: "Import .vantarel or world.json" });
    await openSelector();
    await importButton().click();
    await chooserShows("Import a Vantarel world package or standalone world.json", program.documentsDir);
    // The room's keys wait while the chooser asks: Q leaves the world selector under it open.
    await page.keyboard.press("KeyQ");
    await drawnFrame(page);
    assert.equal(await selector().count(), 1, "the world selector is still open");
    await chooserButton("Cancel").click();
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    assert.equal((await program.ipc("get_startup_index")).worlds.length, worlds, "no world was imported");

    await openSelector();
    await importButton().click();
    await chooserShows("Import a Vantarel world package or standalone world.json", program.documentsDir);
    await openFolder("Packages");
    // The filter shows the packages and folders, not the other files.
    await entry("garden.vantarel").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await entry("readme.txt").count(), 0, "a text file is not offered as a world");
    await shot("page-chooser-import.png");
    await enterEntry("garden.vantarel", async () => (await chooser().count()) === 0);
    const imported = await waitFor(
      async () => {
        const room = (await bootstrap()).room;
        return room.name === "Garden room (imported)" ? room : null;
      },
      STATE_WAIT_MS,
      "the imported world to open",
    );
    assert.ok(imported);
    assert.equal((await program.ipc("get_startup_index")).worlds.length, worlds + 1);
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    await shot("page-chooser-imported.png");
  });

  // Choosing a workspace folder runs on the host's dispatcher thread, which waits for the page's answer
  // while the chooser's own calls pass it.
  it("Create new workspace: Cancel keeps the workspace; the folder chosen becomes the new one", async () => {
    const settings = () => page.locator('.vt-settings[data-panel="settings"]');
    const card = () => settings().locator('section[aria-label="Vantarel workspace"]');
    const folderShown = async () =>
      (
        await card()
          .locator("dt", { hasText: /^Folder$/ })
          .locator("xpath=following-sibling::dd[1]")
          .innerText()
      ).trim();
    mkdirSync(join(program.documentsDir, "Shared workspace"));
    await releaseLook();
    await openPanelByKey(page, "KeyI", "settings");
    await card().waitFor({ timeout: STATE_WAIT_MS });
    const before = await folderShown();
    const create = () => card().getByRole("button", { name: "Create new workspace" });

    await create().click();
    await chooserShows("Create a Vantarel workspace in this folder", program.documentsDir);
    await chooserButton("Cancel").click();
    await chooser().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await waitFor(async () => await create().isEnabled(), STATE_WAIT_MS, "the card to be ready again");
    assert.equal(await folderShown(), before, "the workspace is as it was");

    await create().click();
    await chooserShows("Create a Vantarel workspace in this folder", program.documentsDir);
    await entry("Shared workspace").click();
    await shot("page-chooser-workspace.png");
    await chooserButton("Choose folder").click();
    await program.followRestart();
    await page.goto(program.url);
    await openWorld(page);
    await releaseLook();
    await openPanelByKey(page, "KeyI", "settings");
    await card().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await folderShown(), "Shared workspace");
    assert.ok(existsSync(join(program.documentsDir, "Shared workspace", ".vantarel", "workspace.json")));
    assert.deepEqual(
      consoleErrors.filter((e) => !/Failed to fetch|ERR_CONNECTION|net::/.test(e)),
      [],
    );
  });
});
