// The workspace card of the settings page, used as a user would: "Open workspace folder" hands the
// workspace folder to the desktop's opener; "Create new workspace" on a folder that already holds a
// file asks first, then Vantarel restarts on the new workspace (the folder made a workspace, its first
// checkpoint and migration marker written, the file left alone); "Open existing workspace" on the first
// folder brings its worlds back.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, waitFor } from "../support/room.js";

let program;
let browser;
let page;
let stubs;
const consoleErrors = [];

const settings = () => page.locator('.vt-settings[data-panel="settings"]');
const workspaceCard = () => settings().locator('section[aria-label="Vantarel workspace"]');
const shownFolder = async () =>
  (
    await workspaceCard()
      .locator("dt", { hasText: /^Folder$/ })
      .locator("xpath=following-sibling::dd[1]")
      .innerText()
  ).trim();

async function openWorkspaceCard() {
  await page.keyboard.press("KeyI");
  await workspaceCard().waitFor({ timeout: STATE_WAIT_MS });
}

// The run after the restart: its page, its first world opened, its settings card shown.
async function followRestart() {
  await program.followRestart();
  await page.goto(program.url);
  await openWorld(page);
  await openWorkspaceCard();
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // The desktop's opener, as this test sees it: it writes down what it was asked to open.
  stubs = mkdtempSync(join(tmpdir(), "vantarel-e2e-opener-"));
  writeFileSync(join(stubs, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(stubs, "opened.txt")}"\n`);
  chmodSync(join(stubs, "xdg-open"), 0o755);
  program = await startProgram({ args: ["--test-hooks"], env: { PATH: `${stubs}:${process.env.PATH}` } });
  await program.ipc("create_world", { name: "Orchard", gridWidth: 16, gridDepth: 16 });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the workspace folder", () => {
  const first = () => join(program.documentsDir, "Vantarel");
  let shared;

  it('"Open workspace folder" opens the workspace folder on the desktop', async () => {
    await openWorkspaceCard();
    assert.equal(await shownFolder(), "Vantarel");
    await workspaceCard().getByRole("button", { name: "Open workspace folder" }).click();
    const opened = await waitFor(
      () => existsSync(join(stubs, "opened.txt")) && readFileSync(join(stubs, "opened.txt"), "utf8"),
      STATE_WAIT_MS,
      "the opener's call",
    );
    assert.deepEqual(opened.trim().split("\n"), [realpathSync(first())]);
    await workspaceCard().scrollIntoViewIfNeeded();
    writeFileSync(join(artifacts, "workspace-folder-card.png"), await page.screenshot());
  });

  it('"Create new workspace" on a folder with a file asks, then restarts on the new workspace', async () => {
    shared = join(program.home, "elsewhere", "Shared");
    mkdirSync(shared, { recursive: true });
    writeFileSync(join(shared, "notes.txt"), "kept as it is");
    await program.scriptDialogs([{ kind: "folder", path: shared }]);
    let asked = "";
    page.once("dialog", (dialog) => {
      asked = dialog.message();
      void dialog.accept();
    });
    await workspaceCard().getByRole("button", { name: "Create new workspace" }).click();
    await followRestart();
    assert.match(asked, /Initialize the non-empty folder ‘Shared’ as a Vantarel workspace\?/);
    assert.equal(await shownFolder(), "Shared");
    assert.equal(readFileSync(join(shared, "notes.txt"), "utf8"), "kept as it is");
    const metadata = join(shared, ".vantarel");
    assert.ok(existsSync(join(metadata, "workspace.json")), "the folder is a workspace");
    // The new database's one-time step published a checkpoint and then marked the folder.
    const marker = JSON.parse(readFileSync(join(metadata, "migrations", "v157.json"), "utf8"));
    assert.equal(marker.format, "vantarel.workspace-migration-v157");
    const devices = readdirSync(join(metadata, "checkpoints"));
    assert.equal(devices.length, 1);
    assert.equal(readdirSync(join(metadata, "checkpoints", devices[0])).filter((n) => n.endsWith(".json")).length, 1);
    const worlds = (await program.ipc("get_startup_index")).worlds.map((w) => w.name);
    assert.ok(!worlds.includes("Orchard"), `the new workspace has its own worlds: ${worlds}`);
    await workspaceCard().scrollIntoViewIfNeeded();
    writeFileSync(join(artifacts, "workspace-folder-created.png"), await page.screenshot());
  });

  it('"Open existing workspace" goes back to the first folder and its worlds', async () => {
    await program.scriptDialogs([{ kind: "folder", path: first() }]);
    await workspaceCard().getByRole("button", { name: "Open existing workspace" }).click();
    await followRestart();
    assert.equal(await shownFolder(), "Vantarel");
    const worlds = (await program.ipc("get_startup_index")).worlds.map((w) => w.name);
    assert.ok(worlds.includes("Orchard"), `the first workspace's worlds: ${worlds}`);
    await workspaceCard().scrollIntoViewIfNeeded();
    writeFileSync(join(artifacts, "workspace-folder-reopened.png"), await page.screenshot());
    assert.deepEqual(
      consoleErrors.filter((e) => !/Failed to fetch|ERR_CONNECTION|net::/.test(e)),
      [],
    );
  });
});
