// The entries of an opened managed folder box, handled with the mouse as a user does: Shift+click chooses
// a folder for the managed-entry card, a right click on it opens the card (which offers to take it out of
// the selection again), and a folder dragged onto its neighbour moves inside it, on disk too.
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
  LOOK_PER_PIXEL,
  lookControls,
  openWorld,
  openingSince,
  pageCalls,
  rightClickUntilShown,
  screenPoint,
  waitFor,
} from "../support/room.js";

const BOX_NAME = "E2E Shelf";
const FOLDERS = ["Alpha", "Beta", "Gamma"];
// An opened box's folders stand on an arc 1.42 m before its front, 0.76 m apart; an empty folder's
// model is centred 0.68 m up.
const FOLDER_AHEAD = 1.42;
const FOLDER_SPACING = 0.76;
const FOLDER_HEIGHT = 0.68;

let program;
let browser;
let page;
let look;
// The page's calls to the core, once the page exists.
let calls;
let box;
let room;
let shelf;
// Where the look points now: the pose's yaw and the pitch after the last turn.
let aimed = { yaw: 0, pitch: INITIAL_PITCH };
const consoleErrors = [];

// Where the folder at `index` of `count` on the shown page stands (the box is not turned).
const folderPoint = (index, count = FOLDERS.length) => ({
  x: box.gridX + 0.5 - room.gridWidth / 2 + FOLDER_SPACING * (index - (count - 1) / 2),
  y: FOLDER_HEIGHT,
  z: box.gridZ + 0.5 - room.gridDepth / 2 + FOLDER_AHEAD,
});

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  ({ room } = (await program.ipc("get_bootstrap")).bootstrap);
  box = await createFolderBoxOnFreeCell(program, BOX_NAME, room.id, room.gridWidth / 2 + 2, room.gridDepth / 2 - 6);
  assert.ok(box, "a free cell was found");
  [shelf] = entriesNamed(program.documentsDir, BOX_NAME, { foldersOnly: true });
  assert.ok(shelf, "the box's folder exists on disk");
  for (const name of FOLDERS) mkdirSync(join(shelf, name));
  writeFileSync(join(shelf, "notes.md"), "# Notes\n");
  // The player stands straight before the box, so far back that the crosshair meets the middle folder.
  const middle = folderPoint(1);
  const back = (EYE_HEIGHT - FOLDER_HEIGHT) / Math.tan(-INITIAL_PITCH);
  await program.ipc("save_player_pose", { roomId: room.id, x: middle.x, z: middle.z + back, yaw: 0 });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  calls = pageCalls(page);
  look = lookControls(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const card = () => page.locator('.vt-card[aria-label^="Managed actions for"]');

describe("the entries of an opened managed folder box", () => {
  it("open with the box: its folders and its file stand before it", async () => {
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const pose = { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw };
    const centre = { x: box.gridX + 0.5 - room.gridWidth / 2, y: 0.44, z: box.gridZ + 0.5 - room.gridDepth / 2 };
    const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
    const views = calls.count("get_folder_view");
    // The double click again within the one budget while the busy room has not taken it (no item asked
    // for): a second one on a box already opening would close it.
    const focus = page.locator("[data-folder-focus]");
    await doubleClickUntilShown(page, at, async () => (await focus.count()) === 1, { taken: openingSince(page) });
    assert.equal(await focus.textContent(), BOX_NAME);
    await calls.answeredMore("get_folder_view", views);
    writeFileSync(join(artifacts, "folder-view-entries.png"), await page.screenshot());
  });

  it("Shift+click chooses the folder under the crosshair; a right click opens its card", async () => {
    await look.enterLook();
    await page.keyboard.down("Shift");
    await page.mouse.click(look.mouse.x, look.mouse.y);
    await page.keyboard.up("Shift");
    await drawnFrame(page);
    await rightClickUntilShown(page, look.mouse, card());
    assert.equal(await card().getAttribute("aria-label"), `Managed actions for ${FOLDERS[1]}`);
    assert.equal(
      await card().locator('[role="menu"] button', { hasText: "Remove from file selection" }).count(),
      1,
      "the folder is in the file selection",
    );
    writeFileSync(join(artifacts, "folder-view-entry-card.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await card().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("the context key opens the card of the folder under the crosshair too", async () => {
    await look.enterLook();
    await page.keyboard.press("ContextMenu");
    await card().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await card().getAttribute("aria-label"), `Managed actions for ${FOLDERS[1]}`);
    await page.keyboard.press("Escape");
    await card().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("a folder dragged onto the one beside it moves inside it, on disk too", async () => {
    await look.enterLook();
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const pose = { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw };
    await page.mouse.down();
    aimed = await look.aimAt({ ...pose, yaw: aimed.yaw }, folderPoint(0), aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "folder-view-entry-drag.png"), await page.screenshot());
    const views = calls.count("get_folder_view");
    await page.mouse.up();
    await waitFor(
      () => existsSync(join(shelf, FOLDERS[0], FOLDERS[1])),
      STATE_WAIT_MS,
      `"${FOLDERS[1]}" to move into "${FOLDERS[0]}"`,
    );
    assert.ok(!existsSync(join(shelf, FOLDERS[1])), "nothing is left at the old place");
    // The page is read again: two folders stand before the box now.
    await calls.answeredMore("get_folder_view", views);
    writeFileSync(join(artifacts, "folder-view-entry-moved.png"), await page.screenshot());
  });

  it("a folder dragged off every folder into the air stays where it is", async () => {
    await look.enterLook();
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const pose = { x: b.room.playerX, z: b.room.playerZ };
    // The first of the two folders left, then up above the books.
    aimed = await look.aimAt({ ...pose, yaw: aimed.yaw }, folderPoint(0, 2), aimed.pitch);
    await drawnFrame(page);
    await page.mouse.down();
    await look.moveBy(0, -0.5 / LOOK_PER_PIXEL, 12);
    await drawnFrame(page);
    await page.mouse.up();
    await calls.answered();
    for (const path of [[FOLDERS[0]], [FOLDERS[0], FOLDERS[1]], [FOLDERS[2]]])
      assert.ok(existsSync(join(shelf, ...path)), `${path.join("/")} stayed`);
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
