// A folder made on disk in the workspace folder, outside the program, arrives as a box in the shown
// world through the file-system watcher and the background synchronisation, without a reload.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  enterRoom,
  leaveRoom,
  openWorld as openWorldIn,
  waitFor,
  workspaceFolder as workspaceFolderBelow,
  drawnFrame,
} from "../support/room.js";

const FOLDER = "E2E Arrived From Disk";

let room;
let program;
let page;

const workspaceFolder = () => workspaceFolderBelow(program.documentsDir);
const openWorld = () => openWorldIn(page);

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

describe("the managed-root synchronisation", () => {
  it("shows a folder made on disk as a box in the world", async () => {
    const root = workspaceFolder();
    assert.ok(root, "the workspace folder exists");
    mkdirSync(join(root, FOLDER));

    const box = await waitFor(
      async () => {
        const state = await program.ipc("get_bootstrap");
        return state.bootstrap.boxes.find((candidate) => candidate.name === FOLDER) ?? null;
      },
      STATE_WAIT_MS,
      "the new folder's box",
    );
    assert.equal(box.managed, true);
    assert.equal(box.sourceKind, "directory");
    const state = await program.ipc("get_bootstrap");
    assert.equal(box.roomId, state.bootstrap.room.id);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-sync-folder-arrived.png"), await page.screenshot());

    // A scan the interface asks for itself finds nothing more to do.
    const again = await program.ipc("synchronize_managed_root", { forceRescan: true });
    assert.equal(again.createdObjects, 0);
  });
});
