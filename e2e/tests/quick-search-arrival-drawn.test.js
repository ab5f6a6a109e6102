// The box quick search goes to is drawn when the player arrives, also where the graphics draw only the part
// of the room around the player: at Low (one chunk of 16 × 16 cells) a box on the first row of a chunk,
// approached from the chunk before it, stands outside the part the room draws around the player, and still
// shows, red, before the player once the arrival is drawn.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { firstPageCollectingErrors, openBrowser } from "../support/browser.js";
import { GRAPHICS_PRESETS } from "../support/graphics.js";
import { decodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFolderBoxOnFreeCell,
  openBySearch,
  openWorldAt,
  pageCalls,
  roomAtRest,
} from "../support/room.js";

const CHUNK_CELLS = 16;
const NAME = "Far drawer";
const RED = "#E00000";

let program;
let browser;
let page;
let box;
let room;
const consoleErrors = [];

const chunkOf = (cellX, cellZ) => `${Math.floor(cellX / CHUNK_CELLS)},${Math.floor(cellZ / CHUNK_CELLS)}`;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  await program.ipc("set_graphics_preferences", {
    graphics: GRAPHICS_PRESETS.low,
  });
  ({ room } = (await program.ipc("get_bootstrap")).bootstrap);
  // A free cell of the chunk row z = 16 (the first of those from x = 2), so that the approach from the north
  // stands in the row before it, in the chunk before.
  box = await createFolderBoxOnFreeCell(program, NAME, room.id, 2, 16);
  assert.equal(box?.gridZ, 16, "a free cell on the chunk's first row");
  box = await program.ipc("update_box_appearance", {
    id: box.id,
    name: box.name,
    color: RED,
    size: box.size,
    revision: box.revision,
  });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  // The player starts in the north of the room, in line with the box, far from it.
  await openWorldAt(page, program, {
    x: box.gridX + 0.5 - room.gridWidth / 2,
    z: 4.5 - room.gridDepth / 2,
    yaw: Math.PI,
  });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("quick search's arrival", () => {
  it("draws the box it went to, though it stands outside the part of the room drawn around the player", async () => {
    await openBySearch(page, "Far drawer", NAME);

    // The arrival: the box open before the player, everything it asked answered and drawn, the room at rest.
    await page.locator("[data-folder-focus]").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await pageCalls(page).answered();
    await roomAtRest(page);
    const drawn = await page.evaluate(() => document.getElementById("vantarel-scene").drawnPose);
    const stands = chunkOf(Math.floor(drawn.x + room.gridWidth / 2), Math.floor(drawn.z + room.gridDepth / 2));
    assert.notEqual(stands, chunkOf(box.gridX, box.gridZ), "the player arrived in the box's own chunk");
    const shot = await page.screenshot();
    writeFileSync(join(artifacts, "quick-search-arrival-drawn.png"), shot);

    // The box stands a metre and a half ahead and fills the lower middle of the view: red there.
    const { width, height, channels, pixels } = decodePng(shot);
    let red = 0;
    let all = 0;
    for (let y = Math.round(height * 0.9); y < height; y += 2) {
      for (let x = Math.round(width * 0.4); x < width * 0.6; x += 2) {
        const i = (y * width + x) * channels;
        const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
        if (r > 80 && r > 1.8 * g && r > 1.8 * b) red += 1;
        all += 1;
      }
    }
    assert.ok(red > all / 2, `the box is drawn: ${red} of ${all} pixels before the player show its red`);
    assert.deepEqual(consoleErrors, []);
  });
});
