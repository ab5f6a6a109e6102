// A managed folder box changed the ways its properties, references and deletion allow: renamed with a
// new colour (the real folder follows), shown a second time, that second box removed, and the box
// deleted, which puts the real folder in the trash as a change that can be undone.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  artifacts,
  createFolderBoxOnFreeCell,
  enterRoom,
  entriesNamed,
  leaveRoom,
  openWorld as openWorldIn,
  shownBoxes,
} from "../support/room.js";

const FIRST = "E2E Plans";
const RENAMED = "E2E Drafts";

let room;
let program;
let page;

const foldersNamed = (name) => entriesNamed(program.documentsDir, name, { foldersOnly: true });
const openWorld = () => openWorldIn(page);

async function screenshot(name) {
  await page.reload();
  await openWorld();
  writeFileSync(join(artifacts, name), await page.screenshot());
}

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

describe("a managed folder box", () => {
  it("is renamed with its folder, shown twice, and deleted into the trash", async () => {
    const { bootstrap } = await program.ipc("get_bootstrap");
    const roomId = bootstrap.room.id;
    // Beside the box of the workspace folder, which the camera faces when the world opens.
    const workspace = bootstrap.boxes.find((shown) => shown.name === "Vantarel") ?? { gridX: 10, gridZ: 10 };
    const box = await createFolderBoxOnFreeCell(program, FIRST, roomId, workspace.gridX + 2, workspace.gridZ);
    assert.ok(box, "a free cell was found");

    const renamed = await program.ipc("update_managed_box_properties", {
      id: box.id,
      name: RENAMED,
      color: "#c04020",
      size: "normal",
      revision: box.revision,
    });
    assert.equal(renamed.name, RENAMED);
    assert.equal(renamed.color, "#C04020");
    assert.equal(foldersNamed(FIRST).length, 0, "the old folder name is gone");
    assert.equal(foldersNamed(RENAMED).length, 1, "the folder has its new name");
    assert.deepEqual(await program.ipc("get_undo_status"), {
      canUndo: true,
      label: "Change real managed item and appearance",
    });
    await screenshot("managed-box-renamed.png");

    const second = await program.ipc("duplicate_box_reference", { id: box.id, revision: renamed.revision });
    assert.notEqual(second.id, box.id);
    assert.equal(second.name, RENAMED);
    assert.equal((await shownBoxes(program)).filter((shown) => shown.name === RENAMED).length, 2);
    await screenshot("managed-box-shown-twice.png");

    assert.equal(await program.ipc("remove_box_reference", { id: second.id, revision: second.revision }), null);
    assert.equal((await shownBoxes(program)).filter((shown) => shown.name === RENAMED).length, 1);
    assert.equal(foldersNamed(RENAMED).length, 1, "removing a reference leaves the folder");

    const removed = await program.ipc("delete_managed_box", { id: box.id, revision: renamed.revision });
    assert.deepEqual(removed, { removedBoxIds: [box.id], removedWallPosterIds: [], movedToTrash: true });
    const [trashed] = foldersNamed(RENAMED);
    assert.ok(trashed && trashed.includes(join("Trash", RENAMED)), `the folder is in the trash: ${trashed}`);
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Delete managed item" });
    await screenshot("managed-box-deleted.png");
    assert.ok(!(await shownBoxes(program)).some((shown) => shown.id === box.id));
  });
});
