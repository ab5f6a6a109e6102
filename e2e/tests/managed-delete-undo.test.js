// The Delete key on a selected managed file box, as a user presses it: the notice names the file and
// Ctrl+Z, the file lies in the workspace's Trash on disk, a second Delete with nothing selected does
// nothing, and Ctrl+Z puts the file back at its place and its box back in the room.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  enterRoom,
  entriesNamed,
  INITIAL_PITCH,
  EYE_HEIGHT,
  leaveRoom,
  openWorldAt,
  releaseLook,
  rightClickUntilShown,
  screenPoint,
  shownBoxes,
  waitFor,
  workspaceFolder,
  drawnFrame,
} from "../support/room.js";

const FILE = "E2E Delete me.md";
// The middle of the default room, facing north over free floor.
const POSE = { x: 0, z: 9, yaw: 0 };

let room;
let program;
let page;

const notices = () => page.locator(".vt-notices");
const boxIds = async () => (await shownBoxes(program)).map((box) => box.id);

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
  await openWorldAt(page, program, POSE);
});

after(() => leaveRoom(room));

describe("deleting a managed box", () => {
  it("moves its file to the Trash, says so, and Ctrl+Z puts both back", async () => {
    const { bootstrap } = await program.ipc("get_bootstrap");
    const world = bootstrap.room;
    // A file box left of the crosshair's line, a few cells ahead of the player.
    const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
    const cell = {
      x: Math.floor(POSE.x + world.gridWidth / 2) - 3,
      z: Math.floor(POSE.z - ahead + world.gridDepth / 2) + 2,
    };
    const box = await program.ipc("create_managed_file_box", {
      name: FILE,
      roomId: world.id,
      gridX: cell.x,
      gridY: 0,
      gridZ: cell.z,
    });
    const [made] = entriesNamed(program.documentsDir, FILE);
    assert.ok(made, "the real file was made");
    writeFileSync(made, "# Kept safe\n");
    // The mirror takes the file in now, so that the delete is the only change it sees afterwards.
    await program.ipc("synchronize_managed_root", { forceRescan: false });
    const before = (await boxIds()).sort();
    await openWorldAt(page, program, POSE);

    // A right click selects the box; Escape closes its menu and the selection stays; Delete deletes.
    const centre = {
      x: box.gridX + 0.5 - world.gridWidth / 2,
      y: 0.3,
      z: box.gridZ + 0.5 - world.gridDepth / 2 + 0.48,
    };
    const at = screenPoint(centre, POSE, bootstrap.preferences?.fieldOfView ?? 72);
    const menu = page.locator(`.vt-card[aria-label="Actions for ${box.name}"]`);
    await rightClickUntilShown(page, at, menu);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await menu.count()) === 0, STATE_WAIT_MS, "the menu to close");
    await releaseLook(page);
    await page.keyboard.press("Delete");

    await notices()
      .getByText(`“${FILE}” was moved to Vantarel Trash. Press Ctrl+Z to put it back.`)
      .waitFor({ timeout: STATE_WAIT_MS });
    const trash = join(workspaceFolder(program.documentsDir), "Trash");
    assert.equal(readFileSync(join(trash, FILE), "utf8"), "# Kept safe\n", "the file lies in the Trash");
    assert.deepEqual(entriesNamed(program.documentsDir, FILE), [join(trash, FILE)], "and nowhere else");
    assert.ok(!(await boxIds()).includes(box.id), "the box left the room");
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Delete managed item" });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-delete-notice.png"), await page.screenshot());

    // Nothing is selected now: a second Delete finds nothing to act on. Were it to delete another box,
    // that box would be missing once the undo below is done, and the undo would take only it back.
    await page.keyboard.press("Delete");
    await page.keyboard.press("Control+KeyZ");
    const back = () => existsSync(made) && readFileSync(made, "utf8") === "# Kept safe\n";
    await waitFor(back, STATE_WAIT_MS, "the file back at its place").catch(async (failure) => {
      throw new Error(`${failure.message}; the notice area says: ${await notices().innerText()}`);
    });
    await waitFor(async () => (await boxIds()).includes(box.id), STATE_WAIT_MS, "the box back in the room");
    assert.deepEqual((await boxIds()).sort(), before, "every box is there, none other was deleted");
    assert.deepEqual(entriesNamed(program.documentsDir, FILE), [made], "the file is no longer in the Trash");
    await notices().getByText("Undid: Delete managed item.").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await program.ipc("get_undo_status")).canUndo, false);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-delete-undone.png"), await page.screenshot());
  });
});
