// A full disk loses nothing. The loopback host runs with its data and Documents folders on a small tmpfs;
// once the rest of it is filled, each kind of change (a world created and copied, a preference, a managed
// folder made, copied and zipped) either answers the storage-full error of its layer or, where it still
// fits, succeeds and stays. Refused changes leave nothing behind, not even a half-made folder or archive;
// once there is room to read them every database passes `PRAGMA integrity_check`, and the same changes
// then succeed, before and after a restart. A new world made in the world selector on a disk with only a
// little room left is either made whole or refused with the full disk's error, leaving neither a world in
// the list nor a folder of it, whatever the room left. And with only the Documents disk full, world edits
// go on while their publication into the workspace folder waits: the interface tells why, and keeps
// telling it after other notices have come and gone, until the change goes out once there is room again.
// A program that ends as in a crash and starts again on a full disk keeps its automatic backups: once
// there is room they are all listed and restore. With the data disk full, reads still answer: another
// world is entered, a box opened and the backups listed, and the page tells once why changes fail.
// Mounting needs root (the test command runs as root in CI); elsewhere the test fails and says why.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  closeSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  rmSync,
  statSync,
  truncateSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { checkDatabases, checkLogLines } from "../support/dataFolder.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  changeFiles,
  createFolderBoxOnFreeCell,
  enterRoom,
  entriesNamed,
  leaveRoom,
  openWorld,
  shownNotices,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

