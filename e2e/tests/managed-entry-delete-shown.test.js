// Delete on a folder of an opened managed box while another box still shows that folder, as a user does
// it: the entry's card asks, naming the box that shows it; Cancel moves nothing; OK moves the folder to
// the workspace's Trash and takes that box out of the room in one change, and Ctrl+Z brings both back,
// with no folder-view failure logged for the page's own replaced reads. Then another folder's card,
// reached with the keyboard, takes that folder out into the room.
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
  rightClickUntilShown,
  screenPoint,
  shownBoxes,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

const BOX_NAME = "E2E Cupboard";
const FOLDERS = ["Alpha", "Beta", "Gamma"];
const SHOWN = FOLDERS[1];
// An opened box's folders stand on an arc 1.42 m before its front, 0.76 m apart; an empty folder's
// model is centred 0.68 m up.
const FOLDER_AHEAD = 1.42;
const FOLDER_HEIGHT = 0.68;

let program;
let browser;
let page;
let look;
let calls;
let box;
let room;
let cupboard;
let shownBox;
const consoleErrors = [];
const dialogs = [];
let answer = "dismiss";
// The failures the page reports to the diagnostics log, by the command they came from.
const reported = [];

const card = () => page.locator('.vt-card[aria-label^="Managed actions for"]');
const notices = () => page.locator(".vt-notices");
const boxIds = async () => (await shownBoxes(program)).map((shown) => shown.id);
const trash = () => join(workspaceFolder(program.documentsDir), "Trash");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  ({ room } = (await program.ipc("get_bootstrap")).bootstrap);
  box = await createFolderBoxOnFreeCell(program, BOX_NAME, room.id, room.gridWidth / 2 + 2, room.gridDepth / 2 - 6);
  assert.ok(box, "a free cell was found");
  [cupboard] = entriesNamed(program.documentsDir, BOX_NAME, { foldersOnly: true });
  for (const name of FOLDERS) mkdirSync(join(cupboard, name));
  writeFileSync(join(cupboard, SHOWN, "kept.md"), "# Kept\n");
  // The middle folder also stands in the room as a box of its own, chosen as Add folder chooses it.
  await program.scriptDialogs([{ kind: "folder", path: join(cupboard, SHOWN) }]);
  shownBox = await program.ipc("choose_and_register_folder", { roomId: room.id, gridX: 2, gridY: 0, gridZ: 2 });
  assert.ok(shownBox?.id, "the folder has a box of its own");
  // The player stands straight before the box, so far back that the crosshair meets the middle folder.
  const middle = {
    x: box.gridX + 0.5 - room.gridWidth / 2,
    z: box.gridZ + 0.5 - room.gridDepth / 2 + FOLDER_AHEAD,
  };
  const back = (EYE_HEIGHT - FOLDER_HEIGHT) / Math.tan(-INITIAL_PITCH);
  await program.ipc("save_player_pose", { roomId: room.id, x: middle.x, z: middle.z + back, yaw: 0 });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === "/ipc/record_frontend_diagnostic")
      reported.push(JSON.parse(request.postData() ?? "{}").context);
  });
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void (answer === "accept" ? dialog.accept() : dialog.dismiss());
  });
  calls = pageCalls(page);
  look = lookControls(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The card of the shown folder `name`, reached as the keyboard reaches it: Tab moves the folder view's
// focus along its entries, P opens the focused entry's card at its properties, and "Back to actions"
// shows its menu.
async function cardOf(name) {
  const focus = page.locator("[data-folder-focus]");
  for (let step = 0; step < 8 && (await focus.textContent()) !== name; step += 1) {
    await page.keyboard.press("Tab");
    await drawnFrame(page);
  }
  assert.equal(await focus.textContent(), name);
  await page.keyboard.press("KeyP");
  await card().waitFor({ timeout: STATE_WAIT_MS });
  assert.equal(await card().getAttribute("aria-label"), `Managed actions for ${name}`);
  await card().getByRole("button", { name: "Back to actions" }).click();
}

// The card of the folder under the crosshair, and its Delete chosen with the mouse.
async function deleteFromCard() {
  await look.enterLook();
  await rightClickUntilShown(page, look.mouse, card());
  assert.equal(await card().getAttribute("aria-label"), `Managed actions for ${SHOWN}`);
  await card().locator('[role="menu"] button', { hasText: "Delete" }).click();
}

describe("deleting a folder entry that a box still shows", () => {
  it("opens the box: its folders stand before it", async () => {
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const pose = { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw };
    const centre = { x: box.gridX + 0.5 - room.gridWidth / 2, y: 0.44, z: box.gridZ + 0.5 - room.gridDepth / 2 };
    const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
    const views = calls.count("get_folder_view");
    const focus = page.locator("[data-folder-focus]");
    await doubleClickUntilShown(page, at, async () => (await focus.count()) === 1, { taken: openingSince(page) });
    await calls.answeredMore("get_folder_view", views);
  });

  it("asks first, naming the box; Cancel moves nothing", async () => {
    answer = "dismiss";
    await deleteFromCard();
    await waitFor(() => dialogs.length === 1, STATE_WAIT_MS, "the question");
    assert.equal(
      dialogs[0],
      `The box “${SHOWN}” still shows “${SHOWN}”. Remove that box from its world and move “${SHOWN}” to Vantarel Trash?`,
    );
    await calls.answered();
    assert.ok(existsSync(join(cupboard, SHOWN, "kept.md")), "the folder stays");
    assert.ok(!existsSync(join(trash(), SHOWN)), "nothing is in the Trash");
    assert.ok((await boxIds()).includes(shownBox.id), "its box stays");
    assert.equal(calls.count("delete_managed_entries_with_boxes"), 0);
    if ((await card().count()) > 0) {
      await page.keyboard.press("Escape");
      await card().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    }
  });

  it("OK moves the folder to the Trash and its box out of the room; Ctrl+Z brings both back", async () => {
    answer = "accept";
    const before = (await boxIds()).sort();
    await deleteFromCard();
    await notices()
      .getByText(
        `“${SHOWN}” was moved to Vantarel Trash and the boxes that showed it left their worlds. Press Ctrl+Z to put all back.`,
      )
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(dialogs.length, 2);
    assert.ok(!existsSync(join(cupboard, SHOWN)), "the folder left its place");
    assert.ok(existsSync(join(trash(), SHOWN, "kept.md")), "and lies in the Trash, whole");
    assert.ok(!(await boxIds()).includes(shownBox.id), "its box left the room");
    assert.deepEqual(await program.ipc("get_undo_status"), {
      canUndo: true,
      label: "Move real managed items and their boxes to Vantarel Trash",
    });
    await card().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-entry-delete-shown.png"), await page.screenshot());

    await page.keyboard.press("Control+KeyZ");
    await waitFor(() => existsSync(join(cupboard, SHOWN, "kept.md")), STATE_WAIT_MS, "the folder back at its place");
    await waitFor(async () => (await boxIds()).includes(shownBox.id), STATE_WAIT_MS, "its box back in the room");
    assert.deepEqual((await boxIds()).sort(), before, "every box is back, none other went");
    assert.ok(!existsSync(join(trash(), SHOWN)), "the Trash holds it no more");
    // The folder view read again around the undo: the requests the view itself replaced are no errors.
    await calls.answered();
    assert.deepEqual(
      reported.filter((context) => context === "get_folder_view"),
      [],
      "no folder view failure was logged",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-entry-delete-shown-undone.png"), await page.screenshot());
  });

  it("Take item out into 3D moves another folder to the top of the workspace, as a box of its own", async () => {
    const before = await boxIds();
    await cardOf(FOLDERS[2]);
    await card().locator('[role="menu"] button', { hasText: "Take item out into 3D" }).click();
    await notices().getByText("1 real items were taken out into the 3D world.").waitFor({ timeout: STATE_WAIT_MS });
    const top = workspaceFolder(program.documentsDir);
    assert.ok(existsSync(join(top, FOLDERS[2])), "the folder lies at the top of the workspace");
    assert.ok(!existsSync(join(cupboard, FOLDERS[2])), "and no more in the cupboard");
    const added = (await shownBoxes(program)).filter((shown) => !before.includes(shown.id));
    assert.deepEqual(
      added.map((shown) => shown.name),
      [FOLDERS[2]],
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-entry-taken-out.png"), await page.screenshot());
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
