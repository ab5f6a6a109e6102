// Two worlds of one name as a user meets them: a second "My room" is made with the new-world form, each
// world is backed up (the test build runs the backup loop every 1.5 s), and the world list, the backup
// list, quick search, the floor plan's world chooser and the start-up picker each show what tells the two
// apart: their sizes and their times.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, openPanelByKey, waitFor, drawnFrame } from "../support/room.js";

const NAME = "My room";

let program;
let browser;
let page;
const consoleErrors = [];

const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const shown = async () => (await program.ipc("get_bootstrap")).bootstrap;
const backupOf = (worldId) =>
  waitFor(
    async () => (await program.ipc("list_world_backups")).find((b) => b.sourceRoomId === worldId) ?? null,
    STATE_WAIT_MS,
    `a backup of ${worldId}`,
  );
// The core's times as the interface writes them (English: the en-US medium date and short time).
const dateText = (ms) => new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" }).format(ms);
// A text as a pattern; its blanks match any blank (the date formats put narrow ones before AM and PM).
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/\s/g, "\\s");
const backupDateText = (ms) => new Intl.DateTimeFormat("en-GB", { dateStyle: "medium", timeStyle: "short" }).format(ms);

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"], env: { VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS: "1500" } });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("worlds of one name", () => {
  let first;
  let second;

  it("a second world of the name is made with the form, and each is backed up", async () => {
    first = (await shown()).room;
    assert.equal(first.name, NAME);
    await backupOf(first.id);

    await page.keyboard.press("KeyQ");
    const form = page.locator('form[aria-label="New world"]');
    await form.waitFor({ timeout: STATE_WAIT_MS });
    const field = (label) => form.locator("label", { hasText: label }).locator("input");
    await field("World name").fill(NAME);
    await form.locator("p[role=status]", { hasText: "already exists" }).waitFor({ timeout: STATE_WAIT_MS });
    await field("Width (metres)").fill("30");
    await field("Depth (metres)").fill("20");
    await form.locator("button", { hasText: /^Create$/ }).click();
    const opened = await waitFor(
      async () => {
        const { room } = await shown();
        return room.id !== first.id ? room : null;
      },
      STATE_WAIT_MS,
      "the second world to open",
    );
    second = opened;
    assert.equal(second.name, NAME);
    await backupOf(second.id);
    // The first world as it is stored now, its last change included.
    first = (await program.ipc("get_bootstrap")).bootstrap.rooms.find((w) => w.id === first.id);
  });

  it("the world list shows each world's size and times", async () => {
    await page.keyboard.press("KeyQ");
    await selector().waitFor({ timeout: STATE_WAIT_MS });
    const rows = selector().locator('section[aria-label="Worlds"] li[data-world]');
    await waitFor(async () => (await rows.count()) === 2, STATE_WAIT_MS, "both worlds to be listed");
    const texts = await rows.locator("button.vt-worlds-open").allInnerTexts();
    // The last change moves with every saved step of the player, so only its presence is checked.
    const expected = (world) =>
      new RegExp(
        `${world.gridWidth} × ${world.gridDepth} m\\s+created ${escaped(backupDateText(world.createdAt))} · last changed \\S`,
      );
    const rooms = (await shown()).rooms;
    for (const [index, text] of texts.entries()) assert.match(text, expected(rooms[index]));
    assert.ok(texts[0].includes("200 × 200 m") && texts[1].includes("30 × 20 m"), texts.join(" | "));
    assert.notEqual(texts[0], texts[1]);

    const backups = selector().locator('section[aria-label="Automatic world backups"] li');
    const listed = await program.ipc("list_world_backups");
    await waitFor(async () => (await backups.count()) >= listed.length, STATE_WAIT_MS, "every backup to be listed");
    const backupTexts = await backups.locator(".vt-worlds-row > span").allInnerTexts();
    const ofFirst = backupTexts.filter((text) => text.includes("200 × 200 m"));
    const ofSecond = backupTexts.filter((text) => text.includes("30 × 20 m"));
    assert.ok(ofFirst.length > 0 && ofSecond.length > 0, backupTexts.join(" | "));
    assert.equal(ofFirst.length + ofSecond.length, backupTexts.length, backupTexts.join(" | "));
    for (const text of ofFirst) assert.ok(text.includes(`world created ${backupDateText(first.createdAt)}`), text);
    for (const text of ofSecond) assert.ok(text.includes(`world created ${backupDateText(second.createdAt)}`), text);
    await selector().locator('section[aria-label="Automatic world backups"]').scrollIntoViewIfNeeded();
    await drawnFrame(page);
    writeFileSync(join(artifacts, "worlds-told-apart-selector.png"), await page.screenshot());
  });

  it("quick search and the floor plan's world chooser show each world's size and times", async () => {
    await page.keyboard.press("KeyQ");
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
    await openPanelByKey(page, "F3", "quickSearch");
    await page.getByRole("searchbox", { name: "Search the current Vantarel context" }).fill(NAME);
    // The other world of the name (the second is shown): its row says what it is.
    const other = page.locator(".vt-search-result", { hasText: "200 × 200 m" });
    await other.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(
      await other.innerText(),
      new RegExp(`Local world · 200 × 200 m · created ${escaped(dateText(first.createdAt))} · last changed \\S`),
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "worlds-told-apart-search.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(
      async () => (await page.locator('[data-panel="quickSearch"]').count()) === 0,
      STATE_WAIT_MS,
      "search to close",
    );

    await openPanelByKey(page, "KeyM", "floorPlan");
    const options = await page.getByRole("combobox", { name: "Choose world" }).locator("option").allInnerTexts();
    assert.equal(options.length, 2, options.join(" | "));
    assert.match(options[0], new RegExp(`^${NAME} \\(200 × 200 m · created ${escaped(dateText(first.createdAt))} · `));
    assert.match(options[1], new RegExp(`^${NAME} \\(30 × 20 m · created ${escaped(dateText(second.createdAt))} · `));
    // The side list of the other worlds: the other "My room", with its times.
    const beside = page.locator(".vt-plan-worlds .vt-plan-world");
    assert.equal(await beside.count(), 1);
    assert.match(
      await beside.innerText(),
      new RegExp(`created ${escaped(dateText(first.createdAt))} · last changed \\S`),
    );
    writeFileSync(join(artifacts, "worlds-told-apart-plan.png"), await page.screenshot());
    await page.keyboard.press("KeyM");
    await waitFor(
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      STATE_WAIT_MS,
      "the plan to close",
    );
  });

  it("the start-up picker shows each world's size and times", async () => {
    await page.reload();
    const rows = page.locator(".vt-picker .vt-world");
    await waitFor(async () => (await rows.count()) === 2, STATE_WAIT_MS, "both worlds in the picker");
    const index = (await program.ipc("get_startup_index")).worlds;
    const apart = await rows.locator(".vt-world-apart").allInnerTexts();
    assert.equal(apart.length, 2);
    for (const [i, world] of index.entries()) {
      assert.match(
        apart[i],
        new RegExp(
          `^${world.gridWidth} × ${world.gridDepth} m · created ${escaped(dateText(world.createdAt))} · last changed \\S`,
        ),
      );
    }
    assert.deepEqual(
      index.map((world) => world.id),
      [first.id, second.id],
    );
    writeFileSync(join(artifacts, "worlds-told-apart-picker.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
