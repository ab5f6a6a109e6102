// The text reader's footer says how far down the document the view is. A user makes a new, empty file
// through the room menu's dialog and opens it with Enter: the whole of it is in view, so the footer reads
// 100 %, not 0 %.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { firstPageCollectingErrors, openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  openWorld,
  openingSince,
  pressUntilShown,
  releaseLook,
  rightClickUntilShown,
  waitFor,
} from "../support/room.js";

let program;
let browser;
let page;
const consoleErrors = [];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the text reader's scroll progress", () => {
  it("a new empty file opened with Enter reads 100 %", async () => {
    await releaseLook(page);
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await rightClickUntilShown(page, { x: 640, y: 700 }, menu);
    await menu.locator("button", { hasText: "Add new file in a Vantarel box" }).click();
    const create = page.locator('[role=dialog][aria-label="Create a new Vantarel file"]');
    await create.waitFor({ timeout: STATE_WAIT_MS });
    await create.locator("input").fill("Shopping.md");
    await page.keyboard.press("Enter");
    await page
      .locator(".vt-notices", { hasText: "Shopping.md was created in the active Vantarel workspace" })
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await create.count()) === 0, STATE_WAIT_MS, "the dialog to close");

    // The new box is selected; Enter opens it.
    await releaseLook(page);
    const reader = page.locator(".vt-reader[role=dialog]", { hasText: "Shopping.md" });
    // Enter again within the one budget only while the busy room has not taken it (asked for no document).
    await pressUntilShown(page, () => page.keyboard.press("Enter"), reader, {
      what: "Enter",
      taken: openingSince(page),
    });
    await reader.getByText("This file is empty.").waitFor({ timeout: STATE_WAIT_MS });
    const progress = reader.locator(".vt-reader-foot span[aria-label^='Document scroll progress']");
    await waitFor(
      async () => (await progress.innerText()).trim() === "100%",
      STATE_WAIT_MS,
      "the progress to read 100%",
    );
    writeFileSync(join(artifacts, "text-reader-progress-empty.png"), await page.screenshot());
    assert.equal(await progress.getAttribute("aria-label"), "Document scroll progress 100%");
    assert.deepEqual(consoleErrors, []);
  });
});
