// Travel on a slow renderer, as on a machine that draws WebGL in software: every frame of the room is
// made to keep the page busy for 300 ms. Quick search's "go and open" of a PDF and a double-click on the
// floor plan's free floor bring the player to the target in one jump, shown within three frames of the key
// or the click whatever each frame costs; then the PDF opens. The wall times are printed.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { tinyPdf } from "../support/pdf.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  doubleClickUntilShown,
  drawnFrame,
  entriesNamed,
  openPanelByKey,
  openWorld,
  planTookDoubleClick,
  pressUntilShown,
  waitFor,
} from "../support/room.js";

const FRAME_MS = 300;
let program;
let browser;
let page;
let world;
let pdfBox;
const consoleErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const drawnFrames = () => page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames);

// Waits until a drawn frame of the room shows the player within `within` metres of (x, z) in room
// coordinates; answers how many frames the room drew from `fromFrame` until then.
async function arrival(target, within, fromFrame) {
  const handle = await page.waitForFunction(
    ({ x, z, within }) => {
      const canvas = document.getElementById("vantarel-scene");
      const pose = canvas?.drawnPose;
      return pose && Math.hypot(pose.x - x, pose.z - z) < within ? { frames: canvas.drawnFrames, pose } : false;
    },
    { ...target, within },
    { timeout: STATE_WAIT_MS, polling: 20 },
  );
  const { frames, pose } = await handle.jsonValue();
  return { frames: frames - fromFrame, pose };
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  world = (
    await program.ipc("create_world", {
      name: "Slow machine",
      gridWidth: 24,
      gridDepth: 24,
    })
  ).bootstrap.room;
  pdfBox = await createFileBoxOnFreeCell(program, "invoice.pdf", world.id, 3, 3);
  assert.ok(pdfBox, "the PDF's box was placed");
  const [file] = entriesNamed(program.documentsDir, "invoice.pdf");
  writeFileSync(file, tinyPdf(2));
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  // Every frame of the room keeps the page busy, as a software renderer does (its colour clear is the
  // first step of each of its frames).
  await page.addInitScript((ms) => {
    const clear = WebGL2RenderingContext.prototype.clear;
    WebGL2RenderingContext.prototype.clear = function (mask) {
      if (this.canvas.id === "vantarel-scene" && mask & this.COLOR_BUFFER_BIT) {
        const end = performance.now() + ms;
        while (performance.now() < end);
      }
      return clear.call(this, mask);
    };
  }, FRAME_MS);
  await page.goto(program.url);
  await openWorld(page);
  assert.equal((await bootstrap()).room.id, world.id);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("travel on a slow renderer", () => {
  it("quick search → invoice → Enter: the player stands before the PDF's box within three frames, and it opens", async () => {
    await drawnFrame(page);
    await page.keyboard.press("F3");
    await page.locator('[data-panel="quickSearch"]').waitFor({ timeout: STATE_WAIT_MS });
    await page.getByRole("searchbox", { name: "Search the current Vantarel context" }).pressSequentially("invoice");
    const chosen = page.locator('.vt-search-result[aria-selected="true"]');
    await chosen.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await chosen.getAttribute("data-result-id"), `box:${pdfBox.id}`);
    const fromFrame = await drawnFrames();
    const started = Date.now();
    await page.keyboard.press("Enter");
    const centre = {
      x: pdfBox.gridX + 0.5 - world.gridWidth / 2,
      z: pdfBox.gridZ + 0.5 - world.gridDepth / 2,
    };
    const { frames, pose } = await arrival(centre, 3, fromFrame);
    const arrived = Date.now() - started;
    // The frame that shows the arrival comes after the one under way at the key and, at most, the one the
    // closing search asked for: a fixed number of frames, whatever each costs.
    assert.ok(frames <= 3, `the player arrived within ${frames} frames`);
    assert.ok(Math.hypot(pose.x - centre.x, pose.z - centre.z) > 1, "not inside the box");
    await page.locator('.vt-pdf-page[data-page="1"] .vt-pdf-text span').first().waitFor({ timeout: STATE_WAIT_MS });
    const opened = Date.now() - started;
    assert.match(await page.locator(".vt-pdf-position").innerText(), /^Page 1 of 2/);
    console.log(
      `${FRAME_MS} ms a frame: arrived after ${arrived} ms (${frames} frames), the PDF's first page after ${opened} ms (${
        (await drawnFrames()) - fromFrame
      } frames)`,
    );
    writeFileSync(join(artifacts, "bounded-travel-search-opened.png"), await page.screenshot());
    await pressUntilShown(
      page,
      () => page.keyboard.press("Escape"),
      async () => (await page.locator(".vt-pdf-reader").count()) === 0,
      { what: "Escape" },
    );
  });

  it("a double-click on the plan's free floor: the player stands there within three frames", async () => {
    const { boxes } = await bootstrap();
    // A cell near a corner of the room, away from every box and from the player (as the room shows them).
    const from = await page.evaluate(() => document.getElementById("vantarel-scene").drawnPose);
    const cell = [
      { x: 5, z: 5 },
      { x: 18, z: 5 },
      { x: 5, z: 18 },
      { x: 18, z: 18 },
    ].find(
      (c) =>
        boxes.every((box) => Math.hypot(box.gridX - c.x, box.gridZ - c.z) > 3) &&
        Math.hypot(c.x + 0.5 - world.gridWidth / 2 - from.x, c.z + 0.5 - world.gridDepth / 2 - from.z) > 4,
    );
    assert.ok(cell, "a free cell away from the player");
    await openPanelByKey(page, "KeyM", "floorPlan");
    const plan = page.locator(".vt-plan-editor svg.vt-plan");
    await plan.waitFor({ timeout: STATE_WAIT_MS });
    const target = {
      x: cell.x + 0.5 - world.gridWidth / 2,
      z: cell.z + 0.5 - world.gridDepth / 2,
    };
    const fromFrame = await drawnFrames();
    const started = Date.now();
    await doubleClickUntilShown(
      page,
      async () => {
        const rect = await plan.boundingBox();
        return {
          x: rect.x + ((cell.x + 0.5) / world.gridWidth) * rect.width,
          y: rect.y + ((cell.z + 0.5) / world.gridDepth) * rect.height,
        };
      },
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      { taken: planTookDoubleClick(page) },
    );
    const { frames } = await arrival(target, 0.6, fromFrame);
    console.log(
      `${FRAME_MS} ms a frame: a plan double-click arrived after ${Date.now() - started} ms (${frames} frames)`,
    );
    // The plan covers the room while it is open, so frames drawn before the click count too: at most the
    // frame under way and the one that shows the arrival, beside any the closing plan asked for.
    assert.ok(frames <= 3, `the player arrived within ${frames} frames`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "bounded-travel-plan-arrived.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    assert.deepEqual(consoleErrors, []);
  });
});
