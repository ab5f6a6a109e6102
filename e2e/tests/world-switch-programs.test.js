// A world switch as a user makes it from the world selector: the room of the world switched to is drawn,
// first at the place of arrival with its shadow maps and not again for the pose left or its culling window,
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
import { artifacts, openPanelByKey, releaseLook, roomAtRest, waitFor } from "../support/room.js";
import { STATE_WAIT_MS } from "../support/waits.js";
import {
  fillDocuments,
  openFirstAndBuiltWorlds,
  switchFromSelector,
  watchSwitchNotice,
} from "../support/worldSwitch.js";

let program;
let browser;
let page;
let first;
let built;
const consoleErrors = [];

// Runs in the page before its own scripts: counts the programs it links, and the draws into a framebuffer
// of the page's own (the lamps' shadow maps).
function countLinkedPrograms() {
  window.__linkedPrograms = 0;
  window.__framebufferBinds = 0;
  const { bindFramebuffer, linkProgram } = WebGL2RenderingContext.prototype;
  WebGL2RenderingContext.prototype.linkProgram = function (program) {
    window.__linkedPrograms += 1;
    return linkProgram.call(this, program);
  };
  WebGL2RenderingContext.prototype.bindFramebuffer = function (target, framebuffer) {
    if (framebuffer) window.__framebufferBinds += 1;
    return bindFramebuffer.call(this, target, framebuffer);
  };
}

// From now until `stop()`, each frame the room draws: where it was seen from and whether it drew into a
// framebuffer of its own (the shadow maps).
async function recordFrames() {
  await page.evaluate(() => {
    const canvas = document.getElementById("vantarel-scene");
    const record = (window.__frameRecord = { frames: [], on: true });
    let drawn = canvas.drawnFrames;
    let binds = window.__framebufferBinds;
    const look = () => {
      if (!record.on) return;
      if (canvas.drawnFrames !== drawn) {
        record.frames.push({
          pose: canvas.drawnPose,
          shadows: window.__framebufferBinds > binds,
        });
        drawn = canvas.drawnFrames;
        binds = window.__framebufferBinds;
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  return async () =>
    page.evaluate(() => {
      window.__frameRecord.on = false;
      return window.__frameRecord.frames;
    });
}

const linked = () => page.evaluate(() => window.__linkedPrograms);

const switchTo = (name) => switchFromSelector(page, program, name);

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ fullGraphics: true });
  fillDocuments(program);
  browser = await openBrowser();
  await browser.context.addInitScript(countLinkedPrograms);
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  ({ first, built } = await openFirstAndBuiltWorlds(page, program));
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

  it("draws the world switched to once at the place of arrival, its shadow maps with it", async () => {
    const left = (await program.ipc("get_bootstrap")).bootstrap.room.name;
    const target = left === first ? built : first;
    await roomAtRest(page);
    const leftPose = await page.evaluate(() => document.getElementById("vantarel-scene").drawnPose);
    const stop = await recordFrames();
    await switchFromSelector(page, program, target, { atRest: true });
    const frames = await stop();
    const arrival = await page.evaluate(() => document.getElementById("vantarel-scene").drawnPose);
    writeFileSync(join(artifacts, "world-switch-arrival.png"), await page.screenshot());
    const at = (pose, place) => Math.hypot(pose.x - place.x, pose.z - place.z) < 1e-6;
    assert.ok(!at(leftPose, arrival), `the two worlds' places tell the frames apart (${JSON.stringify(arrival)})`);
    // Every frame from the first at the arrival on is drawn there, and the shadow maps only in that first.
    const from = frames.findIndex((frame) => at(frame.pose, arrival));
    const there = frames.slice(from);
    assert.ok(from >= 0 && there.every((frame) => at(frame.pose, arrival)), JSON.stringify(frames));
    assert.deepEqual(
      there.map((frame) => frame.shadows),
      [true, ...there.slice(1).map(() => false)],
      `frames drawn at the arrival: ${JSON.stringify(frames)}`,
    );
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
    // Whether each key set the room drawing: read before the room's own listener (capture) and after it
    // (a listener added later). A frame something else asked for may already be on its way; such a key
    // tells nothing, and the room at rest makes it rare.
    await page.evaluate(() => {
      window.__drawingAtKey = [];
      const drawing = () => document.getElementById("vantarel-scene").drawingActive;
      let before = false;
      addEventListener("keydown", () => (before = drawing()), {
        capture: true,
      });
      addEventListener("keydown", (event) => {
        if (!before) window.__drawingAtKey.push(`${event.code} ${drawing()}`);
      });
    });
    // Keys with the room at rest, until two came while nothing else drew, within the one budget: after an
    // arrival the room still draws now and then for a while (a label's texture, a lamp's shadow map), longer
    // on a loaded machine, and a key that comes in such a frame tells nothing.
    const deadline = Date.now() + STATE_WAIT_MS;
    for (let press = 0; ; press += 1) {
      await roomAtRest(page);
      await page.keyboard.press(press % 2 === 0 ? "Tab" : "Shift+Tab");
      const taken = await page.evaluate(() => window.__drawingAtKey.length);
      if (taken >= 2 || Date.now() > deadline) break;
    }
    await button.focus();
    await roomAtRest(page);
    const shown = await watchSwitchNotice(page, target);
    await page.keyboard.press("Enter");
    await shown();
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
