// Dragging in the room as a user does it: in look mode, press on a cabinet or a ceiling light, move the
// mouse and let go; the object stands at its new place (as the core reports it) and the previews show
// on the way.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { artifacts, openWorld, waitFor } from "../support/room.js";

// The look turns this much per pixel of mouse movement.
const LOOK_PER_PIXEL = 0.0021;
const EYE_HEIGHT = 1.65;
const INITIAL_PITCH = -0.14;

let program;
let browser;
let page;
let cabinet;
const consoleErrors = [];
const plan = async () =>
  (await program.ipc("get_bootstrap")).bootstrap.floorPlan;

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
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("console", (message) => {
    if (message.type() === "error")
      consoleErrors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => consoleErrors.push(`page: ${error.message}`));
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

describe("dragging in the room", () => {
  it("a cabinet pressed in look mode and dragged stands in another cell", async () => {
    await enterLook();
    await page.mouse.down();
    // A few pixels to the side make the press a drag; the footprint follows the crosshair's floor point.
    await moveBy(12, 0, 6);
    await page.waitForTimeout(600);
    writeFileSync(
      join(artifacts, "cabinet-dragged.png"),
      await page.screenshot(),
    );
    await page.mouse.up();
    const moved = await waitFor(
      async () =>
        (await plan()).cabinets.find(
          (c) => c.id === cabinet.id && c.gridZ !== cabinet.gridZ,
        ),
      8000,
      "the cabinet to stand in another cell",
    );
    // The crosshair meets the floor about 11.7 m ahead: the cabinet now stands around there.
    const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
    const expectedZ = Math.round(9 - ahead + 100);
    assert.ok(
      Math.abs(moved.gridZ - expectedZ) <= 1,
      `cabinet at z ${moved.gridZ}, expected about ${expectedZ}`,
    );
    await page.waitForTimeout(500);
    writeFileSync(
      join(artifacts, "cabinet-moved.png"),
      await page.screenshot(),
    );
  });

  it("a ceiling light pressed and dragged moves to another grid point", async () => {
    const light = (await plan()).lights[0];
    assert.ok(light, "the default world has a ceiling light");
    const { room } = (await program.ipc("get_bootstrap")).bootstrap;
    // Look up at the middle of the light's shade from where the player stands.
    const pose = { x: room.playerX, z: room.playerZ };
    const lx = light.gridX - room.gridWidth / 2;
    const lz = light.gridZ - room.gridDepth / 2;
    const horizontal = Math.hypot(lx - pose.x, lz - pose.z);
    const yawToLight = Math.atan2(-(lx - pose.x), -(lz - pose.z));
    const pitch = Math.atan((4.85 - EYE_HEIGHT) / horizontal);
    await enterLook();
    const yaw = room.playerYaw;
    await moveBy(
      -(yawToLight - yaw) / LOOK_PER_PIXEL,
      -(pitch - INITIAL_PITCH) / LOOK_PER_PIXEL,
      25,
    );
    await page.waitForTimeout(400);
    writeFileSync(join(artifacts, "light-aimed.png"), await page.screenshot());
    await page.mouse.down();
    await moveBy(-200, 0, 20);
    await page.waitForTimeout(600);
    writeFileSync(
      join(artifacts, "light-dragged.png"),
      await page.screenshot(),
    );
    await page.mouse.up();
    const moved = await waitFor(
      async () =>
        (await plan()).lights.find(
          (l) =>
            l.id === light.id &&
            (l.gridX !== light.gridX || l.gridZ !== light.gridZ),
        ),
      8000,
      "the light at another grid point",
    );
    // Turned to the left, the light moved towards −x.
    assert.ok(
      moved.gridX < light.gridX,
      `light at ${moved.gridX}, ${moved.gridZ}`,
    );
    writeFileSync(join(artifacts, "light-moved.png"), await page.screenshot());
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
