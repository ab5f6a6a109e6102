// The room's menus worked as a user works them, each action chosen by a click on its menu item: a box
// from outside the workspace copied into it, a folder box unpacked one layer for good, an empty cabinet
// removed, and two loose boxes put into a new organizer box. Each checks the disk where the action
// changes it (the copy, the unpacking of a workspace folder) and that it stays as it was where it does not
// (the organizing).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  drawnFrame,
  enterRoom,
  entriesNamed,
  EYE_HEIGHT,
  INITIAL_PITCH,
  leaveRoom,
  openWorldAt,
  rightClickUntilShown,
  screenPoint,
  shownBoxes,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

// The middle of the default room, facing north over free floor.
const POSE = { x: 0, z: 9, yaw: 0 };

let room;
let program;
let page;
let world;
let outside;
const dialogs = [];

const notices = () => page.locator(".vt-notices");
const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
// A cell `dx` cells right of the crosshair's line, a few cells ahead of the player.
const cellAhead = (dx) => {
  const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
  return {
    gridX: Math.floor(POSE.x + world.gridWidth / 2) + dx,
    gridY: 0,
    gridZ: Math.floor(POSE.z - ahead + world.gridDepth / 2) + 2,
  };
};
const tree = (folder) => readdirSync(folder, { recursive: true }).map(String).sort();

before(async () => {
  room = await enterRoom({ args: ["--test-hooks"] });
  ({ program, page } = room);
  world = (await bootstrap()).room;
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.accept();
  });
  outside = mkdtempSync(join(tmpdir(), "vantarel-e2e-menus-"));
});

after(async () => {
  await leaveRoom(room);
  if (outside) rmSync(outside, { recursive: true, force: true });
});

// The pointer let go of the room without Escape, which would also empty a cleanup selection.
async function freePointer() {
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(() => page.evaluate(() => document.pointerLockElement === null), STATE_WAIT_MS, "the pointer free");
  await drawnFrame(page);
}

// The room shown again from the pose, with what the core holds now.
const showRoom = () => openWorldAt(page, program, POSE);

// Right-clicks the object whose front face is at `centre` (metres, the room's frame) until `menu` shows.
async function openMenuAt(centre, menu) {
  const b = await bootstrap();
  const pose = { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw };
  await freePointer();
  // A look the room takes back before the click is let go the same way: an Escape would also empty the
  // cleanup selection a test is making.
  await rightClickUntilShown(page, screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72), menu, {
    letGo: freePointer,
  });
  return menu;
}

async function boxMenu(name) {
  const box = (await shownBoxes(program)).find((candidate) => candidate.name === name);
  assert.ok(box, `${name} stands in the room`);
  const centre = {
    x: box.gridX + 0.5 - world.gridWidth / 2,
    y: 0.3,
    z: box.gridZ + 0.5 - world.gridDepth / 2 + 0.48,
  };
  return openMenuAt(centre, page.locator(`.vt-card[aria-label="Actions for ${name}"]`));
}

async function choose(menu, item) {
  await menu.locator("button", { hasText: item }).first().click();
  await menu.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
}

const noticeSays = (text) => notices().getByText(text).waitFor({ timeout: STATE_WAIT_MS });

