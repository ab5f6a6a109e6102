// The room's cards when a poster comes over them, tried as a user does: a poster opened and minimised from
// the open-items list, the floor's right-click menu open, then the poster brought back from the list:
// the menu steps aside and its key caps wait (K places no cabinet), and it is back once the poster closes.
// Program portals dock only on the desktop, so their cover over B, K, F and N is tried under Xvfb.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { firstPageCollectingErrors, openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  doubleClickUntilShown,
  hangPoster,
  openWorld,
  openingSince,
  rightClickUntilShown,
  screenPoint,
  waitFor,
  pageCalls,
} from "../support/room.js";

const TITLE = "Quiet poster";

let program;
let browser;
let page;
let wallLine;
let pose;
const consoleErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const cabinets = async () => ((await bootstrap()).floorPlan.cabinets ?? []).filter((c) => c.kind === "cabinet");
const viewer = () => page.locator('.vt-poster-viewer[aria-label="Poster viewer"]');
const roomMenu = () => page.locator('.vt-card[aria-label="Room menu"]');
const openItems = () => page.locator(".vt-open-items");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  const b = await bootstrap();
  const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-6"));
  assert.ok(wall, "the room has an inner north wall");
  await hangPoster(program, wall, {
    kind: "display",
    title: TITLE,
    spanCells: 3,
    heightMeters: 3.2,
  });
  // Five metres before the poster, facing it.
  wallLine = wall.gridZ - b.room.gridDepth / 2;
  pose = {
    x: wall.gridX + 1.5 - b.room.gridWidth / 2,
    z: wallLine + 5,
    yaw: 0,
  };
  await program.ipc("save_player_pose", { roomId: b.room.id, ...pose });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Ctrl+Tab until the list has the poster's row chosen, then Enter.
async function activatePosterFromTheList() {
  await page.keyboard.press("Control+Tab");
  await openItems().waitFor({ timeout: STATE_WAIT_MS });
  for (let step = 0; step < 5; step += 1) {
    const chosen = await page.locator(".vt-open-item.vt-selected").innerText();
    if (chosen.includes(TITLE)) break;
    await page.keyboard.press("Control+Tab");
  }
  assert.match(await page.locator(".vt-open-item.vt-selected").innerText(), new RegExp(TITLE));
  await page.keyboard.press("Enter");
}

describe("a card under a poster shown over the room", () => {
  it("steps aside with its keys and comes back once the poster closes", async () => {
    const { preferences } = await bootstrap();
    const at = screenPoint({ x: pose.x, y: 2.7, z: wallLine }, pose, preferences?.fieldOfView ?? 72);
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, at, viewer(), { taken: openingSince(page) });

    // Minimised from the list, the poster's item stays open out of sight.
    await page.keyboard.press("Control+Tab");
    await openItems().waitFor({ timeout: STATE_WAIT_MS });
    await openItems().locator(".vt-open-item", { hasText: TITLE }).getByRole("button", { name: "Minimize" }).click();
    await waitFor(async () => (await viewer().count()) === 0, STATE_WAIT_MS, "the poster to go out of sight");
    await openItems().getByRole("button", { name: "Done" }).click();
    await waitFor(async () => (await openItems().count()) === 0, STATE_WAIT_MS, "the list to close");

    // The floor just ahead: its menu.
    await rightClickUntilShown(page, { x: 640, y: 760 }, roomMenu());
    writeFileSync(join(artifacts, "room-card-menu.png"), await page.screenshot());

    // The poster back over the room: the menu steps aside, and its K waits with it.
    await activatePosterFromTheList();
    await viewer().waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await roomMenu().count()) === 0, STATE_WAIT_MS, "the menu to step aside");
    const before = (await cabinets()).length;
    await page.keyboard.press("KeyK");
    await pageCalls(page).answered();
    assert.equal((await cabinets()).length, before, "K placed no cabinet under the poster");
    assert.equal(await viewer().count(), 1, "the poster stays");
    writeFileSync(join(artifacts, "room-card-under-poster.png"), await page.screenshot());

    // Escape minimises the poster, and the menu is back where it was.
    await page.keyboard.press("Escape");
    await waitFor(async () => (await viewer().count()) === 0, STATE_WAIT_MS, "the poster to close");
    await roomMenu().waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "room-card-back.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await roomMenu().count()) === 0, STATE_WAIT_MS, "the menu to close");
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