const TMPFS_SIZE = "48m";
const FOLDER = "Disk Full Folder";
// The storage-full record, whichever layer met the full disk (SQLite's own answer included): the headline,
// then, where a step is named, its detail and a reference the user can quote.
const STORAGE_FULL =
  /^There is not enough free disk space to finish this operation\.( Step: [a-z_]+\. [^.]+\. Reference: [0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.)?$/;

let home;
const mounts = [];

// A small tmpfs at `path`, unmounted when the file's tests end; the reason when it cannot be had.
function tryMountAt(path) {
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${TMPFS_SIZE}`, "tmpfs", path], { stdio: "pipe" });
    mounts.push(path);
  } catch (failure) {
    return `a tmpfs could not be mounted (${String(failure.stderr ?? failure).trim()}); run as root`;
  }
  return null;
}

function tryMount() {
  home = mkdtempSync(join(tmpdir(), "vantarel-full-"));
  return tryMountAt(home);
}

// Fills what is left of the tmpfs down to the last byte: large writes, then pages, then single bytes.
function fillDisk(path) {
  const fd = openSync(path, "w");
  try {
    for (const size of [1 << 20, 1 << 12, 1]) {
      const chunk = Buffer.alloc(size, 0x5a);
      try {
        for (;;) writeSync(fd, chunk);
      } catch (failure) {
        if (failure.code !== "ENOSPC") throw failure;
      }
    }
  } finally {
    closeSync(fd);
  }
}

// Fills the disk, then gives back the last `room` bytes: a disk with only that much left.
function fillDiskLeaving(path, room) {
  fillDisk(path);
  truncateSync(path, Math.max(0, statSync(path).size - room));
}

const mountFailure = tryMount();

// A home of its own on a tmpfs, for the world selector on a nearly full disk.
const selectorHome = mkdtempSync(join(tmpdir(), "vantarel-full-selector-"));
const selectorMountFailure = tryMountAt(selectorHome);

// A home of its own on a tmpfs, for the start on a full disk.
const startHome = mkdtempSync(join(tmpdir(), "vantarel-full-start-"));
const startMountFailure = tryMountAt(startHome);

// A home of its own on a tmpfs, for reads on a full data disk.
const readsHome = mkdtempSync(join(tmpdir(), "vantarel-full-reads-"));
const readsMountFailure = tryMountAt(readsHome);

// A home whose data folder is on the disk and whose Documents folder is a tmpfs of its own.
const documentsHome = mkdtempSync(join(tmpdir(), "vantarel-full-documents-"));
mkdirSync(join(documentsHome, "documents"));
const documentsMountFailure = tryMountAt(join(documentsHome, "documents"));

after(() => {
  for (const path of mounts) execFileSync("umount", ["-l", path]);
  rmSync(home, { recursive: true, force: true });
  rmSync(documentsHome, { recursive: true, force: true });
  rmSync(startHome, { recursive: true, force: true });
  rmSync(selectorHome, { recursive: true, force: true });
  rmSync(readsHome, { recursive: true, force: true });
});

describe("a full disk", () => {
  let program;
  before(async () => {
    if (mountFailure) throw new Error(mountFailure);
    program = await startProgram({ home });
  });
  after(async () => program?.stop());

  it("refuses changes with the storage-full error, keeps what was stored, and recovers", async () => {
    const { bootstrap } = await program.ipc("get_bootstrap");
    const roomId = bootstrap.room.id;
    const kept = await program.ipc("create_world", {
      name: "Kept world",
      gridWidth: 12,
      gridDepth: 12,
    });
    const folder = await createFolderBoxOnFreeCell(program, FOLDER, roomId, 2, 2);
    assert.ok(folder, "a free cell was found");
    const [folderPath] = entriesNamed(program.documentsDir, FOLDER, {
      foldersOnly: true,
    });
    // Enough content that a copy or an archive of it cannot fit in what is left.
    writeFileSync(join(folderPath, "payload.bin"), Buffer.alloc(4 << 20, 7));
    await program.ipc("synchronize_managed_root", { forceRescan: true });
    const before = await program.ipc("get_startup_index");
    const walkSpeed = before.preferences.walkSpeed;

    fillDisk(join(home, "filler"));
    const attempts = [
      ["create_world", { name: "Made when full", gridWidth: 12, gridDepth: 12 }],
      [
        "copy_world",
        {
          roomId: kept.bootstrap.room.id,
          name: "Copied when full",
          password: null,
        },
      ],
      ["set_walk_speed", { walkSpeed: walkSpeed === 7.5 ? 6.5 : 7.5 }],
      ["create_managed_folder_box", { name: "Folder when full", roomId, gridX: 2, gridY: 0, gridZ: 9 }],
      ["copy_managed_box", { id: folder.id, revision: folder.revision }],
      ["create_zip_from_managed_box", { id: folder.id, revision: folder.revision }],
    ];
    const succeeded = new Set();
    for (const [command, args] of attempts) {
      try {
        await program.ipc(command, args);
        succeeded.add(command);
      } catch (failure) {
        assert.match(failure.record?.message ?? String(failure), STORAGE_FULL, `${command} on a full disk`);
        assert.equal(failure.record.code, "io", `${command}: a full disk is the disk's failure`);
        assert.equal(failure.record.retryable, false, `${command}: a full disk is not retried`);
      }
    }
    console.log(`succeeded on a full disk: ${[...succeeded].join(", ") || "none"}`);
    // A copy or an archive of 4 MiB cannot have fitted.
    assert.ok(!succeeded.has("copy_managed_box") && !succeeded.has("create_zip_from_managed_box"));
    assert.equal(entriesNamed(program.documentsDir, `${FOLDER} (1)`).length, 0, "no half-made copy");
    assert.equal(entriesNamed(program.documentsDir, `${FOLDER}.zip`).length, 0, "no half-made archive");
    if (!succeeded.has("create_managed_folder_box"))
      assert.equal(entriesNamed(program.documentsDir, "Folder when full").length, 0, "no half-made folder");

    // What was stored before is all there, and the worlds are exactly the acknowledged ones.
    const during = await program.ipc("get_startup_index");
    const names = (index) => index.worlds.map((world) => world.name).sort();
    const expected = [...names(before)];
    if (succeeded.has("create_world")) expected.push("Made when full");
    if (succeeded.has("copy_world")) expected.push("Copied when full");
    assert.deepEqual(names(during), expected.sort());
    for (const world of during.worlds) assert.ok(world.loadable, `world ${world.name} loads`);

    // Space returns (the checker itself needs some to read the databases), and before anything else is
    // written the databases are whole; then the same changes succeed at once.
    rmSync(join(home, "filler"));
    checkDatabases(program.dataDir);
    const after = await program.ipc("create_world", {
      name: "Made after",
      gridWidth: 12,
      gridDepth: 12,
    });
    const copy = await program.ipc("copy_managed_box", {
      id: folder.id,
      revision: folder.revision,
    });
    assert.equal(copy.name, `${FOLDER} (1)`);
    assert.equal(entriesNamed(program.documentsDir, `${FOLDER} (1)`).length, 1, "the copy exists on disk");

    // And everything is there after a restart.
    await program.stop();
    program = await startProgram({ home });
    const restarted = await program.ipc("get_startup_index");
    assert.ok(
      restarted.worlds.some((world) => world.id === after.bootstrap.room.id),
      "the world made after",
    );
    assert.ok(
      restarted.worlds.some((world) => world.id === kept.bootstrap.room.id),
      "the world kept",
    );
    const shown = await program.ipc("get_world", { roomId, password: null });
    const boxNames = shown.bootstrap.boxes.map((box) => box.name);
    assert.ok(boxNames.includes(FOLDER) && boxNames.includes(`${FOLDER} (1)`), `boxes: ${boxNames}`);
    await program.ipc("set_walk_speed", { walkSpeed: 5.5 });
    checkDatabases(program.dataDir);
    // The failures were logged while the disk was full: the log keeps only whole records.
    checkLogLines(program.dataDir);
    checkLogLines(program.documentsDir);
  });
});

