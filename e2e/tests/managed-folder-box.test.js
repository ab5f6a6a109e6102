// A new real folder shown as a box, then taken back with Ctrl+Z in the room: the folder appears in the
// workspace folder with its box, and the undo removes both.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";

const artifacts = join(repositoryRoot, "build", "test-logs", "e2e");
const FOLDER = "E2E Research";
const SETTLE_MS = 1500;

let program;
let browser;
let page;

async function waitFor(condition, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Every folder of that name below the Documents folder (the workspace folder lies inside it).
function foldersNamed(name, directory = program.documentsDir, depth = 4) {
  if (depth === 0 || !existsSync(directory)) return [];
  const found = [];
  for (const entry of readdirSync(directory)) {
    const path = join(directory, entry);
    if (!statSync(path).isDirectory()) continue;
    if (entry === name) found.push(path);
    else found.push(...foldersNamed(name, path, depth - 1));
  }
  return found;
}

async function openWorld() {
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: 20000 });
  await open.click();
  await page.locator("canvas").first().waitFor({ timeout: 30000 });
  await page.waitForTimeout(SETTLE_MS);
}

async function boxIds() {
  const state = await program.ipc("get_bootstrap");
  return state.bootstrap.boxes.map((box) => box.id);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(program.url);
  await openWorld();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("a managed folder box", () => {
  it("appears as a real folder with its box and is gone again after Ctrl+Z", async () => {
    const state = await program.ipc("get_bootstrap");
    const roomId = state.bootstrap.room.id;

    let box = null;
    for (let cell = 0; box === null && cell < 64; cell += 1) {
      try {
        box = await program.ipc("create_managed_folder_box", {
          name: FOLDER, roomId, gridX: 1 + (cell % 8), gridY: 0, gridZ: 1 + Math.floor(cell / 8),
        });
      } catch (failure) {
        if (failure.record?.message !== "An object already occupies this position.") throw failure;
      }
    }
    assert.ok(box, "a free cell was found");
    assert.equal(box.name, FOLDER);
    assert.equal(box.managed, true);
    assert.equal(foldersNamed(FOLDER).length, 1, "the folder exists on disk");
    assert.ok((await boxIds()).includes(box.id));

    // The interface shows the world afresh, with the new box and the undo step on offer.
    await page.reload();
    await openWorld();
    writeFileSync(join(artifacts, "managed-folder-box.png"), await page.screenshot());
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Create managed folder object" });

    await page.mouse.click(640, 400);
    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => foldersNamed(FOLDER).length === 0, 10000, "the folder to be removed");
    await waitFor(async () => !(await boxIds()).includes(box.id), 10000, "the box to be removed");
    await page.waitForTimeout(SETTLE_MS);
    writeFileSync(join(artifacts, "managed-folder-box-undone.png"), await page.screenshot());
    assert.equal((await program.ipc("get_undo_status")).canUndo, false);
  });
});
