// The interface end to end: the program's loopback host on fresh data, opened in headless Chromium at
// 1280x800, from the world picker into the default world.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { decodePng, pictureVariety } from "../support/png.js";
import { startProgram } from "../support/program.js";
import { artifacts, drawnFramesPerSecond, roomAtRest, waitFor } from "../support/room.js";
import { STATE_WAIT_MS } from "../support/waits.js";

let program;
let browser;
let page;
const consoleErrors = [];

async function storedPose() {
  const state = await program.ipc("get_bootstrap");
  assert.ok(state.bootstrap, "the default world is shown");
  const { playerX, playerZ, playerYaw } = state.bootstrap.room;
  return { x: playerX, z: playerZ, yaw: playerYaw };
}

// Frames the room draws per second while the view keeps changing (the room draws on demand, so the player
// turns meanwhile).
async function measureFramesPerSecond(seconds) {
  await page.keyboard.down("ArrowLeft");
  try {
    return await drawnFramesPerSecond(page, seconds);
  } finally {
    await page.keyboard.up("ArrowLeft");
  }
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ fullGraphics: true });
  browser = await openBrowser({ fullResolution: true });
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the interface in the browser", () => {
  it("opens the default world from the picker and renders the room", async () => {
    const open = page.locator(".vt-picker button.vt-primary");
    await open.waitFor({ timeout: 20000 });
    const startupError = page.locator(".vt-picker [role=alert]");
    if ((await startupError.count()) > 0) assert.fail(`start-up failed: ${await startupError.innerText()}`);
    assert.equal(await page.locator(".vt-world").count(), 1);
    await open.click();
    const canvas = page.locator("canvas").first();
    await canvas.waitFor({ timeout: 30000 });
    await roomAtRest(page);

    const screenshot = await page.screenshot();
    writeFileSync(join(artifacts, "room.png"), screenshot);
    const box = await canvas.boundingBox();
    assert.ok(box && box.width >= 1200 && box.height >= 760, `the room fills the window (${JSON.stringify(box)})`);
    const variety = pictureVariety(decodePng(await canvas.screenshot()));
    assert.ok(variety.colours > 20 && variety.deviation > 4, `the canvas is not blank (${JSON.stringify(variety)})`);
  });

  it("saves the pose that walking forward changes", async () => {
    const before = await storedPose();
    await page.mouse.click(640, 400);
    await page.keyboard.down("KeyW");
    await page.waitForTimeout(800);
    await page.keyboard.up("KeyW");
    const moved = await waitFor(
      async () => {
        const now = await storedPose();
        return Math.hypot(now.x - before.x, now.z - before.z) > 0.5 ? now : null;
      },
      8000,
      "the walked pose to be saved",
    );
    assert.notDeepEqual(moved, before);
  });

  it("measures the frame rate of the default world, and draws nothing once the turn ends", async () => {
    const fps = await measureFramesPerSecond(3);
    console.log(`frames per second (default world, 1280x800, default graphics): ${fps.toFixed(1)}`);
    assert.ok(Number.isFinite(fps) && fps > 0);
    // The room draws on demand: a full second without a drawn frame, well past the drawing that follows
    // the last input, comes once the key is up.
    await page.evaluate(() => {
      window.vantarelRest = { drawn: -1, since: 0 };
    });
    await page.waitForFunction(
      () => {
        const drawn = document.getElementById("vantarel-scene").drawnFrames;
        const rest = window.vantarelRest;
        if (drawn !== rest.drawn) Object.assign(rest, { drawn, since: performance.now() });
        return performance.now() - rest.since > 1000;
      },
      null,
      { timeout: STATE_WAIT_MS, polling: 100 },
    );
  });

  it("switches the visible texts to Dutch", async () => {
    const englishLabel = await page.locator(".vt-language span").innerText();
    await page.locator(".vt-language select").selectOption("nl");
    await waitFor(() => page.evaluate(() => document.documentElement.lang === "nl"), 10000, "the Dutch catalog");
    const dutchLabel = await waitFor(
      async () => {
        const text = await page.locator(".vt-language span").innerText();
        return text !== englishLabel ? text : null;
      },
      10000,
      "the language label to change",
    );
    assert.notEqual(dutchLabel, englishLabel);
    const index = await program.ipc("get_startup_index");
    assert.equal(index.preferences.language, "nl");
    writeFileSync(join(artifacts, "room-nl.png"), await page.screenshot());
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