describe("a nearly full disk under the world selector", () => {
  let room;
  before(async () => {
    if (selectorMountFailure) throw new Error(selectorMountFailure);
    room = await enterRoom({ home: selectorHome });
  });
  after(() => leaveRoom(room));

  it("makes a new world whole or refuses it and leaves nothing of it", async () => {
    const { program, page } = room;
    const selector = page.locator('.vt-worlds[data-panel="worldSelector"]');
    const form = page.locator('form[aria-label="New world"]');
    const field = (label) => form.locator("label", { hasText: label }).locator("input");
    const listed = async () => (await program.ipc("get_startup_index")).worlds.map((world) => world.name).sort();
    const localWorlds = () => readdirSync(join(workspaceFolder(program.documentsDir), "local-worlds")).sort();
    const filler = join(selectorHome, "filler");
    const refused = [];
    // From nothing left to a little more than a new world needs, and the same again above the room a new
    // world holds back for taking itself back: the first of its writes fit, then the disk fills part way
    // through, and what was written must go again.
    for (const kib of [0, 64, 96, 128, 160, 192, 256, 512, 4096, 4160, 4224, 4288, 4352, 4608]) {
      const name = `Made with ${kib} KiB left`;
      const worldsBefore = await listed();
      const foldersBefore = localWorlds();
      fillDiskLeaving(filler, kib * 1024);
      try {
        await page.keyboard.press("KeyQ");
        await selector.waitFor({ timeout: STATE_WAIT_MS });
        await field("World name").fill(name);
        await field("Width (metres)").fill("12");
        await field("Depth (metres)").fill("12");
        await form.locator("button", { hasText: /^Create$/ }).click();
        const error = page.locator(".vt-notices .vt-error");
        const made = page.locator(".vt-notices", {
          hasText: `${name} was created and opened.`,
        });
        await error.or(made).first().waitFor({ timeout: STATE_WAIT_MS });
        if (await error.count()) {
          refused.push(kib);
          assert.match((await error.locator("span").innerText()).trim(), STORAGE_FULL, `${kib} KiB left`);
          if (refused.length === 1)
            writeFileSync(join(artifacts, "disk-full-new-world-refused.png"), await page.screenshot());
          // The selector still lists the worlds it did; nothing of the refused one is stored or on disk.
          assert.equal(await selector.locator(".vt-worlds-list", { hasText: name }).count(), 0, "not listed");
          assert.deepEqual(await listed(), worldsBefore, `${kib} KiB left: the worlds stored`);
          assert.deepEqual(localWorlds(), foldersBefore, `${kib} KiB left: no folder of the refused world`);
          await error.locator("button").click();
          await page.keyboard.press("Escape");
          await waitFor(async () => (await selector.count()) === 0, STATE_WAIT_MS, "the selector to close");
        } else {
          const index = await program.ipc("get_startup_index");
          const world = index.worlds.find((w) => w.name === name);
          assert.ok(world?.loadable, `${kib} KiB left: the world made is whole`);
        }
      } finally {
        rmSync(filler);
      }
    }
    console.log(`a new world refused with ${refused.join(", ") || "no"} KiB left`);
    assert.ok(refused.includes(0), "a full disk refuses a new world");
    // Room again: the databases are whole, and a new world is made at once.
    checkDatabases(program.dataDir);
    const again = await program.ipc("create_world", {
      name: "Made with room",
      gridWidth: 12,
      gridDepth: 12,
    });
    assert.equal(again.bootstrap.room.name, "Made with room");
  });
});

