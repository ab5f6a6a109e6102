// The world selector, tried as a new user would: Q opens it, a new 12 × 12 world is created and opened,
// a width of 9 keeps "Create" disabled, the world is copied and the copy deleted by typing its name.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { artifacts, openWorld, SETTLE_MS, waitFor } from "../support/room.js";

let program;
let browser;
let page;
const consoleErrors = [];

const shownRoom = async () => (await program.ipc("get_bootstrap")).bootstrap.room;
const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');

async function openSelector() {
  await page.keyboard.press("KeyQ");
  await selector().waitFor({ timeout: 10000 });
}

const newWorldForm = () => page.locator('form[aria-label="New world"]');
const field = (scope, label) => scope.locator("label", { hasText: label }).locator("input");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the world selector", () => {
  it("Q → a width of 9 keeps Create disabled; a new world of 12 × 12 is created and opened", async () => {
    await openSelector();
    assert.equal(
      await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      "Close world selector",
      "the close button takes the focus",
    );
    const form = newWorldForm();
    await field(form, "World name").fill("Atelier");
    await field(form, "Width (metres)").fill("9");
    await field(form, "Depth (metres)").fill("12");
    const create = form.locator("button", { hasText: /^Create$/ });
    assert.equal(await create.isDisabled(), true, "width 9 is refused");
    await field(form, "Width (metres)").fill("200.5");
    assert.equal(await create.isDisabled(), true, "width 200.5 is refused");
    writeFileSync(join(artifacts, "worlds-width-refused.png"), await page.screenshot());
    await field(form, "Width (metres)").fill("12");
    assert.equal(await create.isDisabled(), false);
    await create.click();
    const room = await waitFor(
      async () => {
        const r = await shownRoom();
        return r.name === "Atelier" ? r : null;
      },
      15000,
      "the new world to open",
    );
    assert.equal(room.gridWidth, 12);
    assert.equal(room.gridDepth, 12);
    await waitFor(async () => (await selector().count()) === 0, 5000, "the selector to close");
    await page.locator(".vt-notices", { hasText: "Atelier was created and opened." }).waitFor({ timeout: 5000 });
    await page.waitForTimeout(SETTLE_MS);
    writeFileSync(join(artifacts, "worlds-created.png"), await page.screenshot());
  });

  it("draws the security button's pictogram as an icon, and no emoji the installed fonts cannot draw", async () => {
    await openSelector();
    const security = selector().locator('button[aria-label^="Manage security for"]').first();
    await security.waitFor({ timeout: 5000 });
    assert.equal(await security.locator("svg").count(), 1, "the security button carries an svg icon");
    assert.equal((await security.innerText()).trim(), "Security");
    const emoji = await selector().evaluate((node) =>
      node.textContent.match(/[\u{1F000}-\u{1FFFF}\u{2600}-\u{27BF}]/gu),
    );
    assert.equal(emoji, null, "the selector shows no emoji glyph");
    writeFileSync(join(artifacts, "worlds-security-icon.png"), await security.screenshot());
    await selector().locator('button[aria-label="Close world selector"]').click();
    await waitFor(async () => (await selector().count()) === 0, 5000, "the selector to close");
  });

  it("copies the world and opens the copy", async () => {
    await openSelector();
    await page.locator('button[aria-label="Copy Atelier"]').click();
    const panel = page.locator('form[aria-label="Copy Atelier"]');
    assert.equal(await field(panel, "Name for the copy").inputValue(), "Atelier copy");
    writeFileSync(join(artifacts, "worlds-copy-panel.png"), await page.screenshot());
    await panel.locator("button", { hasText: "Copy and open" }).click();
    await waitFor(async () => (await shownRoom()).name === "Atelier copy", 15000, "the copy to open");
    await waitFor(async () => (await selector().count()) === 0, 5000, "the selector to close");
  });

  it("deletes the copy only when its exact name is typed", async () => {
    await openSelector();
    // Chosen with the keyboard: a pointer click on this row was reported as intercepted by the text
    // below the list (the hit test landed elsewhere after scrolling), though the button is on top.
    const del = page.locator('button[aria-label="Delete Atelier copy"]');
    await del.focus();
    await page.keyboard.press("Enter");
    const panel = page.locator('form[aria-label="Delete Atelier copy"]');
    const confirm = panel.locator("label", { hasText: "to confirm" }).locator("input");
    const remove = panel.locator("button", { hasText: "Delete world permanently" });
    await confirm.fill("atelier copy");
    assert.equal(await remove.isDisabled(), true, "a name in other case does not confirm");
    await confirm.fill("Atelier copy ");
    assert.equal(await remove.isDisabled(), true, "a trailing space does not confirm");
    await confirm.fill("Atelier copy");
    assert.equal(await remove.isDisabled(), false);
    writeFileSync(join(artifacts, "worlds-delete-panel.png"), await page.screenshot());
    await remove.focus();
    await page.keyboard.press("Enter");
    await page
      .locator(".vt-notices", {
        hasText: "Atelier copy was deleted from Vantarel. Real files and folders were not changed.",
      })
      .waitFor({ timeout: 10000 });
    const index = await program.ipc("get_startup_index");
    assert.ok(!index.worlds.some((w) => w.name === "Atelier copy"), "the copy is gone");
    assert.ok(
      index.worlds.some((w) => w.name === "Atelier"),
      "the original stays",
    );
    // The deleted world was the current one: the selector closed and another world is shown.
    await waitFor(async () => (await selector().count()) === 0, 5000, "the selector to close");
    assert.notEqual((await shownRoom()).name, "Atelier copy");
    await page.waitForTimeout(SETTLE_MS);
    writeFileSync(join(artifacts, "worlds-deleted.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
