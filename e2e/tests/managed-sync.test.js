// A folder made on disk in the workspace folder, outside the program, arrives as a box in the shown
// world through the file-system watcher and the background synchronisation, without a reload.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";

const artifacts = join(repositoryRoot, "build", "test-logs", "e2e");
const FOLDER = "E2E Arrived From Disk";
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

// The workspace folder: the folder below Documents that holds the reserved ".vantarel" folder.
function workspaceFolder(directory = program.documentsDir, depth = 4) {
  if (depth === 0 || !existsSync(directory)) return null;
  if (existsSync(join(directory, ".vantarel"))) return directory;
  for (const entry of readdirSync(directory)) {
    const path = join(directory, entry);
    if (!statSync(path).isDirectory()) continue;
    const found = workspaceFolder(path, depth - 1);
    if (found) return found;
  }
  return null;
}

async function openWorld() {
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: 20000 });
  await open.click();
  await page.locator("canvas").first().waitFor({ timeout: 30000 });
  await page.waitForTimeout(SETTLE_MS);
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

describe("the managed-root synchronisation", () => {
  it("shows a folder made on disk as a box in the world", async () => {
    const root = workspaceFolder();
    assert.ok(root, "the workspace folder exists");
    mkdirSync(join(root, FOLDER));

    const box = await waitFor(
      async () => {
        const state = await program.ipc("get_bootstrap");
        return state.bootstrap.boxes.find((candidate) => candidate.name === FOLDER) ?? null;
      },
      20000,
      "the new folder's box",
    );
    assert.equal(box.managed, true);
    assert.equal(box.sourceKind, "directory");
    const state = await program.ipc("get_bootstrap");
    assert.equal(box.roomId, state.bootstrap.room.id);
    await page.waitForTimeout(SETTLE_MS);
    writeFileSync(join(artifacts, "managed-sync-folder-arrived.png"), await page.screenshot());

    // A scan the interface asks for itself finds nothing more to do.
    const again = await program.ipc("synchronize_managed_root", { forceRescan: true });
    assert.equal(again.createdObjects, 0);
  });
});
