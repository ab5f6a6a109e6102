// The keys an entry's card lists, pressed as a user does on the entries of an opened managed folder box:
// Delete on the folder the crosshair rests on moves it to the Trash, on disk too; a click on a folder gives
// it the box's keys, so that Delete still takes it once the look has moved on; and the context key opens
// the card of the entry the keyboard chose (Tab), not of what the crosshair rests on.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFolderBoxOnFreeCell,
  doubleClickUntilShown,
  drawnFrame,
  EYE_HEIGHT,
  entriesNamed,
  INITIAL_PITCH,
  lookControls,
  openWorld,
  openingSince,
  pageCalls,
  screenPoint,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

const BOX_NAME = "E2E Drawer";
const FOLDERS = ["Apples", "Bananas", "Cherries", "Dates"];
// An opened box's folders stand on an arc 1.42 m before its front, 0.76 m apart; an empty folder's
// model is centred 0.68 m up.
const FOLDER_AHEAD = 1.42;
const FOLDER_SPACING = 0.76;
const FOLDER_HEIGHT = 0.68;

let program;
let browser;
let page;
let look;
let box;
let room;
let drawer;
let trash;
let pose;
const consoleErrors = [];

const folderPoint = (index, count) => ({
  x: box.gridX + 0.5 - room.gridWidth / 2 + FOLDER_SPACING * (index - (count - 1) / 2),
  y: FOLDER_HEIGHT,
  z: box.gridZ + 0.5 - room.gridDepth / 2 + FOLDER_AHEAD,
});
const focus = () => page.locator("[data-folder-focus]");
const card = () => page.locator('.vt-card[aria-label^="Managed actions for"]');
const inTrash = (name) => existsSync(join(trash, name)) && !existsSync(join(drawer, name));

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  ({ room } = (await program.ipc("get_bootstrap")).bootstrap);
  box = await createFolderBoxOnFreeCell(program, BOX_NAME, room.id, room.gridWidth / 2 + 2, room.gridDepth / 2 - 6);
  assert.ok(box, "a free cell was found");
  [drawer] = entriesNamed(program.documentsDir, BOX_NAME, { foldersOnly: true });
  for (const name of FOLDERS) mkdirSync(join(drawer, name));
  trash = join(workspaceFolder(program.documentsDir), "Trash");
  // The player stands before the box, so far back that the crosshair meets the second folder.
  const second = folderPoint(1, FOLDERS.length);
  const back = (EYE_HEIGHT - FOLDER_HEIGHT) / Math.tan(-INITIAL_PITCH);
  pose = { x: second.x, z: second.z + back, yaw: 0 };
  await program.ipc("save_player_pose", { roomId: room.id, ...pose });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  look = lookControls(page);
  await page.goto(program.url);
  await openWorld(page);
  const b = (await program.ipc("get_bootstrap")).bootstrap;
  const centre = { x: box.gridX + 0.5 - room.gridWidth / 2, y: 0.44, z: box.gridZ + 0.5 - room.gridDepth / 2 };
  const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
  await doubleClickUntilShown(page, at, async () => (await focus().count()) === 1, { taken: openingSince(page) });
  assert.equal(await focus().textContent(), BOX_NAME);
  // The first page is read and drawn, and nothing the opening began still runs.
  await pageCalls(page).answered();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the keys of an opened box's entries", () => {
  it("Delete moves the folder the crosshair rests on to the Trash", async () => {
    await look.enterLook();
    await page.keyboard.press("Delete");
    await waitFor(() => inTrash(FOLDERS[1]), STATE_WAIT_MS, `"${FOLDERS[1]}" to move into the Trash`);
    for (const name of [FOLDERS[0], FOLDERS[2], FOLDERS[3]]) assert.ok(existsSync(join(drawer, name)), `${name} stays`);
    await page
      .locator(".vt-notices")
      .getByText(`“${FOLDERS[1]}” was moved to Vantarel Trash.`, { exact: false })
      .waitFor({ timeout: STATE_WAIT_MS });
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "folder-entry-delete-aimed.png"), await page.screenshot());
  });

  it("a click gives a folder the box's keys: Delete takes it after the look has moved on", async () => {
    // With the pointer free, the first of the three folders left is clicked; the press starts the look,
    // which then turns up, off every folder.
    await page.evaluate(() => document.exitPointerLock());
    await waitFor(async () => !(await look.locked()), STATE_WAIT_MS, "the look to be let go");
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const at = screenPoint(folderPoint(0, 3), pose, b.preferences?.fieldOfView ?? 72);
    look.mouse.x = at.x;
    look.mouse.y = at.y;
    await page.mouse.click(at.x, at.y);
    await waitFor(async () => (await focus().textContent()) === FOLDERS[0], STATE_WAIT_MS, "the click's focus");
    await waitFor(look.locked, STATE_WAIT_MS, "the look the click started");
    await look.moveBy(0, -260, 12);
    await drawnFrame(page);
    await page.keyboard.press("Delete");
    await waitFor(() => inTrash(FOLDERS[0]), STATE_WAIT_MS, `"${FOLDERS[0]}" to move into the Trash`);
    for (const name of [FOLDERS[2], FOLDERS[3]]) assert.ok(existsSync(join(drawer, name)), `${name} stays`);
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "folder-entry-delete-clicked.png"), await page.screenshot());
  });

  it("the context key opens the card of the entry the keyboard chose, not of what the crosshair is on", async () => {
    // Two folders are left and the crosshair rests above them; Tab from the box chooses the first.
    await look.enterLook();
    await waitFor(async () => (await focus().textContent()) === BOX_NAME, STATE_WAIT_MS, "the focus back on the box");
    await page.keyboard.press("Tab");
    const chosen = await waitFor(
      async () => {
        const name = await focus().textContent();
        return FOLDERS.includes(name) ? name : null;
      },
      STATE_WAIT_MS,
      "Tab's focus on a folder",
    );
    await page.keyboard.press("Shift+F10");
    await card().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await card().getAttribute("aria-label"), `Managed actions for ${chosen}`);
    writeFileSync(join(artifacts, "folder-entry-context-key.png"), await page.screenshot());
    // The card lists "Del" beside Delete, and Delete does it.
    await page.keyboard.press("Delete");
    await waitFor(() => inTrash(chosen), STATE_WAIT_MS, `"${chosen}" to move into the Trash`);
    assert.equal(FOLDERS.filter((name) => existsSync(join(drawer, name))).length, 1, "one folder stays");
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
