// Dragging in the room as a user does it: in look mode, press on a cabinet or a ceiling light, move the
// mouse and let go; the object stands at its new place (as the core reports it) and the previews show
// on the way.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { artifacts, entriesNamed, openWorld, waitFor } from "../support/room.js";

// The look turns this much per pixel of mouse movement.
const LOOK_PER_PIXEL = 0.0021;
const EYE_HEIGHT = 1.65;
const INITIAL_PITCH = -0.14;

let program;
let browser;
let page;
let cabinet;
const consoleErrors = [];
const plan = async () => (await program.ipc("get_bootstrap")).bootstrap.floorPlan;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  // A cabinet across the player's way, 4.5 m ahead of where the player will stand.
  cabinet = await program.ipc("add_storage_container", {
    roomId: room.id,
    kind: "cabinet",
    gridX: room.gridWidth / 2 - 2,
    gridZ: room.gridDepth / 2 + 4,
  });
  await program.ipc("save_player_pose", {
    roomId: room.id,
    x: 0,
    z: 9,
    yaw: 0,
  });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const locked = () => page.evaluate(() => document.pointerLockElement !== null);

async function enterLook() {
  if (await locked()) return;
  await page.mouse.click(mouse.x, mouse.y);
  await waitFor(locked, 5000, "the mouse look");
  await page.waitForTimeout(300);
}

// Where the test last put the mouse: under the look only its movement counts.
const mouse = { x: 640, y: 400 };

// Moves the mouse by (dx, dy) in small steps, as a hand does.
async function moveBy(dx, dy, steps = 10) {
  const start = { ...mouse };
  for (let i = 1; i <= steps; i += 1) {
    mouse.x = start.x + (dx * i) / steps;
    mouse.y = start.y + (dy * i) / steps;
    await page.mouse.move(mouse.x, mouse.y);
    await page.waitForTimeout(16);
  }
}

// The pose the core has saved, once it stops changing (saves follow the look after 1.5 s).
async function settledPose() {
  let last = null;
  return waitFor(
    async () => {
      const { room } = (await program.ipc("get_bootstrap")).bootstrap;
      const now = { x: room.playerX, z: room.playerZ, yaw: room.playerYaw, room };
      const same = last && last.x === now.x && last.z === now.z && last.yaw === now.yaw;
      last = now;
      if (!same) await page.waitForTimeout(900);
      return same ? now : null;
    },
    15000,
    "the saved pose to settle",
  );
}

// Turns the look from the saved yaw (and the level pitch) to look at a point of the room.
async function aimAt(pose, point, pitchNow = INITIAL_PITCH) {
  const yaw = Math.atan2(-(point.x - pose.x), -(point.z - pose.z));
  const pitch = Math.atan((point.y - EYE_HEIGHT) / Math.hypot(point.x - pose.x, point.z - pose.z));
  let turnBy = yaw - pose.yaw;
  while (turnBy > Math.PI) turnBy -= 2 * Math.PI;
  while (turnBy < -Math.PI) turnBy += 2 * Math.PI;
  await moveBy(-turnBy / LOOK_PER_PIXEL, -(pitch - pitchNow) / LOOK_PER_PIXEL, 25);
  return { yaw, pitch };
}

