// Menus for what the user points at: with the pointer free a right-click opens the menu of the box or the
// floor under the pointer, not of what the crosshair rests on; Shift+F10 and the context key open the
// menu of the box chosen with Tab while the crosshair rests on the ceiling.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  drawnFrame,
  lookControls,
  openRoomPage,
  openWorldAt,
  pressUntilShown,
  screenPoint,
} from "../support/room.js";

const FILE = "Pointed at.md";
const POSE = { x: 0, z: 6, yaw: 0 };

let program;
let browser;
let page;
let box;
let world;

const card = (label) => page.locator(`.vt-card[aria-label="${label}"]`);
const anyDialog = () => page.locator('[role="dialog"]');
const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());

// A right-click at a point of the window with the pointer as it is (no look let go first), again while
// the busy room has not answered.
function rightClick(at, shown) {
  return pressUntilShown(page, () => page.mouse.click(at.x, at.y, { button: "right" }), shown, {
    what: "right-click",
    letGo: null,
  });
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  ({ room: world } = (await program.ipc("get_bootstrap")).bootstrap);
  // Two cells left of the player's line and four ahead: off the crosshair, well inside the window.
  box = await createFileBoxOnFreeCell(program, FILE, world.id, world.gridWidth / 2 - 2, world.gridDepth / 2 + 1);
  assert.ok(box, "a free cell for the file");
  ({ browser, page } = await openRoomPage(program));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("menus for what the user points at", () => {
  it("a right-click with the pointer free opens the menu of the box under the pointer", async () => {
    await openWorldAt(page, program, POSE);
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const centre = {
      x: box.gridX + 0.5 - world.gridWidth / 2,
      y: 0.3,
      z: box.gridZ + 0.5 - world.gridDepth / 2 + 0.48,
    };
    const at = screenPoint(centre, POSE, b.preferences?.fieldOfView ?? 72);
    await rightClick(at, card(`Actions for ${FILE}`));
    assert.equal(await anyDialog().count(), 1, "the menu and no dialog for what the crosshair rests on");
    await shot("pointer-menu-box.png");
    await page.keyboard.press("Escape");
    await card(`Actions for ${FILE}`).waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("a right-click on the floor with the pointer free opens the room menu", async () => {
    await openWorldAt(page, program, POSE);
    // The floor two metres before the player, right of the box.
    const at = screenPoint({ x: POSE.x + 1, y: 0, z: POSE.z - 2.5 }, POSE, 72);
    await rightClick(at, card("Room menu"));
    assert.equal(await anyDialog().count(), 1, "the menu and no wall or ceiling dialog");
    await shot("pointer-menu-floor.png");
    await page.keyboard.press("Escape");
    await card("Room menu").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("Shift+F10 and the context key open the menu of the box chosen with Tab", async () => {
    await openWorldAt(page, program, POSE);
    const look = lookControls(page);
    await look.enterLook();
    await page.keyboard.press("Tab");
    await drawnFrame(page);
    // The crosshair turns up onto the ceiling.
    await look.moveBy(0, -420, 14);
    look.mouse.x = 640;
    look.mouse.y = 400;
    await drawnFrame(page);
    for (const key of ["Shift+F10", "ContextMenu"]) {
      await look.enterLook();
      await page.keyboard.press(key);
      const menu = page.locator('.vt-card[aria-label^="Actions for "]');
      await menu.waitFor({ timeout: STATE_WAIT_MS });
      assert.equal(await anyDialog().count(), 1, `${key} opened the box's menu and no ceiling dialog`);
      await shot(`pointer-menu-${key === "ContextMenu" ? "context-key" : "shift-f10"}.png`);
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    }
  });
});
