// Exporting a world as a user does: the world selector (Q), a world's "Export" panel, the package content
// chosen, "Save Vantarel world" and the save dialog (scripted) answered. A closed dialog gives its notice
// and writes nothing; a layout-only package (a standalone world.json) and one with the world's folder and
// file (an empty file among them, which travels as an empty file) land on disk, and the second comes back through the selector's import as a new world holding copies of those files.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openWorld, waitFor } from "../support/room.js";

let program;
let browser;
let page;
let work;
let worldName;
const consoleErrors = [];

const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const notices = () => page.locator(".vt-notices");
const exportPanel = () => page.locator(`form[aria-label="Export ${worldName}"]`);

async function openSelector() {
  if ((await selector().count()) === 0) await page.keyboard.press("KeyQ");
  await selector().waitFor({ timeout: STATE_WAIT_MS });
}

// Opens the world's export panel afresh and chooses what the package holds.
async function openExportPanel(content) {
  await openSelector();
  if ((await exportPanel().count()) === 0) await page.locator(`button[aria-label="Export ${worldName}"]`).click();
  await exportPanel().waitFor({ timeout: STATE_WAIT_MS });
  await exportPanel().locator("label", { hasText: content }).locator("input").check();
}

// Whether the element is inside the viewport and no other element covers its centre.
const shownOnTop = (locator) =>
  locator.evaluate((element) => {
    const r = element.getBoundingClientRect();
    const inside = r.width > 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
    return inside && element.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
  });

