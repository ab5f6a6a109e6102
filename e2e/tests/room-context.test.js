// The room's WebGL context is made and warmed while the picker is idle, and the first room draws in it:
// with the default graphics the room's canvas is that context's (the scene binding's own canvas stays
// hidden and empty) and the room is drawn; with graphics whose context differs (anti-aliasing off) the
// room makes a context of its own, as it would without the one made ahead, and is drawn too.
import { after, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { loadInterfaceModule } from "../support/interfaceModules.js";
import { decodePng, pictureVariety } from "../support/png.js";
import { startProgram } from "../support/program.js";
import { artifacts, firstRoomFrame, waitFor } from "../support/room.js";
import { STATE_WAIT_MS } from "../support/waits.js";

const READY_MARK = "vantarel:room-renderer-ready";

let program;
let browser;

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The page's canvases: the scene's, shown, and any other with how it is shown.
async function canvases(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("canvas")].map((canvas) => ({
      scene: canvas.id === "vantarel-scene",
      shown: getComputedStyle(canvas).display !== "none",
      context: canvas.id === "vantarel-scene" ? !canvas.getContext("webgl2")?.isContextLost() : null,
    })),
  );
}

async function sceneShot(page, name) {
  const png = await page.locator("#vantarel-scene").screenshot();
  writeFileSync(join(artifacts, name), png);
  return pictureVariety(decodePng(png));
}

describe("the room's context made behind the picker", () => {
  it("is the one the first room draws in, and graphics that need another context get their own", async () => {
    mkdirSync(artifacts, { recursive: true });
    program = await startProgram({ fullGraphics: true });
    browser = await openBrowser();
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(program.url);
    await page.waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, READY_MARK, {
      timeout: STATE_WAIT_MS,
    });
    await page.locator(".vt-picker button.vt-primary").click();
    await firstRoomFrame(page, STATE_WAIT_MS);
    assert.deepEqual(await canvases(page), [
      { scene: true, shown: true, context: true },
      { scene: false, shown: false, context: null },
    ]);
    const made = await sceneShot(page, "room-context-made-ahead.png");
    assert.ok(made.colours > 20 && made.deviation > 4, `the room is drawn (${JSON.stringify(made)})`);

    // Anti-aliasing is fixed when a context is made: without it the room makes its own.
    const { DEFAULT_GRAPHICS } = await loadInterfaceModule("src/room/graphicsPresets.ts");
    await program.ipc("set_graphics_preferences", { graphics: { ...DEFAULT_GRAPHICS, antiAliasing: false } });
    await page.goto(program.url);
    await page.waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, READY_MARK, {
      timeout: STATE_WAIT_MS,
    });
    await page.locator(".vt-picker button.vt-primary").click();
    await firstRoomFrame(page, STATE_WAIT_MS);
    await waitFor(async () => (await canvases(page)).length === 1, STATE_WAIT_MS, "one canvas, the room's own");
    assert.deepEqual(await canvases(page), [{ scene: true, shown: true, context: true }]);
    const own = await sceneShot(page, "room-context-own.png");
    assert.ok(own.colours > 20 && own.deviation > 4, `the room is drawn (${JSON.stringify(own)})`);
  });
});