describe("a start on a full disk", () => {
  it("keeps the automatic backups, and lists and restores them once there is room", async () => {
    if (startMountFailure) throw new Error(startMountFailure);
    const env = { VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS: "300" };
    let program = await startProgram({
      home: startHome,
      args: ["--test-hooks"],
      env,
    });
    // The shown world, once opened, is what the background backs up.
    const { bootstrap } = await program.ipc("get_bootstrap");
    await program.ipc("get_world", {
      roomId: bootstrap.room.id,
      password: null,
    });
    const backups = await waitFor(
      async () => {
        const listed = await program.ipc("list_world_backups");
        return listed.length > 0 ? listed : null;
      },
      STATE_WAIT_MS,
      "a first automatic backup",
    );
    // The program ends as in a crash, and the disk is full when it starts again.
    await program.kill();
    fillDisk(join(startHome, "filler"));
    let started = null;
    try {
      started = await startProgram({
        home: startHome,
        args: ["--test-hooks"],
        env,
        fullGraphics: true,
      });
      await started.ipc("get_startup_index");
    } catch (failure) {
      // It may refuse to start; then it says so.
      assert.match(String(failure), /Vantarel could not start: /);
    } finally {
      await started?.kill();
    }
    console.log(`started on a full disk: ${started ? "yes" : "no"}`);

    // Room again: every backup taken before is still listed and restores.
    rmSync(join(startHome, "filler"));
    checkDatabases(join(startHome, "data"));
    program = await startProgram({
      home: startHome,
      args: ["--test-hooks"],
      env,
    });
    try {
      const listed = await program.ipc("list_world_backups");
      const ids = new Set(listed.map((backup) => backup.id));
      for (const backup of backups) assert.ok(ids.has(backup.id), `backup ${backup.id} is listed again`);
      const restored = await program.ipc("restore_world_backup", {
        backupId: backups[0].id,
        name: "Restored after a full disk",
        password: null,
      });
      assert.equal(restored.bootstrap.room.name, "Restored after a full disk");
      const opened = await program.ipc("get_world", {
        roomId: restored.bootstrap.room.id,
        password: null,
      });
      assert.equal(opened.bootstrap.room.id, restored.bootstrap.room.id);
      checkLogLines(join(startHome, "data"));
      checkLogLines(join(startHome, "documents"));
    } finally {
      await program.stop();
    }
  });
});

describe("reads on a full data disk", () => {
  it("enters another world, opens a box and lists the backups, and the page tells once why changes fail", async () => {
    if (readsMountFailure) throw new Error(readsMountFailure);
    const env = { VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS: "300" };
    const program = await startProgram({ home: readsHome, args: ["--test-hooks"], env });
    let browser;
    try {
      browser = await openBrowser();
      const page = browser.context.pages()[0] ?? (await browser.context.newPage());
      await page.goto(program.url);
      await openWorld(page);
      const { bootstrap } = await program.ipc("get_bootstrap");
      const first = bootstrap.room.id;
      await program.ipc("get_world", { roomId: first, password: null });
      const folder = await createFolderBoxOnFreeCell(program, FOLDER, first, 2, 2);
      const [folderPath] = entriesNamed(program.documentsDir, FOLDER, { foldersOnly: true });
      writeFileSync(join(folderPath, "notes.txt"), "kept\n");
      const other = (await program.ipc("create_world", { name: "Other world", gridWidth: 12, gridDepth: 12 })).bootstrap
        .room.id;
      await program.ipc("get_world", { roomId: first, password: null });
      const backups = await waitFor(
        async () => {
          const listed = await program.ipc("list_world_backups");
          return listed.length > 0 ? listed : null;
        },
        STATE_WAIT_MS,
        "a first automatic backup",
      );

      fillDisk(join(readsHome, "filler"));
      const notices = await shownNotices(page);
      for (let round = 0; round < 5; round += 1) {
        const entered = await program.ipc("get_world", { roomId: round % 2 ? first : other, password: null });
        assert.equal(entered.bootstrap.room.id, round % 2 ? first : other, `round ${round}: the world entered`);
        if (round % 2) {
          const view = await program.ipc("get_folder_view", { boxId: folder.id, directoryId: null, page: null });
          assert.deepEqual(
            view.files.map((file) => file.name),
            ["notes.txt"],
            `round ${round}: the box's entries`,
          );
        }
        const listed = await program.ipc("list_world_backups");
        for (const backup of backups)
          assert.ok(
            listed.some((shown) => shown.id === backup.id),
            `round ${round}: backup ${backup.id} listed`,
          );
        if (round === 0) {
          await notices.seen("The disk that holds Vantarel's data is full.");
          writeFileSync(join(artifacts, "disk-full-reads-notice.png"), await page.screenshot());
        }
      }
      // A change is still refused as the disk's failure, not retried.
      await assert.rejects(
        program.ipc("create_world", { name: "Not made", gridWidth: 12, gridDepth: 12 }),
        (failure) => {
          assert.match(failure.record.message, STORAGE_FULL);
          assert.equal(failure.record.retryable, false);
          return true;
        },
      );
      rmSync(join(readsHome, "filler"));
      checkDatabases(program.dataDir);
    } finally {
      await browser?.close();
      await program.stop();
    }
  });
});