const zipListing = (file) => execFileSync("unzip", ["-Z1", file], { encoding: "utf8" }).trim().split("\n");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "vantarel-export-"));
  // A folder with a nested file and a single file, registered in the shown world as a user's own sources.
  mkdirSync(join(work, "Field notes", "Birds"), { recursive: true });
  writeFileSync(join(work, "Field notes", "weather.txt"), "Rain from the west.\n");
  writeFileSync(join(work, "Field notes", "Birds", "heron.md"), "# Heron\nBy the pond at dawn.\n");
  writeFileSync(join(work, "Recipe.txt"), "Bread: flour, water, salt.\n");
  writeFileSync(join(work, "Blank.txt"), "");

  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);

  const room = (await program.ipc("get_bootstrap")).bootstrap.room;
  worldName = room.name;
  await program.scriptDialogs([
    { kind: "folder", path: join(work, "Field notes") },
    { kind: "file", path: join(work, "Recipe.txt") },
    { kind: "file", path: join(work, "Blank.txt") },
  ]);
  assert.ok(await program.ipc("choose_and_register_folder", { roomId: room.id, gridX: 3, gridY: 0, gridZ: 3 }));
  assert.ok(await program.ipc("choose_and_register_file", { roomId: room.id, gridX: 5, gridY: 0, gridZ: 3 }));
  assert.ok(await program.ipc("choose_and_register_file", { roomId: room.id, gridX: 7, gridY: 0, gridZ: 3 }));
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("exporting a world from the world selector", () => {
  it("a closed save dialog gives its notice and writes nothing", async () => {
    await openExportPanel("World layout only");
    writeFileSync(join(artifacts, "world-export-panel.png"), await page.screenshot());
    await program.scriptDialogs([{ kind: "saveFile", path: null }]);
    await exportPanel().locator("button", { hasText: "Save Vantarel world" }).click();
    const canceled = notices().filter({ hasText: "World export was canceled." });
    await canceled.waitFor({ timeout: STATE_WAIT_MS });
    assert.ok(await shownOnTop(canceled.first()), "the notice is in view above the selector");
    writeFileSync(join(artifacts, "world-export-canceled.png"), await page.screenshot());
    assert.deepEqual(readdirSync(work).sort(), ["Blank.txt", "Field notes", "Recipe.txt"], "nothing was written");
    assert.equal(await exportPanel().count(), 1, "the panel stays open for another try");
  });

  it("the world layout only: a package without content", async () => {
    const destination = join(work, "Layout.vantarel");
    await program.scriptDialogs([{ kind: "saveFile", path: destination }]);
    await exportPanel().locator("button", { hasText: "Save Vantarel world" }).click();
    await notices()
      .filter({
        hasText: `${worldName} was exported as Layout.vantarel. It contains the world layout without folder or file objects.`,
      })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await exportPanel().count(), 0, "the panel closed");
    // Nothing but the layout goes in: the package is a standalone world.json, no ZIP.
    await notices().filter({ hasText: "No ZIP was needed" }).waitFor({ timeout: STATE_WAIT_MS });
    const manifest = JSON.parse(readFileSync(destination, "utf8"));
    assert.equal(manifest.contentMode, "layout_only");
    assert.ok(manifest.world.sources.length >= 3, "the folder and the files are still sources");
    assert.ok(manifest.world.sources.every((source) => source.availability === "placeholder"));
  });

  it("with folders and files: the package holds them, and imports back as a new world", async () => {
    await openExportPanel("Include folders and files");
    await exportPanel().locator("p.vt-worlds-warning").waitFor({ timeout: STATE_WAIT_MS });
    // Given without an extension: the package is saved as ".vantarel".
    const destination = join(work, "With files");
    await program.scriptDialogs([{ kind: "saveFile", path: destination }]);
    await exportPanel().locator("button", { hasText: "Save Vantarel world" }).click();
    const done = notices().filter({ hasText: `${worldName} was exported as With files.vantarel.` });
    await done.waitFor({ timeout: STATE_WAIT_MS });
    const text = await done.first().innerText();
    assert.match(text, /It contains \d+ source objects, \d+ folders, and \d+ files\./);
    // The empty file travels as an empty file: nothing is left out, so nothing is said about it.
    assert.doesNotMatch(text, /left out/);
    assert.ok(await shownOnTop(done.first()), "the notice is in view above the selector");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "world-exported.png"), await page.screenshot());

    const file = `${destination}.vantarel`;
    assert.ok(existsSync(file));
    assert.ok(!existsSync(destination), "only the name with the extension was written");
    assert.ok(!readdirSync(work).some((name) => name.endsWith(".partial")), "no temporary file left");
    const entries = zipListing(file);
    const carried = (suffix) => entries.some((entry) => entry.startsWith("content/") && entry.endsWith(suffix));
    for (const suffix of ["/Field notes/weather.txt", "/Field notes/Birds/heron.md", "/Recipe.txt", "/Blank.txt"])
      assert.ok(carried(suffix), `${suffix} in ${entries.join(", ")}`);

    // The package passes the import: through the selector's import it becomes a new world.
    const before = (await program.ipc("get_startup_index")).worlds.length;
    await openSelector();
    await program.scriptDialogs([{ kind: "file", path: file }]);
    await selector().locator("button", { hasText: "Import .vantarel or world.json" }).click();
    const imported = await waitFor(
      async () => {
        const room = (await program.ipc("get_bootstrap")).bootstrap.room;
        return room.name !== worldName ? room : null;
      },
      STATE_WAIT_MS,
      "the imported world to open",
    );
    assert.match(imported.name, new RegExp(`^${worldName.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`));
    const state = await program.ipc("get_bootstrap");
    const names = state.bootstrap.boxes.map((box) => box.name);
    for (const name of ["Field notes", "Recipe.txt", "Blank.txt"]) {
      const box = state.bootstrap.boxes.find((b) => b.name === name);
      assert.ok(box, `the box ${name} stands in the imported world (${names.join(", ")})`);
      assert.equal(box.status, "available");
      assert.equal(box.managed, true, "an imported source is a managed copy");
    }
    const index = await program.ipc("get_startup_index");
    assert.equal(index.worlds.length, before + 1);

    // The copies hold the exported bytes.
    const copies = [];
    const walk = (dir, depth) => {
      if (depth > 6 || !existsSync(dir)) return;
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path, depth + 1);
        else if (entry.name === "heron.md" || entry.name === "Recipe.txt") copies.push(path);
      }
    };
    walk(program.documentsDir, 0);
    assert.equal(copies.length, 2, copies.join(", "));
    for (const copy of copies)
      assert.equal(
        readFileSync(copy, "utf8"),
        copy.endsWith("heron.md") ? "# Heron\nBy the pond at dawn.\n" : "Bread: flour, water, salt.\n",
      );

    await openSelector();
    await selector().locator(`li[data-world="${imported.name}"]`).waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "world-export-imported.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
