// Automatic world backups as a user meets them: the shown world is changed, the background backup stores
// it (the test build runs the loop every 1.5 s instead of every five minutes), the world changes again,
// and the world selector's backups panel restores the earlier version as a new world that opens with the
// content it had then, while the original keeps its later state. Without a shortened period, closing the
// window normally makes the one backup a short session gets, listed when the program starts again.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, waitFor, drawnFrame, pageCalls } from "../support/room.js";

const BACKUP_PERIOD_MS = 1500;
const BOX = "Backed-up notes";

let program;
let browser;
let page;
const consoleErrors = [];

const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const backupsPanel = () => selector().locator('section[aria-label="Automatic world backups"]');
const shown = async () => (await program.ipc("get_bootstrap")).bootstrap;

// Waits for a backup of the shown world taken after `since` (ms since the epoch), and answers it.
const backupAfter = (since, what) =>
  waitFor(
    async () => (await program.ipc("list_world_backups")).find((b) => b.createdAt > since) ?? null,
    STATE_WAIT_MS,
    what,
  );

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({
    args: ["--test-hooks"],
    env: { VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS: String(BACKUP_PERIOD_MS) },
  });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("automatic world backups", () => {
  let kept;
  let worldName;

  it("a changed world is backed up in the background, and only when it changed", async () => {
    const room = (await shown()).room;
    worldName = room.name;
    // The opened world itself is backed up first; the change comes after that.
    const first = await backupAfter(0, "the first backup of the opened world");
    assert.equal(first.sourceName, worldName);

    const changedAt = Date.now();
    const box = await program.ipc("create_managed_folder_box", {
      name: BOX,
      roomId: room.id,
      gridX: 4,
      gridY: 0,
      gridZ: 4,
    });
    kept = await backupAfter(changedAt, "the backup of the changed world");

    // Unchanged since: several more periods pass without another backup.
    await page.waitForTimeout(BACKUP_PERIOD_MS * 3);
    const listed = await program.ipc("list_world_backups");
    assert.equal(listed.filter((b) => b.createdAt >= kept.createdAt).length, 1, JSON.stringify(listed));

    // Changed again: the box goes, and that state is backed up too.
    const removedAt = Date.now();
    assert.equal(await program.ipc("remove_box_reference", { id: box.id, revision: box.revision }), null);
    await backupAfter(removedAt, "the backup after the box was removed");
    assert.ok(!(await shown()).boxes.some((b) => b.name === BOX));
  });

  it("the backups panel lists the backups, and one is restored as a new world with its old content", async () => {
    await page.keyboard.press("KeyQ");
    await selector().waitFor({ timeout: STATE_WAIT_MS });
    const listed = await program.ipc("list_world_backups");
    // The panel shows the backups in the order the core lists them (newest first for one world).
    const rows = backupsPanel().locator("li");
    await waitFor(async () => (await rows.count()) === listed.length, STATE_WAIT_MS, "every backup to be listed");
    for (let i = 0; i < listed.length; i += 1)
      assert.match(await rows.nth(i).innerText(), new RegExp(`^${worldName} · `));
    const index = listed.findIndex((b) => b.id === kept.id);
    assert.ok(index > 0, "the backup with the box is older than the latest one");

    const row = rows.nth(index);
    await row.locator("button", { hasText: "Restore as new world" }).click();
    const name = row.locator("label", { hasText: "Name for the recovered world" }).locator("input");
    const suggested = await name.inputValue();
    assert.ok(suggested.startsWith(worldName), `suggested name ${suggested}`);
    await name.fill("Notes recovered");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "world-backups-restore.png"), await page.screenshot());
    await row.locator("button", { hasText: "Create and open recovered world" }).click();

    const restored = await waitFor(
      async () => {
        const state = await shown();
        return state.room.name === "Notes recovered" ? state : null;
      },
      STATE_WAIT_MS,
      "the recovered world to open",
    );
    await waitFor(async () => (await selector().count()) === 0, STATE_WAIT_MS, "the selector to close");
    await page
      .locator(".vt-notices", { hasText: "Notes recovered was restored from an automatic backup and opened." })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(restored.room.passwordProtected, false);
    assert.ok(
      restored.boxes.some((b) => b.name === BOX),
      "the recovered world holds the box it had then",
    );

    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "world-backups-restored.png"), await page.screenshot());

    // Both worlds are listed; the original, which lost the box before the restore, is not changed by it.
    const worlds = (await program.ipc("get_startup_index")).worlds.map((w) => w.name);
    assert.ok(worlds.includes(worldName) && worlds.includes("Notes recovered"), worlds.join(", "));
    assert.deepEqual(consoleErrors, []);
  });

  it("closing the window normally backs up the changed world, listed at the next start", async () => {
    const home = mkdtempSync(join(tmpdir(), "vantarel-close-backup-"));
    let closing;
    let again;
    let secondBrowser;
    try {
      // The ordinary five-minute period: no backup is due before the close.
      closing = await startProgram({ args: ["--test-hooks"], home });
      const room = (await closing.ipc("get_world", { roomId: (await closing.ipc("get_startup_index")).worlds[0].id }))
        .bootstrap.room;
      await closing.ipc("create_managed_folder_box", {
        name: "Before closing",
        roomId: room.id,
        gridX: 6,
        gridY: 0,
        gridZ: 6,
      });
      assert.deepEqual(await closing.ipc("list_world_backups"), []);
      // What the interface asks once its close request has saved the pose and the session.
      assert.equal(await closing.ipc("close_application_window"), null);
      await waitFor(
        async () => {
          try {
            process.kill(closing.pid, 0);
            return false;
          } catch {
            return true;
          }
        },
        STATE_WAIT_MS,
        "the program to end after the close",
      );

      again = await startProgram({ args: ["--test-hooks"], home });
      const listed = await again.ipc("list_world_backups");
      assert.equal(listed.length, 1, JSON.stringify(listed));
      assert.equal(listed[0].sourceName, room.name);
      secondBrowser = await openBrowser();
      const second = secondBrowser.context.pages()[0] ?? (await secondBrowser.context.newPage());
      await second.goto(again.url);
      await openWorld(second);
      await second.keyboard.press("KeyQ");
      const rows = second.locator('section[aria-label="Automatic world backups"] li');
      await waitFor(async () => (await rows.count()) === 1, STATE_WAIT_MS, "the backup to be listed");
      writeFileSync(join(artifacts, "world-backups-after-close.png"), await second.screenshot());
    } finally {
      await secondBrowser?.close();
      await again?.stop();
      await closing?.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
