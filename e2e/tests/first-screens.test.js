// The first screens as a new user meets them: the picker says what a world is and what to press; in the
// room a line says how to walk, look and get help until the user has once walked and looked, which this
// device remembers; H shows the brief reference of three sections and F1 the full help, both opening with
// what to press, the technical notes at the end of the full help.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, lookControls, openPanelByKey, openWorld } from "../support/room.js";

const PICKER_TEXT =
  "A world is a 3D room in which your folders and files stand as boxes you can walk among, open and arrange. Choose one with the arrow keys or the mouse, then press Enter or “Open world” to step inside.";
const HINT = "Walk with W A S D or the arrow keys · look around with the mouse (click the room first) · F1 for help";
const INTRODUCTION =
  "Click the room, then walk with W A S D or the arrow keys and look around with the mouse; Esc gives the mouse back.";

let program;
let browser;
let page;
const pageErrors = [];

const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
const hint = () => page.locator("[data-first-steps]");
const help = () => page.locator(".vt-help");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.goto(program.url);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the first screens", () => {
  it("the picker says what a world is and what to press", async () => {
    const picker = page.locator(".vt-picker");
    await picker.getByText(PICKER_TEXT).waitFor({ timeout: STATE_WAIT_MS });
    assert.doesNotMatch(await picker.innerText(), /lightweight list/);
    await shot("first-screens-picker.png");
  });

  it("the room says how to walk, look and get help", async () => {
    await openWorld(page);
    await hint().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await hint().innerText(), HINT);
    assert.equal(await hint().getAttribute("role"), "status");
    await drawnFrame(page);
    await shot("first-screens-hint.png");
  });

  it("H shows the brief reference of three sections", async () => {
    await openPanelByKey(page, "KeyH", "helpCompact");
    await help().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await help().locator(".vt-help-section").count(), 3);
    assert.match(await help().locator(".vt-help-intro").innerText(), new RegExp(INTRODUCTION.replace(/[.;]/g, ".")));
    assert.doesNotMatch(await help().innerText(), /index\.vantarel/);
    await shot("first-screens-brief-help.png");
    await page.keyboard.press("KeyH");
    await help().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("F1 shows the full help, with the technical notes at its end", async () => {
    await openPanelByKey(page, "F1", "help");
    await help().waitFor({ timeout: STATE_WAIT_MS });
    const sections = help().locator(".vt-help-section");
    assert.equal(await sections.count(), 12, "ten sections, the safety card and the technical notes");
    assert.doesNotMatch(await help().locator(".vt-help-intro").innerText(), /index\.vantarel/);
    const last = sections.last();
    assert.match(await last.innerText(), /Technical details/i);
    assert.match(await last.innerText(), /index\.vantarel/);
    await shot("first-screens-full-help.png");
    await page.keyboard.press("F1");
    await help().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("the hint goes once the user has walked and looked, and stays gone on the next start", async () => {
    const look = lookControls(page);
    await look.enterLook();
    await page.keyboard.press("KeyW");
    assert.equal(await hint().count(), 1, "walking alone leaves the hint");
    await look.moveBy(60, 0, 6);
    await hint().waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await shot("first-screens-hint-gone.png");
    await page.goto(program.url);
    await openWorld(page);
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    assert.equal(await hint().count(), 0, "the device remembers the first steps");
    assert.deepEqual(pageErrors, []);
  });
});
