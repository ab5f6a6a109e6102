// The mouse look kept while the graphics are fitted: a new user clicks into the room of a first start and
// turns, and only then does the room turn out slow (it is made to cost 234 ms of page time per million
// pixels it draws, as a software renderer does). The program lowers the level while the user turns; the
// levels without shadows and without anti-aliasing each give the room a new canvas, and the pointer lock
// goes with the look from canvas to canvas: the cursor stays hidden and the room keeps turning with the
// mouse, with no click to take it back.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { startUnchosenGraphics, storedPreferences } from "../support/firstStart.js";
import { GRAPHICS_PRESETS, slowRoomRenderer } from "../support/graphics.js";
import { STATE_WAIT_MS, artifacts, firstRoomFrame, openWorld, roomAtRest, waitFor } from "../support/room.js";

const MS_PER_MEGAPIXEL = 234;
let program;
let browser;
let page;
const consoleErrors = [];

const preferences = () => storedPreferences(program);

before(async () => {
  ({ program, browser, page } = await startUnchosenGraphics(consoleErrors));
  // The room's frames cost their pixels' time once the test says the renderer is slow.
  await page.addInitScript(() => {
    window.slowRoom = false;
  });
  await page.addInitScript(slowRoomRenderer, MS_PER_MEGAPIXEL);
  await page.goto(program.url);
  await openWorld(page);
  await firstRoomFrame(page, STATE_WAIT_MS);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The look as the page holds it: the lock's element, whether it is the canvas the room shows now, and
// whether it is the one the user clicked.
const look = () =>
  page.evaluate(() => {
    const locked = document.pointerLockElement;
    const scene = document.getElementById("vantarel-scene");
    return {
      locked: locked === null ? null : locked.id || locked.tagName,
      onShownCanvas: locked !== null && locked === scene,
      onClickedCanvas: locked !== null && locked === window.clickedCanvas,
      clickedCanvasShown: window.clickedCanvas?.isConnected ?? null,
      cursor: scene?.style.cursor ?? null,
      focused: document.activeElement === scene,
    };
  });

describe("the mouse look while the graphics are fitted", () => {
  it("stays held on the new canvas when the fitted level leaves out the shadows and the anti-aliasing", async () => {
    assert.ok((await preferences()).graphics.antiAliasing, "the first start's level has anti-aliasing");
    await page.mouse.click(640, 400);
    await page.waitForFunction(() => document.pointerLockElement?.id === "vantarel-scene", null, {
      timeout: STATE_WAIT_MS,
    });
    await page.evaluate(() => {
      window.clickedCanvas = document.pointerLockElement;
      window.slowRoom = true;
    });
    // Turning with the mouse and a key: the slow frames lower the level step by step.
    await page.keyboard.down("PageUp");
    try {
      const fitted = await waitFor(
        async () => {
          const stored = await preferences();
          return !stored.graphics.antiAliasing && stored.graphics.maxShadowLights === 0 ? stored : null;
        },
        STATE_WAIT_MS,
        "the level without shadows and anti-aliasing",
      );
      assert.equal(fitted.graphicsChosen, false);
      // The room's canvas made anew holds the look the user took on the first one.
      const held = await waitFor(
        async () => {
          const now = await look();
          return now.onShownCanvas && now.clickedCanvasShown === false ? now : null;
        },
        STATE_WAIT_MS,
        "the look held on the room's new canvas",
      ).catch(async (failure) => {
        throw new Error(`${failure.message}: ${JSON.stringify(await look())}`);
      });
      assert.deepEqual(held, {
        locked: "vantarel-scene",
        onShownCanvas: true,
        onClickedCanvas: false,
        clickedCanvasShown: false,
        cursor: "none",
        focused: true,
      });
    } finally {
      await page.keyboard.up("PageUp");
    }
    // The mouse turns the room on the new canvas: once it is at rest, its frames come as the mouse moves.
    await roomAtRest(page);
    const drawn = () => page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames);
    const before = await drawn();
    await waitFor(
      async () => {
        await page.mouse.move(640 + Math.random() * 200, 400);
        return (await drawn()) > before + 2;
      },
      STATE_WAIT_MS,
      "the room turning with the mouse on its new canvas",
    );
    assert.equal((await look()).locked, "vantarel-scene", "the look still held");
    writeFileSync(join(artifacts, "graphics-fit-look.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
