// Quick search tells the truth about what it lists: a file added from outside the workspace and removed
// behind the program's back while the room was shown is marked missing as soon as the search opens, and
// one that is still there is not.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openWorld, pageCalls } from "../support/room.js";

const GONE = "Quarterly figures.md";
const KEPT = "Quarterly notes.md";

let program;
let browser;
let page;
let calls;
let outside;
const consoleErrors = [];

const field = () => page.getByRole("searchbox", { name: "Search the current Vantarel context" });
const row = (name) => page.locator(".vt-search-result", { hasText: name });

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  // Two files of a folder outside the workspace, each added as Add file adds it.
  outside = mkdtempSync(join(tmpdir(), "vantarel-e2e-outside-"));
  for (const [name, x] of [
    [GONE, 4],
    [KEPT, 8],
  ]) {
    writeFileSync(join(outside, name), `# ${name}\n`);
    await program.scriptDialogs([{ kind: "file", path: join(outside, name) }]);
    const box = await program.ipc("choose_and_register_file", { roomId: room.id, gridX: x, gridY: 0, gridZ: 4 });
    assert.ok(box?.id, `${name} was placed`);
  }
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  calls = pageCalls(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (outside) rmSync(outside, { recursive: true, force: true });
});

describe("quick search and what it knows is missing", () => {
  it("marks a file removed behind the program's back as missing when the search opens", async () => {
    await calls.answered();
    rmSync(join(outside, GONE));
    const checks = calls.count("refresh_source_statuses");
    await page.keyboard.press("F3");
    await field().pressSequentially("Quarterly");
    await calls.answeredMore("refresh_source_statuses", checks);
    await row(GONE).locator(".vt-search-status", { hasText: "missing" }).waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await row(GONE).innerText(), /missing/);
    assert.equal(await row(KEPT).locator(".vt-search-status").count(), 0, "the file still there is not marked");
    assert.match(await row(KEPT).innerText(), /available/);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "quick-search-missing.png"), await page.screenshot());
    await page.keyboard.press("Escape");
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
