// What the Low graphics leave out, said where the user meets it: a poster saved in the Poster Studio at
// Low is reported saved with the profile that leaves posters out and the way to show them, and the
// settings page lists what each profile leaves out.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { GRAPHICS_PRESETS } from "../support/graphics.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openPosterStudioOnInnerWall } from "../support/room.js";

const LOW = GRAPHICS_PRESETS.low;
let program;
let browser;
let page;
const consoleErrors = [];
const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  await program.ipc("set_graphics_preferences", { graphics: LOW });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the Low graphics", () => {
  it("a poster saved at Low: the notice names the profile that leaves posters out and where to show them", async () => {
    const b = await bootstrap();
    const studio = await openPosterStudioOnInnerWall(page, program, b, { dx: -1 });
    await studio.locator("button[data-preset=hero]").click();
    await studio.locator("input[name=title]").fill("Hidden at Low");
    await studio.getByRole("button", { name: "Save and close" }).click();
    await page
      .locator(".vt-notices")
      .getByText(
        "“Hidden at Low” is saved, but the Low graphics leave posters out: Settings → Graphic rendering shows them.",
      )
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.ok((await bootstrap()).floorPlan.wallPosters.some((poster) => poster.title === "Hidden at Low"));
    await drawnFrame(page);
    writeFileSync(join(artifacts, "low-poster-saved.png"), await page.screenshot());
  });

  it("the settings page lists what each profile leaves out", async () => {
    await page.keyboard.press("Escape");
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const card = settings.locator('section[aria-label="Graphic rendering"]');
    const listed = await card.locator(".vt-settings-left-out li").allInnerTexts();
    assert.deepEqual(listed, [
      "Low leaves out: labels, posters, floor lines, decorations, transparency, objects beyond the part of the room around you.",
    ]);
    writeFileSync(join(artifacts, "low-settings-left-out.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
