// A new real folder shown as a box, then taken back with Ctrl+Z in the room: the folder appears in the
// workspace folder with its box, and the undo removes both.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  createFolderBoxOnFreeCell,
  enterRoom,
  entriesNamed,
  leaveRoom,
  openWorld as openWorldIn,
  shownBoxes,
  waitFor,
  pageCalls,
} from "../support/room.js";

const FOLDER = "E2E Research";

let room;
let program;
let page;

const foldersNamed = (name) => entriesNamed(program.documentsDir, name, { foldersOnly: true });
const openWorld = () => openWorldIn(page);

const boxIds = async () => (await shownBoxes(program)).map((box) => box.id);

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

describe("a managed folder box", () => {
  it("appears as a real folder with its box and is gone again after Ctrl+Z", async () => {
    const state = await program.ipc("get_bootstrap");
    const roomId = state.bootstrap.room.id;

    const box = await createFolderBoxOnFreeCell(program, FOLDER, roomId, 1, 1);
    assert.ok(box, "a free cell was found");
    assert.equal(box.name, FOLDER);
    assert.equal(box.managed, true);
    assert.equal(foldersNamed(FOLDER).length, 1, "the folder exists on disk");
    assert.ok((await boxIds()).includes(box.id));

    // The interface shows the world afresh, with the new box and the undo step on offer.
    await page.reload();
    await openWorld();
    writeFileSync(join(artifacts, "managed-folder-box.png"), await page.screenshot());
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Create managed folder object" });

    await page.mouse.click(640, 400);
    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => foldersNamed(FOLDER).length === 0, STATE_WAIT_MS, "the folder to be removed");
    await waitFor(async () => !(await boxIds()).includes(box.id), STATE_WAIT_MS, "the box to be removed");
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "managed-folder-box-undone.png"), await page.screenshot());
    assert.equal((await program.ipc("get_undo_status")).canUndo, false);
  });
});