describe("dragging in the room", () => {
  it("a cabinet pressed in look mode and dragged stands in another cell", async () => {
    await enterLook();
    await page.mouse.down();
    // A few pixels to the side make the press a drag; the footprint follows the crosshair's floor point.
    await moveBy(12, 0, 6);
    await page.waitForTimeout(600);
    writeFileSync(join(artifacts, "cabinet-dragged.png"), await page.screenshot());
    await page.mouse.up();
    const moved = await waitFor(
      async () => (await plan()).cabinets.find((c) => c.id === cabinet.id && c.gridZ !== cabinet.gridZ),
      8000,
      "the cabinet to stand in another cell",
    );
    // The crosshair meets the floor about 11.7 m ahead: the cabinet now stands around there.
    const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
    const expectedZ = Math.round(9 - ahead + 100);
    assert.ok(Math.abs(moved.gridZ - expectedZ) <= 1, `cabinet at z ${moved.gridZ}, expected about ${expectedZ}`);
    await page.waitForTimeout(500);
    writeFileSync(join(artifacts, "cabinet-moved.png"), await page.screenshot());
  });

  it("a managed folder box dragged onto another one goes inside it, on disk too", async () => {
    const pose = await settledPose();
    const { room } = pose;
    // Two new folder boxes 7 m ahead, two cells apart.
    const ahead = { x: pose.x - Math.sin(pose.yaw) * 7, z: pose.z - Math.cos(pose.yaw) * 7 };
    const cellX = Math.floor(ahead.x + room.gridWidth / 2);
    const cellZ = Math.floor(ahead.z + room.gridDepth / 2);
    const make = (name, gridX) =>
      program.ipc("create_managed_folder_box", { name, roomId: room.id, gridX, gridY: 0, gridZ: cellZ });
    const inner = await make("Drafts to file", cellX);
    const outer = await make("Archive folder", cellX - 2);
    await page.waitForTimeout(1500);
    const centre = (box) => ({
      x: box.gridX + 0.5 - room.gridWidth / 2,
      y: 0.44,
      z: box.gridZ + 0.5 - room.gridDepth / 2,
    });
    await enterLook();
    const aimed = await aimAt(pose, centre(inner));
    await page.waitForTimeout(300);
    await page.mouse.down();
    await aimAt({ ...pose, yaw: aimed.yaw }, centre(outer), aimed.pitch);
    await page.waitForTimeout(600);
    writeFileSync(join(artifacts, "managed-box-onto-folder.png"), await page.screenshot());
    await page.mouse.up();
    await waitFor(
      async () => !(await program.ipc("get_bootstrap")).bootstrap.boxes.some((b) => b.id === inner.id),
      8000,
      "the dragged box to go into the folder",
    );
    const [outerFolder] = entriesNamed(program.documentsDir, "Archive folder", { foldersOnly: true });
    assert.ok(outerFolder && existsSync(join(outerFolder, "Drafts to file")), "the real folder moved inside");
    // Back to the level look for the next test.
    await moveBy(0, -(INITIAL_PITCH - aimed.pitch) / LOOK_PER_PIXEL, 10);
  });

  it("a ceiling light pressed and dragged moves to another grid point", async () => {
    const light = (await plan()).lights[0];
    assert.ok(light, "the default world has a ceiling light");
    const { room } = await settledPose();
    // Look up at the middle of the light's shade from where the player stands.
    const pose = { x: room.playerX, z: room.playerZ };
    const lx = light.gridX - room.gridWidth / 2;
    const lz = light.gridZ - room.gridDepth / 2;
    const horizontal = Math.hypot(lx - pose.x, lz - pose.z);
    const yawToLight = Math.atan2(-(lx - pose.x), -(lz - pose.z));
    const pitch = Math.atan((4.85 - EYE_HEIGHT) / horizontal);
    await enterLook();
    const yaw = room.playerYaw;
    await moveBy(-(yawToLight - yaw) / LOOK_PER_PIXEL, -(pitch - INITIAL_PITCH) / LOOK_PER_PIXEL, 25);
    await page.waitForTimeout(400);
    writeFileSync(join(artifacts, "light-aimed.png"), await page.screenshot());
    await page.mouse.down();
    await moveBy(-200, 0, 20);
    await page.waitForTimeout(600);
    writeFileSync(join(artifacts, "light-dragged.png"), await page.screenshot());
    await page.mouse.up();
    const moved = await waitFor(
      async () =>
        (await plan()).lights.find((l) => l.id === light.id && (l.gridX !== light.gridX || l.gridZ !== light.gridZ)),
      8000,
      "the light at another grid point",
    );
    // Turned to the left, the light moved towards −x.
    assert.ok(moved.gridX < light.gridX, `light at ${moved.gridX}, ${moved.gridZ}`);
    writeFileSync(join(artifacts, "light-moved.png"), await page.screenshot());
    // Back to the level look for the next test.
    await moveBy(0, (pitch - INITIAL_PITCH) / LOOK_PER_PIXEL, 25);
  });

  it("a box dragged until it points at a wall shows a blocked preview and stays where it was", async () => {
    const pose = await settledPose();
    const { room } = pose;
    const before = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.name === "Import help");
    assert.ok(before, 'the default world holds "Import help"');
    const centre = { x: before.gridX + 0.5 - room.gridWidth / 2, y: 0.44, z: before.gridZ + 0.5 - room.gridDepth / 2 };
    const aimed = await aimAt(pose, centre);
    await page.waitForTimeout(300);
    await page.mouse.down();
    // Half a turn: the crosshair meets the wall behind before it meets the floor.
    await moveBy(Math.PI / LOOK_PER_PIXEL, 0, 40);
    await page.waitForTimeout(600);
    writeFileSync(join(artifacts, "box-blocked-by-wall.png"), await page.screenshot());
    await page.mouse.up();
    await page.waitForTimeout(1500);
    const after = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.id === before.id);
    assert.deepEqual(
      [after.gridX, after.gridY, after.gridZ, after.revision],
      [before.gridX, before.gridY, before.gridZ, before.revision],
      "nothing was sent",
    );
    await moveBy(0, -(INITIAL_PITCH - aimed.pitch) / LOOK_PER_PIXEL, 10);
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
