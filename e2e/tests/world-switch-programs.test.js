// A world switch as a user makes it from the world selector: the room of the world switched to is drawn,
// and going back to a world already shown links no shader program again (a software driver spends up to
// about 200 ms on each, which a switch paid for every program the two worlds share). Nothing holds the
// switch back: the keys of the selector draw no frame of the room under it, and the session of the world
// left is published beside the switch, not before it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  artifacts,
  firstRoomFrame,
  openPanelByKey,
  openWorld,
  releaseLook,
  roomAtRest,
  waitFor,
} from "../support/room.js";
import { STATE_WAIT_MS } from "../support/waits.js";

let program;
let browser;
let page;
let first;
let built;
const consoleErrors = [];

// Runs in the page before its own scripts: counts the programs it links.
function countLinkedPrograms() {
  window.__linkedPrograms = 0;
  const { linkProgram } = WebGL2RenderingContext.prototype;
  WebGL2RenderingContext.prototype.linkProgram = function (program) {
    window.__linkedPrograms += 1;
    return linkProgram.call(this, program);
  };
}

const linked = () => page.evaluate(() => window.__linkedPrograms);
const drawnFrames = () => page.evaluate(() => document.getElementById("vantarel-scene")?.drawnFrames ?? 0);

// Enter on the world's button in the selector; then the notice of the switch and a frame drawn after it.
async function switchTo(name) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const button = page.locator(`li[data-world="${name}"] button.vt-worlds-open`);
  await button.waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(() => button.isEnabled(), STATE_WAIT_MS, `the button of ${name} to be ready`);
  await button.focus();
  await page.keyboard.press("Enter");
  await page.locator(".vt-notices").getByText(`You are now in ${name}.`).waitFor({ timeout: STATE_WAIT_MS });
  const shown = await drawnFrames();
  await waitFor(async () => (await drawnFrames()) > shown, STATE_WAIT_MS, `a frame of ${name}`);
  assert.equal((await program.ipc("get_bootstrap")).bootstrap.room.name, name);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ fullGraphics: true });
  for (const folder of ["Letters", "Photos", "Recipes"]) {
    mkdirSync(join(program.documentsDir, folder), { recursive: true });
    for (const file of ["one.txt", "two.txt"]) writeFileSync(join(program.documentsDir, folder, file), `${folder}\n`);
  }
  browser = await openBrowser();
  await browser.context.addInitScript(countLinkedPrograms);
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  await openWorld(page);
  await firstRoomFrame(page, STATE_WAIT_MS);
  first = (await program.ipc("get_bootstrap")).bootstrap.room.name;
  // "Choose folder and build world" on the Documents folder: the world it makes is shown.
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  await page.locator("button", { hasText: "Choose folder and build world" }).click();
  const chooser = page.locator(".vt-page-chooser");
  await waitFor(
    async () => (await chooser.locator(".vt-page-chooser-location").innerText()) === program.documentsDir,
    STATE_WAIT_MS,
    "the chooser at Documents",
  );
  await chooser.locator(".vt-actions button", { hasText: "Choose folder" }).click();
  built = await waitFor(
    async () => {
      const { room } = (await program.ipc("get_bootstrap")).bootstrap;
      return room.name !== first ? room.name : null;
    },
    STATE_WAIT_MS,
    "the world built from Documents",
  );
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("switching worlds", () => {
  it("draws the world switched to, and a world shown before links no program again", async () => {
    await switchTo(first);
    await switchTo(built);
    writeFileSync(join(artifacts, "world-switch-back.png"), await page.screenshot());
    const before = await linked();
    await switchTo(first);
    await switchTo(built);
    assert.equal((await linked()) - before, 0, "programs linked again on the way back");
    assert.deepEqual(consoleErrors, []);
  });

  it("switches at Enter while the left world's session is still being published, drawing nothing for the selector's keys", async () => {
    const left = (await program.ipc("get_bootstrap")).bootstrap.room.name;
    const target = left === first ? built : first;
    // The left world's publication is held until the switch has drawn its world.
    const held = [];
    const PUBLISH = /\/ipc\/publish_portable_workspace_session(\?|$)/;
    await page.route(PUBLISH, (route) => held.push(route));
    await releaseLook(page);
    await openPanelByKey(page, "KeyQ", "worldSelector");
    const button = page.locator(`li[data-world="${target}"] button.vt-worlds-open`);
    await waitFor(() => button.isEnabled(), STATE_WAIT_MS, `the button of ${target} to be ready`);
    await roomAtRest(page);
    // Whether each key set the room drawing: read before the room's own listener (capture) and after it
    // (a listener added later). A frame something else asked for may already be on its way; such a key
    // tells nothing, and the room at rest makes it rare.
    await page.evaluate(() => {
      window.__drawingAtKey = [];
      const drawing = () => document.getElementById("vantarel-scene").drawingActive;
      let before = false;
      addEventListener("keydown", () => (before = drawing()), { capture: true });
      addEventListener("keydown", (event) => {
        if (!before) window.__drawingAtKey.push(`${event.code} ${drawing()}`);
      });
    });
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await button.focus();
    await page.keyboard.press("Enter");
    await page.locator(".vt-notices").getByText(`You are now in ${target}.`).waitFor({ timeout: STATE_WAIT_MS });
    const shown = await drawnFrames();
    await waitFor(async () => (await drawnFrames()) > shown, STATE_WAIT_MS, `a frame of ${target}`);
    writeFileSync(join(artifacts, "world-switch-while-publishing.png"), await page.screenshot());
    assert.equal((await program.ipc("get_bootstrap")).bootstrap.room.name, target);
    assert.equal(held.length, 1, "the left world's session was asked to be published once");
    const taken = await page.evaluate(() => window.__drawingAtKey);
    assert.ok(taken.length > 0, "no key was taken with the room at rest");
    assert.deepEqual(
      taken.filter((key) => key.endsWith("true")),
      [],
      `keys that set the room drawing: ${taken.join(", ")}`,
    );
    await held[0].continue();
    await page.unroute(PUBLISH);
    assert.deepEqual(consoleErrors, []);
  });
});