describe("a full Documents disk", () => {
  let room;
  before(async () => {
    if (documentsMountFailure) throw new Error(documentsMountFailure);
    room = await enterRoom({ home: documentsHome });
  });
  after(() => leaveRoom(room));

  it("keeps the edit, tells why its publication waits, and sends it once there is room", async () => {
    const { program, page } = room;
    const root = workspaceFolder(program.documentsDir);
    assert.ok(root, "the workspace folder exists");
    // Noted from before the disk fills: the failure is told while its cause lasts, once.
    const notices = await shownNotices(page);
    // The disk is full before the edit, so the edit's publication cannot go out before it is (a quick
    // background pass could otherwise publish it first).
    const filler = join(root, ".vantarel", "assets", "filler");
    fillDisk(filler);
    const { bootstrap } = await program.ipc("get_bootstrap");
    const light = await program.ipc("add_plan_light", {
      roomId: bootstrap.room.id,
      gridX: 3,
      gridZ: 1,
    });
    const lightId = String(light.id ?? light.light?.id).slice(0, 36);
    const full = "There is not enough free disk space to finish this operation.";
    await notices.seen(full);
    writeFileSync(join(artifacts, "documents-disk-full.png"), await page.screenshot());
    // The user was elsewhere: on the settings page, where a change of their own is told and fades again.
    // Back in the room the waiting publication is still told.
    const told = page.locator(".vt-notices").getByText(full);
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    await settings.locator('section[aria-label="Graphic rendering"]').locator("button", { hasText: /^Low$/ }).click();
    const applied = page.locator(".vt-notices", {
      hasText: "The graphic rendering settings were applied immediately.",
    });
    await applied.waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Escape");
    await settings.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await applied.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    assert.ok(await told.isVisible(), "the full disk is still told after the other notice faded");
    assert.equal(await told.count(), 1, "and told once");
    // In the notices' light text on the warning's dark background, not the dialogs' dark warning text.
    assert.equal(await told.evaluate((element) => getComputedStyle(element).color), "rgb(244, 241, 234)");
    writeFileSync(join(artifacts, "documents-disk-full-still-told.png"), await page.screenshot());
    const during = await program.ipc("get_bootstrap");
    assert.equal(during.workspace.status, "publishing_changes");
    // The picker's index tells the same at once: rows wait, and the pass failed for want of room, which
    // the program's own timer retries, not the caller.
    const index = await program.ipc("get_startup_index");
    assert.equal(index.workspace.status, "publishing_changes");
    assert.equal(index.workspace.lastFailure?.retryable, false, JSON.stringify(index.workspace));
    assert.ok(
      during.bootstrap.floorPlan.lights.some((l) => l.id.startsWith(lightId)),
      "the light is kept",
    );
    assert.ok(!changeFiles(root).some((file) => file.text.includes(lightId)), "nothing half-written went out");

    // Room again: the removal is a change in the folder too; the pass publishes the light.
    rmSync(filler);
    await waitFor(
      async () => changeFiles(root).some((file) => file.text.includes(lightId)),
      STATE_WAIT_MS,
      "the light's change file",
    );
    await page.locator(".vt-notices").getByText(full).waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await program.ipc("get_startup_index")).workspace.lastFailure === undefined,
      STATE_WAIT_MS,
      "the pass that got through",
    );
    assert.equal((await program.ipc("get_bootstrap")).workspace.status, "up_to_date");
    writeFileSync(join(artifacts, "documents-disk-room-again.png"), await page.screenshot());
  });
});
