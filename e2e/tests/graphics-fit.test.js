// The graphics fitted to the renderer, on a first start as a new user meets it: the room is made to cost
// 234 ms of page time per million pixels it draws (as a software renderer does), so the default level
// (640 × 400 pixels at this browser's scale) takes 60 ms a frame and 75 % of it 34 ms. The program lowers
// the resolution, then the shadows and the anti-aliasing, and settles at 50 % (15 ms), keeping labels,
// posters and floor lines; it says so once. Medium chosen on the settings page then stays the user's.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { trackWebGlContexts, webGlContexts } from "../support/glMemory.js";
import { startUnchosenGraphics, storedPreferences } from "../support/firstStart.js";
import { GRAPHICS_PRESETS, slowRoomRenderer } from "../support/graphics.js";
import { STATE_WAIT_MS, artifacts, drawnFramesPerSecond, openWorld, shownNotices, waitFor } from "../support/room.js";

const MS_PER_MEGAPIXEL = 234;
let program;
let browser;
let page;
let notices;
const MEDIUM = GRAPHICS_PRESETS.medium;
const HALF_SCALE_PLAIN = { ...MEDIUM, resolutionScalePercent: 50, antiAliasing: false, maxShadowLights: 0 };
const consoleErrors = [];

const preferences = () => storedPreferences(program);
const sameRecord = (a, b) => Object.keys(b).every((member) => a[member] === b[member]);

before(async () => {
  ({ program, browser, page } = await startUnchosenGraphics(consoleErrors));
  assert.equal((await preferences()).graphicsChosen, false, "a first start has chosen nothing");
  await page.addInitScript(trackWebGlContexts);
  await page.addInitScript(slowRoomRenderer, MS_PER_MEGAPIXEL);
  await page.goto(program.url);
  notices = null;
  await openWorld(page);
  notices = await shownNotices(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("graphics fitted to the renderer", () => {
  it("a first start lowers resolution, shadows and anti-aliasing before anything else, and says so", async () => {
    // Whether the room then keeps its frames at 50 % depends on what the browser itself costs on this
    // machine beside the made cost: the level may go on to the one below, which leaves out the labels,
    // posters, floor lines, decorations and transparency, and says that too, and then to a quarter of the
    // resolution (three copies of this file side by side on three cores go that far).
    const fitted = await waitFor(
      async () => {
        const p = await preferences();
        const g = p.graphics;
        // At 50 %, or already at a level below it (the state is read now and then).
        return g.resolutionScalePercent <= 50 && g.maxShadowLights === 0 && !g.antiAliasing ? p : null;
      },
      STATE_WAIT_MS,
      "the graphics at 50 % or below without shadows and anti-aliasing",
    ).catch(async (failure) => {
      throw new Error(`${failure.message}; stored: ${JSON.stringify(await preferences())}`);
    });
    assert.equal(fitted.graphicsChosen, false, "the level is the program's, open to fitting again");
    await notices.seen(
      "The graphics were lowered so that the room turns smoothly on this computer (resolution 50 %, no shadows, no anti-aliasing). Settings → Graphic rendering sets them back.",
    );
    // Turning for a while: the room keeps the level it settled at, or goes lower and says what it leaves
    // out; nothing else.
    await page.mouse.click(640, 400);
    await page.keyboard.down("PageUp");
    const rate = await drawnFramesPerSecond(page, 3);
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
    const settled = (await preferences()).graphics;
    console.log(`the fitted level turns at ${rate.toFixed(1)} frames a second: ${JSON.stringify(settled)}`);
    if (!sameRecord(settled, HALF_SCALE_PLAIN)) {
      const bare = {
        ...HALF_SCALE_PLAIN,
        labelsEnabled: false,
        postersEnabled: false,
        transparencyEnabled: false,
        decorationsEnabled: false,
        floorLinesEnabled: false,
      };
      // The level below that, a quarter of the resolution, where the browser's own frame is dearer still.
      const quarter = { ...bare, resolutionScalePercent: 25 };
      assert.deepEqual(settled, settled.resolutionScalePercent === 25 ? quarter : bare);
      await notices.seen(
        `The graphics were lowered so that the room turns smoothly on this computer (resolution ${settled.resolutionScalePercent} %, no shadows, no anti-aliasing, leaves out labels, posters, floor lines, decorations and transparency). Settings → Graphic rendering sets them back.`,
      );
    }
    writeFileSync(join(artifacts, "graphics-fitted.png"), await page.screenshot());
  });

  it("lets go of the contexts of the levels it left", async () => {
    // Leaving the shadows and then the anti-aliasing each gave the room a new canvas and context; the ones
    // left behind, with all the engine kept for them, are the page's to collect, not held by the parts the
    // room shares across its renderers.
    const contexts = await waitFor(
      async () => {
        const now = await webGlContexts(page);
        return now.alive === 1 ? now : null;
      },
      STATE_WAIT_MS,
      "the room's one context alive after a collection",
    ).catch(async (failure) => {
      throw new Error(`${failure.message}: ${JSON.stringify(await webGlContexts(page))}`);
    });
    assert.ok(contexts.made >= 3, `the room made a context for each of three levels: ${JSON.stringify(contexts)}`);
    // The context that stayed draws the room.
    const drawn = await page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames);
    await page.mouse.click(640, 400);
    await page.keyboard.down("PageUp");
    await waitFor(
      async () => (await page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames)) > drawn + 2,
      STATE_WAIT_MS,
      "the room drawing as it turns",
    );
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
    writeFileSync(join(artifacts, "graphics-fit-one-context.png"), await page.screenshot());
  });

  it("Medium chosen on the settings page stays the user's while the room turns slowly", async () => {
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const card = settings.locator('section[aria-label="Graphic rendering"]');
    assert.equal(await card.locator('button[aria-pressed="true"]').innerText(), "Custom");
    await card.locator("button", { hasText: /^Medium$/ }).click();
    await waitFor(async () => (await preferences()).graphicsChosen, STATE_WAIT_MS, "the choice to be stored");
    writeFileSync(join(artifacts, "graphics-fit-settings-medium.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await settings.count()) === 0, STATE_WAIT_MS, "the settings page to close");
    // The room turns at 60 ms a frame, slower than the fitting allows, and the record stays Medium.
    await page.mouse.click(640, 400);
    await page.keyboard.down("PageUp");
    const rate = await drawnFramesPerSecond(page, 4);
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
    console.log(`Medium, the user's choice, turns at ${rate.toFixed(1)} frames a second`);
    assert.ok(rate < 30, `the room is slow at Medium (${rate} frames a second)`);
    const kept = await preferences();
    assert.equal(kept.graphicsChosen, true);
    assert.ok(sameRecord(kept.graphics, MEDIUM), "Medium stays");
    assert.deepEqual(consoleErrors, []);
  });
});
