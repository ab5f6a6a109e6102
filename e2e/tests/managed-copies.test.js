// A real folder copied beside itself and packed into a ZIP from its box, each taken back with Ctrl+Z in
// the room: the copy and the archive appear with boxes of their own, and each undo removes one again.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  createFolderBoxOnFreeCell,
  enterRoom,
  entriesNamed as entriesBelow,
  leaveRoom,
  openWorld as openWorldIn,
  shownBoxes,
  waitFor,
  pageCalls,
} from "../support/room.js";

const FOLDER = "E2E Copies";

let room;
let program;
let page;

const entriesNamed = (name) => entriesBelow(program.documentsDir, name);
const openWorld = () => openWorldIn(page);

const boxIds = async () => (await shownBoxes(program)).map((box) => box.id);

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

// The world shown afresh, then Ctrl+Z pressed in the room: `name` and `box` are gone again.
async function undoInRoom(name, box, shot) {
  await page.reload();
  await openWorld();
  writeFileSync(join(artifacts, `${shot}.png`), await page.screenshot());
  await page.mouse.click(640, 400);
  await page.keyboard.press("Control+KeyZ");
  await waitFor(async () => entriesNamed(name).length === 0, STATE_WAIT_MS, `${name} to be removed`);
  await waitFor(async () => !(await boxIds()).includes(box.id), STATE_WAIT_MS, "the box to be removed");
  await pageCalls(page).answered();
  writeFileSync(join(artifacts, `${shot}-undone.png`), await page.screenshot());
}

describe("copies and archives of a managed folder box", () => {
  it("appear beside the folder with boxes of their own and go again with Ctrl+Z", async () => {
    const state = await program.ipc("get_bootstrap");
    const roomId = state.bootstrap.room.id;
    const folder = await createFolderBoxOnFreeCell(program, FOLDER, roomId, 1, 1);
    assert.ok(folder, "a free cell was found");
    const [made] = entriesNamed(FOLDER);
    writeFileSync(join(made, "notes.txt"), "kept in every copy");
    // The mirror takes the new file in now: seen only after the copy, it would be another change on disk
    // than the copy's own, and the copy could no longer be undone.
    await program.ipc("synchronize_managed_root", { forceRescan: false });

    const copy = await program.ipc("copy_managed_box", { id: folder.id, revision: folder.revision });
    assert.equal(copy.name, `${FOLDER} (1)`);
    assert.equal(copy.managed, true);
    assert.notEqual(copy.id, folder.id);
    assert.equal(entriesNamed(`${FOLDER} (1)`).length, 1, "the copy exists on disk");
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Copy real managed item" });
    await undoInRoom(`${FOLDER} (1)`, copy, "managed-copy");
    assert.equal(entriesNamed(FOLDER).length, 1, "the copied folder stays");

    const archive = await program.ipc("create_zip_from_managed_box", { id: folder.id, revision: folder.revision });
    assert.equal(archive.name, `${FOLDER}.zip`);
    assert.equal(archive.sourceKind, "file");
    assert.equal(entriesNamed(`${FOLDER}.zip`).length, 1, "the archive exists on disk");
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Create ZIP from managed folder" });
    await undoInRoom(`${FOLDER}.zip`, archive, "managed-zip");
    assert.ok((await boxIds()).includes(folder.id), "the folder's own box stays");
  });
});