describe("the room's menus, clicked", () => {
  it("Copy into Vantarel workspace copies an outside folder into the workspace, beside the original box", async () => {
    const source = join(outside, "E2E Field notes");
    mkdirSync(join(source, "Spring"), { recursive: true });
    writeFileSync(join(source, "Spring", "birds.md"), "# Birds\n");
    await program.scriptDialogs([{ kind: "folder", path: source }]);
    assert.ok(await program.ipc("choose_and_register_folder", { roomId: world.id, ...cellAhead(-3) }));
    await showRoom();
    const before = (await shownBoxes(program)).length;

    await choose(await boxMenu("E2E Field notes"), "Copy into Vantarel workspace");
    const said = notices().getByText(
      /^E2E Field notes.* was copied into the managed Vantarel folder and added to this world\.$/,
    );
    await said.waitFor({ timeout: STATE_WAIT_MS });
    // The copy is named as the notice names it, at the top of the workspace folder.
    const name = (await said.innerText()).replace(/ was copied into .*$/, "");
    const copy = join(workspaceFolder(program.documentsDir), name);
    assert.equal(readFileSync(join(copy, "Spring", "birds.md"), "utf8"), "# Birds\n");
    assert.deepEqual(tree(source), ["Spring", join("Spring", "birds.md")], "the original is as it was");
    await waitFor(async () => (await shownBoxes(program)).length === before + 1, STATE_WAIT_MS, "the copy's box");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "menu-copy-into-workspace.png"), await page.screenshot());
  });

  it("Permanently unpack one box layer asks, then sets out the folder's items in its place on disk too", async () => {
    const parcel = await program.ipc("create_managed_folder_box", {
      name: "E2E Parcel",
      roomId: world.id,
      ...cellAhead(1),
    });
    const [folder] = entriesNamed(program.documentsDir, "E2E Parcel", { foldersOnly: true });
    writeFileSync(join(folder, "invoice.md"), "# Invoice\n");
    writeFileSync(join(folder, "receipt.md"), "# Receipt\n");
    await program.ipc("synchronize_managed_root", { forceRescan: false });
    await showRoom();
    const top = workspaceFolder(program.documentsDir);

    const asked = dialogs.length;
    await choose(await boxMenu("E2E Parcel"), "Permanently unpack one box layer");
    await noticeSays("E2E Parcel was permanently unpacked by one layer into 2 objects.");
    assert.equal(dialogs.length, asked + 1);
    assert.match(dialogs.at(-1), /^Permanently unpack one layer of “E2E Parcel”\?/);
    const boxes = await shownBoxes(program);
    assert.ok(!boxes.some((box) => box.id === parcel.id), "the parcel's box is gone");
    const names = boxes.map((box) => box.name);
    assert.ok(names.includes("invoice.md") && names.includes("receipt.md"), names.join(", "));
    // In the workspace the folder's items take its place beside it, whole, and the emptied folder goes.
    assert.equal(readFileSync(join(top, "invoice.md"), "utf8"), "# Invoice\n");
    assert.equal(readFileSync(join(top, "receipt.md"), "utf8"), "# Receipt\n");
    assert.ok(!existsSync(folder), "the emptied folder is gone");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "menu-unpacked.png"), await page.screenshot());
  });

  it("Remove empty cabinet asks, then removes it", async () => {
    const at = cellAhead(-1);
    await program.ipc("add_storage_container", {
      roomId: world.id,
      kind: "cabinet",
      gridX: at.gridX - 2,
      gridZ: at.gridZ - 3,
    });
    await showRoom();
    const cabinets = async () => (await bootstrap()).floorPlan?.cabinets ?? [];
    const [cabinet] = await cabinets();
    assert.ok(cabinet, "the cabinet stands in the room");
    const centre = {
      x: cabinet.gridX + 2 - world.gridWidth / 2,
      y: 0.3,
      z: cabinet.gridZ + 0.5 - world.gridDepth / 2 + 0.48,
    };
    const menu = await openMenuAt(centre, page.locator('.vt-card[aria-label="Actions for cabinet"]'));
    const asked = dialogs.length;
    await choose(menu, "Remove empty cabinet");
    await noticeSays("The empty cabinet was removed.");
    assert.equal(dialogs.at(asked), "Remove this empty cabinet from Vantarel?");
    assert.deepEqual(await cabinets(), []);
  });

  it("Select for cleanup on two loose boxes, then New organizer box, puts both in a new organizer box", async () => {
    const made = [];
    for (const [name, dx] of [
      ["E2E Left.md", 4],
      ["E2E Right.md", 5],
    ]) {
      made.push(await program.ipc("create_managed_file_box", { name, roomId: world.id, ...cellAhead(dx) }));
    }
    await showRoom();
    const workspace = workspaceFolder(program.documentsDir);
    const disk = tree(workspace).filter((path) => !path.startsWith(".vantarel"));
    for (const box of made) await choose(await boxMenu(box.name), "Select for cleanup");
    const bar = page.locator('[aria-label="Cleanup selection"]');
    // Both choices taken: the bar shows from the first one on.
    await bar.getByText("2 objects selected").waitFor({ timeout: STATE_WAIT_MS });
    await freePointer();
    await bar.getByText("2 objects selected").waitFor({ timeout: STATE_WAIT_MS });
    await bar.locator("button", { hasText: "New organizer box" }).click();
    await noticeSays("2 objects were placed in a new organizer box.");
    const b = await bootstrap();
    const container = (b.floorPlan?.cabinets ?? []).find((candidate) => candidate.kind === "box");
    assert.ok(container, "a new organizer box stands in the room");
    assert.deepEqual(
      tree(workspace).filter((path) => !path.startsWith(".vantarel")),
      disk,
      "organizing moves no real item",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "menu-organizer-box.png"), await page.screenshot());
  });
});
