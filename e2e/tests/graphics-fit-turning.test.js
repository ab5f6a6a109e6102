// The graphics fitted while the user turns, on a renderer that keeps the page waiting for its frames rather
// than working: a software WebGL renderer in the browser's own process draws them while the page's script
// takes a few milliseconds. Here the page's animation frames come only every FRAME_PERIOD_MS (as from a
// renderer that busy), so the room turns at 12.5 frames a second whatever the level. A first start, turning
// with PageUp from its first frames on, must take those frames' distance for their cost and lower the
// default level while the turn goes on (the walker's frame work asks for the next frame ahead of the
// room's own report of it, which once made every such frame count as the page's own few milliseconds).
// Before the turn the frames come every BEFORE_TURN_PERIOD_MS, so that the few the first frame and the look
// take leave most of the deciding frames to the turn (at 80 ms, the steps up to the turn on a busy machine
// once drew all but three of them).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { startUnchosenGraphics, storedPreferences } from "../support/firstStart.js";
import { GRAPHICS_PRESETS } from "../support/graphics.js";
import { STATE_WAIT_MS, artifacts, firstRoomFrame, openWorld, waitFor } from "../support/room.js";

const FRAME_PERIOD_MS = 80;
const BEFORE_TURN_PERIOD_MS = 400;
let program;
let browser;
let page;
const consoleErrors = [];

const preferences = () => storedPreferences(program);

before(async () => {
  ({ program, browser, page } = await startUnchosenGraphics(consoleErrors));
  // Animation frames on a slow clock: every callback asked for is served at the next tick of it.
  await page.addInitScript(
    ([turning, before]) => {
      let period = before;
      window.addEventListener("keydown", (event) => event.key === "PageUp" && (period = turning), true);
      const request = window.requestAnimationFrame.bind(window);
      const cancel = window.cancelAnimationFrame.bind(window);
      const asked = new Map();
      let next = 1;
      window.requestAnimationFrame = (callback) => {
        const id = next++;
        const timer = setTimeout(
          () =>
            asked.set(id, {
              frame: request((time) => {
                asked.delete(id);
                callback(time);
              }),
            }),
          period - (performance.now() % period),
        );
        asked.set(id, { timer });
        return id;
      };
      window.cancelAnimationFrame = (id) => {
        const waiting = asked.get(id);
        if (!waiting) return;
        if (waiting.timer !== undefined) clearTimeout(waiting.timer);
        if (waiting.frame !== undefined) cancel(waiting.frame);
        asked.delete(id);
      };
    },
    [FRAME_PERIOD_MS, BEFORE_TURN_PERIOD_MS],
  );
  await page.goto(program.url);
  await openWorld(page);
  await firstRoomFrame(page, STATE_WAIT_MS);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("graphics fitted while the user turns", () => {
  it("a first start turning from its first frames lowers the default level while the turn goes on", async () => {
    assert.deepEqual((await preferences()).graphics, GRAPHICS_PRESETS.medium, "a first start is at the default");
    await page.mouse.click(640, 400);
    await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: STATE_WAIT_MS });
    const drawn = () => page.evaluate(() => document.getElementById("vantarel-scene")?.drawnFrames ?? 0);
    const from = await drawn();
    await page.keyboard.down("PageUp");
    try {
      const lowered = await waitFor(
        async () => {
          const stored = await preferences();
          return stored.graphics.resolutionScalePercent < 100 ? stored : null;
        },
        STATE_WAIT_MS,
        "the default level lowered while turning",
      );
      assert.equal(lowered.graphicsChosen, false, "the level is the program's");
      // The turn's frames decided (a level is decided on its last eight frames).
      assert.ok((await drawn()) - from >= 5, `the room drew ${(await drawn()) - from} frames while turning`);
      writeFileSync(join(artifacts, "graphics-fit-turning.png"), await page.screenshot());
    } finally {
      await page.keyboard.up("PageUp");
    }
    assert.deepEqual(consoleErrors, []);
  });
});
