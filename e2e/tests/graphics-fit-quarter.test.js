// The graphics fitted to a renderer too slow for the level that leaves everything out: the room is made to
// cost 1,000 ms of page time per million pixels it draws, so the room at half of this browser's scale
// (320 × 200 pixels) still takes 64 ms a frame. A first start goes down the levels to a quarter of the
// resolution (16 ms), draws the room there and says what it left out; the settings page shows that scale,
// and a scale of the list chosen there is the user's.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { startUnchosenGraphics, storedPreferences } from "../support/firstStart.js";
import { GRAPHICS_PRESETS, slowRoomRenderer } from "../support/graphics.js";
import { STATE_WAIT_MS, artifacts, openWorld, shownNotices, waitFor } from "../support/room.js";

const MS_PER_MEGAPIXEL = 1000;
const QUARTER = {
  ...GRAPHICS_PRESETS.medium,
  resolutionScalePercent: 25,
  antiAliasing: false,
  maxShadowLights: 0,
  labelsEnabled: false,
  postersEnabled: false,
  transparencyEnabled: false,
  decorationsEnabled: false,
  floorLinesEnabled: false,
};
let program;
let browser;
let page;
let notices;
const consoleErrors = [];

const preferences = () => storedPreferences(program);

before(async () => {
  ({ program, browser, page } = await startUnchosenGraphics(consoleErrors));
  await page.addInitScript(slowRoomRenderer, MS_PER_MEGAPIXEL);
  await page.goto(program.url);
  await openWorld(page);
  notices = await shownNotices(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("graphics fitted below half the resolution", () => {
  it("a first start too slow at half the resolution settles at a quarter, draws the room there and says so", async () => {
    const fitted = await waitFor(
      async () => {
        const p = await preferences();
        return p.graphics.resolutionScalePercent === 25 ? p : null;
      },
      STATE_WAIT_MS,
      "the graphics at a quarter of the resolution",
    ).catch(async (failure) => {
      throw new Error(`${failure.message}; stored: ${JSON.stringify(await preferences())}`);
    });
    assert.deepEqual(fitted.graphics, QUARTER);
    assert.equal(fitted.graphicsChosen, false, "the level is the program's");
    await notices.seen(
      "The graphics were lowered so that the room turns smoothly on this computer (resolution 25 %, no shadows, no anti-aliasing, leaves out labels, posters, floor lines, decorations and transparency). Settings → Graphic rendering sets them back.",
    );
    // The room draws at that scale: its canvas holds a quarter of the page's pixels across, and new frames
    // come as it turns.
    const drawnAtQuarter = () =>
      page.evaluate(() => {
        const canvas = document.getElementById("vantarel-scene");
        const wanted = Math.round(canvas.clientWidth * Math.min(devicePixelRatio, 1.5) * 0.25);
        return canvas.width === wanted ? canvas.drawnFrames : null;
      });
    const from = await waitFor(drawnAtQuarter, STATE_WAIT_MS, "the room's canvas at a quarter of the scale");
    await page.mouse.click(640, 400);
    await page.keyboard.down("PageUp");
    try {
      await waitFor(
        async () => ((await drawnAtQuarter()) ?? 0) > from + 2,
        STATE_WAIT_MS,
        "the room drawing at a quarter of the scale as it turns",
      );
    } finally {
      await page.keyboard.up("PageUp");
    }
    await page.keyboard.press("Escape");
    writeFileSync(join(artifacts, "graphics-fit-quarter.png"), await page.screenshot());
    assert.equal((await preferences()).graphics.resolutionScalePercent, 25, "nothing lower than a quarter");
  });

  it("the settings page shows the fitted quarter scale and goes back from it", async () => {
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const card = settings.locator('section[aria-label="Graphic rendering"]');
    const scale = card.locator("label", { hasText: "Resolution scale" }).locator("select");
    assert.equal(await scale.inputValue(), "25");
    writeFileSync(join(artifacts, "graphics-fit-quarter-settings.png"), await page.screenshot());
    await scale.selectOption("50");
    const chosen = await waitFor(
      async () => {
        const p = await preferences();
        return p.graphicsChosen ? p : null;
      },
      STATE_WAIT_MS,
      "the choice to be stored",
    );
    assert.deepEqual(chosen.graphics, { ...QUARTER, resolutionScalePercent: 50 });
    assert.equal(await scale.inputValue(), "50");
    // The quarter scale was the program's; the list offers the user's scales.
    assert.deepEqual(await scale.locator("option").allInnerTexts(), ["50%", "75%", "100%", "125%", "150%"]);
    assert.deepEqual(consoleErrors, []);
  });
});
