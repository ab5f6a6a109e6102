// The one-step undo while the program's own background synchronisation catches up with what its
// commands did on disk: two quick new folders in a box's folder keep the second one's undo once the
// watcher's refresh and a scan have seen both, and Ctrl+Z takes only that folder away; a file made by
// another process meanwhile takes the undo away. A world imported right after start-up stays undoable
// once the start-up scan has shown the workspace's items in it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  enterRoom,
  entriesNamed,
  leaveRoom,
  openWorld,
  shownBoxes,
  waitFor,
  drawnFrame,
} from "../support/room.js";
import { gardenWorld } from "../support/worldPackage.js";

const BOX = "Getting started";

// The interface's own scan of the whole workspace folder, called until it is done.
async function synchronizeToEnd(program) {
  let answer = await program.ipc("synchronize_managed_root", { forceRescan: true });
  while (answer.hasMore) answer = await program.ipc("synchronize_managed_root", { forceRescan: false });
}

describe("the undo while the synchronisation catches up", () => {
  let room;
  let program;
  let page;

  before(async () => {
    room = await enterRoom();
    ({ program, page } = room);
    // The first full scan is done: new items inside a box's folder are counted from here on.
    await synchronizeToEnd(program);
  });

  after(() => leaveRoom(room));

  const theBox = async () => (await shownBoxes(program)).find((box) => box.name === BOX);
  const newItems = async () => (await theBox())?.newItemCount ?? 0;
  const folderNamed = (name) => entriesNamed(program.documentsDir, name, { foldersOnly: true });
  const createFolders = async (...names) => {
    const box = await theBox();
    const view = await program.ipc("get_folder_view", { boxId: box.id, directoryId: null });
    for (const name of names)
      await program.ipc("create_managed_folder", { boxId: box.id, directoryId: view.directoryId, name });
  };

  it("keeps the second of two quick new folders undoable, and Ctrl+Z removes only that one", async () => {
    const counted = await newItems();
    // The second command right after the first, as a user's two quick clicks: the watcher gathers both
    // into one batch, and its refresh runs once the second command is done.
    await createFolders("E2E Echo One", "E2E Echo Two");
    await waitFor(
      async () => (await newItems()) >= counted + 2,
      STATE_WAIT_MS,
      "the refresh to count both new folders",
    );
    await synchronizeToEnd(program);
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Create managed folder" });

    await page.reload();
    await openWorld(page);
    await page.mouse.click(640, 400);
    await page.keyboard.press("Control+KeyZ");
    await waitFor(
      async () => folderNamed("E2E Echo Two").length === 0,
      STATE_WAIT_MS,
      "the second folder to be removed",
    );
    assert.equal(folderNamed("E2E Echo One").length, 1, "the first folder stays");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "undo-after-sync.png"), await page.screenshot());
  });

  it("lets a file made by another process take the undo away", async () => {
    const counted = await newItems();
    await createFolders("E2E Echo Three");
    await waitFor(async () => (await newItems()) >= counted + 1, STATE_WAIT_MS, "the refresh to count the new folder");
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Create managed folder" });

    const [folder] = folderNamed(BOX);
    writeFileSync(join(folder, "E2E from elsewhere.txt"), "made outside the program\n");
    await waitFor(
      async () => !(await program.ipc("get_undo_status")).canUndo,
      STATE_WAIT_MS,
      "the refresh of the outside file to take the undo away",
    );
  });
});

describe("an import right after start-up", () => {
  let program;
  let browser;
  let page;
  let work;

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "vantarel-undo-import-"));
    program = await startProgram({ args: ["--test-hooks"] });
    browser = await openBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(program.url);
    await page.locator(".vt-picker").waitFor({ timeout: STATE_WAIT_MS });
  });

  after(async () => {
    await browser?.close();
    await program?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("stays undoable once the start-up scan has shown the workspace's items in the new world", async () => {
    const path = join(work, "world.json");
    writeFileSync(
      path,
      JSON.stringify(gardenWorld({ name: "Echo room", sources: [], objects: [] }), null, 2).replace(
        '"with_sources"',
        '"layout_only"',
      ),
    );
    await program.scriptDialogs([{ kind: "file", path }]);
    await page.locator(".vt-picker button", { hasText: "Import world" }).click();
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await program.ipc("get_bootstrap")).bootstrap.room.name === "Echo room (imported)",
      STATE_WAIT_MS,
      "the imported world to be shown",
    );
    // The start-up scan gives the workspace folder's items their boxes in the new world.
    await waitFor(
      async () => (await shownBoxes(program)).some((box) => box.name === BOX),
      STATE_WAIT_MS,
      "the workspace's items in the imported world",
    );
    // Whatever of the start-up scan is still queued runs before the interface's own scan ends.
    await synchronizeToEnd(program);
    assert.deepEqual(await program.ipc("get_undo_status"), { canUndo: true, label: "Import world" });
    const undone = await program.ipc("undo_last_action");
    assert.equal(undone.label, "Import world");
    const index = await program.ipc("get_startup_index");
    assert.ok(!index.worlds.some((world) => world.name === "Echo room (imported)"), "the imported world is gone");
  });
});
