// A FIFO named like a document beside a text file in an opened folder box, opened as a user does (the
// box selected, Enter, Tab to an entry, Enter): the FIFO answers "Choose an existing, readable file." at
// once instead of blocking the text commands, and the text file beside it opens in the reader after it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  entriesNamed,
  rightClickUntilShown,
  screenPoint,
  screenInView,
  waitFor,
  releaseLook,
  drawnFrame,
  openRoomPage,
  leaveRoom,
} from "../support/room.js";

const LEVEL = 0.88;
const FOLDER_BOX = "Getting started";
const REFUSAL = "Choose an existing, readable file.";

let program;
let browser;
let page;
const consoleErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const focusMark = () => page.locator("[data-folder-focus]");
const reader = () => page.locator(".vt-reader[role=dialog]");
const notices = () => page.locator(".vt-notices");

// Tabs through the opened box's entries until the one named `name` has the focus. A Tab before the
// box's entries have arrived moves nothing, so one that did not move the focus is pressed again, within the
// one budget for a state.
async function focusEntry(name) {
  const deadline = Date.now() + STATE_WAIT_MS;
  for (let moves = 0; moves < 12 && Date.now() < deadline;) {
    const shown = await focusMark().innerText();
    if (shown === name) return;
    await page.keyboard.press("Tab");
    const moved = async () => (await focusMark().innerText()) !== shown;
    if (await waitFor(moved, 2000, "the focus to move").catch(() => false)) moves += 1;
  }
  assert.fail(`no entry "${name}" took the focus`);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  const first = await bootstrap();
  const box = first.boxes.find((candidate) => candidate.name === FOLDER_BOX);
  assert.ok(box, `the default world holds "${FOLDER_BOX}"`);
  const [folder] = entriesNamed(program.documentsDir, FOLDER_BOX, { foldersOnly: true });
  assert.ok(folder, "the box's folder exists on disk");
  execFileSync("mkfifo", [join(folder, "notes.txt")]);
  writeFileSync(join(folder, "plain.txt"), "A plain text file.\n");
  // Five metres before the box, facing it.
  await program.ipc("save_player_pose", {
    roomId: first.room.id,
    x: box.gridX + 0.5 - first.room.gridWidth / 2,
    z: box.gridZ + 0.5 - first.room.gridDepth / 2 + 5,
    yaw: 0,
  });
  ({ browser, page } = await openRoomPage(program, consoleErrors));
});

after(async () => {
  await leaveRoom({ browser, program });
});

describe("a FIFO in a folder view", () => {
  it("answers the refusal at once, and the text file beside it opens after it", async () => {
    const b = await bootstrap();
    const box = b.boxes.find((candidate) => candidate.name === FOLDER_BOX);
    const centre = {
      x: box.gridX + 0.5 - b.room.gridWidth / 2,
      y: (box.gridY + 0.5) * LEVEL,
      z: box.gridZ + 0.5 - b.room.gridDepth / 2,
    };
    const at = screenPoint(centre, { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw }, 72);
    await releaseLook(page);
    const menu = page.locator(`.vt-card[aria-label="Actions for ${FOLDER_BOX}"]`);
    await rightClickUntilShown(page, at, menu);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await menu.count()) === 0, STATE_WAIT_MS, "the menu to close");
    await page.keyboard.press("Enter");
    await waitFor(async () => (await focusMark().count()) === 1, STATE_WAIT_MS, "the box to open");

    await focusEntry("notes.txt");
    await page.keyboard.press("Enter");
    // The refusal comes back while the FIFO still has no writer: nothing waited on it.
    await notices().filter({ hasText: REFUSAL }).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await reader().count(), 0, "no reader opened for the FIFO");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "folder-view-fifo-refused.png"), await page.screenshot());

    await focusEntry("plain.txt");
    await page.keyboard.press("Enter");
    await reader().locator("h2", { hasText: "plain.txt" }).waitFor({ timeout: STATE_WAIT_MS });
    await screenInView(page, page.locator(".vt-surface-page").last());
    assert.match(await reader().innerText(), /A plain text file\./);
    writeFileSync(join(artifacts, "folder-view-fifo-text-opened.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
