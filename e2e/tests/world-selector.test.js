// The world selector, tried as a new user would: Q opens it, a new 12 × 12 world is created and opened,
// an empty or over-long name and a width of 9 keep "Create" disabled and say why beside the field, the
// world is copied and the copy deleted by typing its name; a notice holding a long name wraps in its box.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, pageCalls, waitFor } from "../support/room.js";

let program;
let browser;
let page;
const consoleErrors = [];

const shownRoom = async () => (await program.ipc("get_bootstrap")).bootstrap.room;
const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');

async function openSelector() {
  await page.keyboard.press("KeyQ");
  await selector().waitFor({ timeout: STATE_WAIT_MS });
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
    const create = form.locator("button", { hasText: /^Create$/ });
    const problems = form.locator(".vt-field-problem");
    const nameRule = "Give the world a name containing between 1 and 80 visible characters.";
    const sizeRule = "Choose a world width and depth between 10 and 200 metres.";
    // An empty name says why Create is disabled, beside the name field.
    await field(form, "World name").fill("");
    assert.equal(await create.isDisabled(), true, "an empty name is refused");
    assert.deepEqual(await problems.allInnerTexts(), [nameRule]);
    assert.equal(await field(form, "World name").getAttribute("aria-invalid"), "true");
    // A name over the limit is kept as typed and refused with the limit, not cut.
    const long = "A".repeat(90);
    await field(form, "World name").fill(long);
    assert.equal(await field(form, "World name").inputValue(), long, "the long name is not cut");
    assert.deepEqual(await problems.allInnerTexts(), [nameRule]);
    assert.equal(await create.isDisabled(), true, "a 90-character name is refused");
    await field(form, "World name").fill("Atelier");
    await field(form, "Width (metres)").fill("9");
    await field(form, "Depth (metres)").fill("12");
    assert.equal(await create.isDisabled(), true, "width 9 is refused");
    assert.deepEqual(await problems.allInnerTexts(), [sizeRule]);
    assert.equal(await field(form, "Width (metres)").getAttribute("aria-invalid"), "true");
    await field(form, "Width (metres)").fill("200.5");
    assert.equal(await create.isDisabled(), true, "width 200.5 is refused");
    assert.deepEqual(await problems.allInnerTexts(), [sizeRule]);
    writeFileSync(join(artifacts, "worlds-width-refused.png"), await page.screenshot());
    await field(form, "Width (metres)").fill("12");
    assert.equal(await create.isDisabled(), false);
    assert.equal(await problems.count(), 0, "a valid form names no problem");
    await create.click();
    const room = await waitFor(
      async () => {
        const r = await shownRoom();
        return r.name === "Atelier" ? r : null;
      },
      STATE_WAIT_MS,
      "the new world to open",
    );
    assert.equal(room.gridWidth, 12);
    assert.equal(room.gridDepth, 12);
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
    await page
      .locator(".vt-notices", { hasText: "Atelier was created and opened." })
      .waitFor({ timeout: STATE_WAIT_MS });
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "worlds-created.png"), await page.screenshot());
  });

  it("draws the security button's pictogram as an icon, and no emoji the installed fonts cannot draw", async () => {
    await openSelector();
    const security = selector().locator('button[aria-label^="Manage security for"]').first();
    await security.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await security.locator("svg").count(), 1, "the security button carries an svg icon");
    assert.equal((await security.innerText()).trim(), "Security");
    const emoji = await selector().evaluate((node) =>
      node.textContent.match(/[\u{1F000}-\u{1FFFF}\u{2600}-\u{27BF}]/gu),
    );
    assert.equal(emoji, null, "the selector shows no emoji glyph");
    writeFileSync(join(artifacts, "worlds-security-icon.png"), await security.screenshot());
    await selector().locator('button[aria-label="Close world selector"]').click();
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
  });

  it("copies the world and opens the copy", async () => {
    await openSelector();
    await page.locator('button[aria-label="Copy Atelier"]').click();
    const panel = page.locator('form[aria-label="Copy Atelier"]');
    assert.equal(await field(panel, "Name for the copy").inputValue(), "Atelier copy");
    writeFileSync(join(artifacts, "worlds-copy-panel.png"), await page.screenshot());
    await panel.locator("button", { hasText: "Copy and open" }).click();
    await waitFor(async () => (await shownRoom()).name === "Atelier copy", STATE_WAIT_MS, "the copy to open");
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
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
      .waitFor({ timeout: STATE_WAIT_MS });
    const index = await program.ipc("get_startup_index");
    assert.ok(!index.worlds.some((w) => w.name === "Atelier copy"), "the copy is gone");
    assert.ok(
      index.worlds.some((w) => w.name === "Atelier"),
      "the original stays",
    );
    // The deleted world was the current one: the selector closed and another world is shown.
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
    assert.notEqual((await shownRoom()).name, "Atelier copy");
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "worlds-deleted.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });

  it("a long notice wraps inside its box", async () => {
    await openSelector();
    // Eighty letters without a space: the longest name the form takes, as one unbreakable word.
    const name = "Archive".repeat(11) + "abc";
    const form = newWorldForm();
    await field(form, "World name").fill(name);
    await field(form, "Width (metres)").fill("12");
    await field(form, "Depth (metres)").fill("12");
    await form.locator("button", { hasText: /^Create$/ }).click();
    const notice = page.locator(".vt-notice", { hasText: `${name} was created and opened.` });
    await notice.waitFor({ timeout: STATE_WAIT_MS });
    const box = await notice.evaluate((element) => ({
      scroll: element.scrollWidth,
      client: element.clientWidth,
      right: element.getBoundingClientRect().right,
    }));
    writeFileSync(join(artifacts, "notice-long-name-wrapped.png"), await page.screenshot());
    assert.ok(box.scroll <= box.client, `the text stays inside the notice (${JSON.stringify(box)})`);
    assert.ok(box.right <= page.viewportSize().width, "the notice stays on the screen");
    assert.deepEqual(consoleErrors, []);
  });
});
