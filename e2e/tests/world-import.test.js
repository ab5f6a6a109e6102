// Importing a world package as a user does: "Import world" on the start screen, a file chosen in the
// (scripted) file dialog, and the imported world shown with its box standing for the included folder.
// A closed dialog leaves the start screen as it was.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, pageCalls } from "../support/room.js";
import { writeGardenPackage } from "../support/worldPackage.js";

let program;
let browser;
let page;
let work;
let packagePath;
const consoleErrors = [];

async function post(path, body) {
  const response = await fetch(program.origin + path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Vantarel-Token": program.token },
    body: JSON.stringify(body),
  });
  assert.equal(response.status, 200, `${path} answered ${response.status}`);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "vantarel-import-"));
  packagePath = writeGardenPackage(work);
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  pageCalls(page);
  await page.goto(program.url);
  await page.locator(".vt-picker").waitFor({ timeout: STATE_WAIT_MS });
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const importButton = () => page.locator(".vt-picker button", { hasText: "Import world" });

describe("importing a world package", () => {
  it("a closed file dialog leaves the start screen and the worlds as they were", async () => {
    const before = await program.ipc("get_startup_index");
    await post("/test/dialogs", [{ kind: "file", path: null }]);
    await importButton().click();
    await pageCalls(page).answered();
    assert.equal(await page.locator(".vt-picker").count(), 1, "still on the start screen");
    const afterwards = await program.ipc("get_startup_index");
    assert.equal(afterwards.worlds.length, before.worlds.length);
  });

  it("the chosen package becomes the shown world, its folder a box of the workspace", async () => {
    await post("/test/dialogs", [{ kind: "file", path: packagePath }]);
    // The notice shows for a few seconds only: it is watched for from the click on.
    const notice = page
      .getByText("Garden room (imported) was imported and opened.", { exact: false })
      .first()
      .waitFor({ timeout: STATE_WAIT_MS });
    await importButton().click();
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await notice;
    const state = await program.ipc("get_bootstrap");
    assert.equal(state.bootstrap.room.name, "Garden room (imported)");
    const box = state.bootstrap.boxes.find((b) => b.name === "Garden notes");
    assert.ok(box, "the box of the included folder stands in the world");
    assert.equal(box.status, "available");
    assert.equal(box.managed, true);
    assert.equal(state.bootstrap.floorPlan.segments.length, 3);

    // The folder's file was copied into the workspace folder, under the imported world's folder.
    const documents = program.documentsDir;
    const found = [];
    const walk = (dir, depth) => {
      if (depth > 3 || !existsSync(dir)) return;
      for (const name of readdirSync(dir, { withFileTypes: true })) {
        if (!name.isDirectory()) continue;
        const path = join(dir, name.name);
        if (name.name.startsWith("Imported world - Garden room - ")) found.push(path);
        else walk(path, depth + 1);
      }
    };
    walk(documents, 0);
    assert.equal(found.length, 1, `one imported world folder below ${documents}`);
    assert.equal(
      readFileSync(join(found[0], "notes", "Garden notes", "plants.txt"), "utf8"),
      "Tomatoes by the south wall.\n",
    );

    const undo = await program.ipc("get_undo_status");
    assert.equal(undo.canUndo, false, "an import that brought files cannot be undone");

    await drawnFrame(page);
    writeFileSync(join(artifacts, "world-import.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
