// The settings page, tried as a new user would: I opens it, "Low" applies the low graphics profile,
// Dutch changes the page's texts, and one walking-speed slider gesture sends one `set_walk_speed`; the
// sound cue of a click runs the page's audio output only while it sounds.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { programVersion, startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, waitFor, pageCalls } from "../support/room.js";

let program;
let browser;
let page;
const consoleErrors = [];
const commandsSent = [];

const preferences = async () => (await program.ipc("get_bootstrap")).bootstrap.preferences;
const settings = () => page.locator('.vt-settings[data-panel="settings"]');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"], fullGraphics: true });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  pageCalls(page);
  // The page's audio output and each state it takes (a running output renders silence between cues).
  await page.addInitScript(() => {
    const Output = window.AudioContext;
    window.audioStates = [];
    window.AudioContext = class extends Output {
      constructor(...args) {
        super(...args);
        window.audioOutput = this;
        window.audioStates.push(this.state);
        this.addEventListener("statechange", () => window.audioStates.push(this.state));
      }
    };
  });
  page.on("request", (request) => {
    const match = /\/ipc\/([a-z_]+)/.exec(request.url());
    if (match) commandsSent.push(match[1]);
  });
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the settings page", () => {
  it('I opens the page and "Low" applies the low profile', async () => {
    await page.keyboard.press("KeyI");
    await settings().waitFor({ timeout: STATE_WAIT_MS });
    const card = settings().locator('section[aria-label="Graphic rendering"]');
    assert.equal(await card.locator('button[aria-pressed="true"]').innerText(), "Medium");
    await card.locator("button", { hasText: /^Low$/ }).click();
    await page
      .locator(".vt-notices", { hasText: "The graphic rendering settings were applied immediately." })
      .waitFor({ timeout: STATE_WAIT_MS });
    const stored = (await preferences()).graphics;
    assert.equal(stored.renderDistanceChunks, 1);
    assert.equal(stored.maxShadowLights, 0);
    assert.equal(stored.labelsEnabled, false);
    assert.equal(await card.locator('button[aria-pressed="true"]').innerText(), "Low");
    assert.equal(await card.locator("label", { hasText: "Shadow resolution" }).locator("select").isDisabled(), true);
    writeFileSync(join(artifacts, "settings-low.png"), await page.screenshot());
  });

  it("About names the program's version as --version prints it, with the day of its commit", async () => {
    const about = settings().locator('section[aria-label="About Vantarel"]');
    await about.scrollIntoViewIfNeeded();
    const version = programVersion();
    assert.match(version, /^\d+\.\d+\.\d+(\+\S+)?$/);
    const facts = about.locator("dd");
    assert.equal(await facts.nth(0).innerText(), version);
    assert.match(await facts.nth(1).innerText(), /\d{4}|Not available/);
    writeFileSync(join(artifacts, "settings-about.png"), await about.screenshot());
  });

  it("one walking-speed slider gesture sends one set_walk_speed", async () => {
    const before = (await preferences()).walkSpeed;
    const slider = settings().locator('input[name="walkSpeed"]');
    await slider.scrollIntoViewIfNeeded();
    const box = await slider.boundingBox();
    const y = box.y + box.height / 2;
    const sentBefore = commandsSent.filter((c) => c === "set_walk_speed").length;
    await page.mouse.move(box.x + box.width * 0.2, y);
    await page.mouse.down();
    for (let i = 1; i <= 12; i += 1) await page.mouse.move(box.x + box.width * (0.2 + i * 0.05), y, { steps: 2 });
    await page.mouse.up();
    const after = await waitFor(
      async () => {
        const value = (await preferences()).walkSpeed;
        return value !== before ? value : null;
      },
      STATE_WAIT_MS,
      "the walking speed to be stored",
    );
    await pageCalls(page).answered();
    const sent = commandsSent.filter((c) => c === "set_walk_speed").length - sentBefore;
    console.log(`settings: one slider gesture sent ${sent} set_walk_speed (stored ${before} → ${after})`);
    assert.equal(sent, 1, "one gesture, one call");
    assert.equal(Number(await slider.inputValue()), after, "the slider shows the stored value");
    writeFileSync(join(artifacts, "settings-walk-speed.png"), await page.screenshot());
  });

  it("Dutch changes the page's texts", async () => {
    await settings().locator('select[name="language"]').selectOption("nl");
    await settings().locator('section[aria-label="Grafische weergave"]').waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await preferences()).language, "nl");
    assert.match(await settings().locator("header button").innerText(), /Terug naar de wereld/);
    assert.ok(
      await settings()
        .locator("button", { hasText: /^Laag$/ })
        .count(),
    );
    writeFileSync(join(artifacts, "settings-dutch.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await settings().count()) === 0, STATE_WAIT_MS, "Escape to close the page");
    assert.deepEqual(consoleErrors, []);
  });

  it("a click's sound cue runs the audio output while it sounds, and then the output is suspended", async () => {
    const outputState = () => page.evaluate(() => window.audioOutput?.state ?? "none");
    await waitFor(async () => (await outputState()) === "suspended", STATE_WAIT_MS, "the audio output to be quiet");
    await page.evaluate(() => (window.audioStates.length = 0));
    await page.keyboard.press("KeyI");
    await settings().locator("header button").click();
    await waitFor(async () => (await settings().count()) === 0, STATE_WAIT_MS, "the page's button to close it");
    await waitFor(
      async () => (await page.evaluate(() => window.audioStates.join(" "))).match(/running.*suspended$/),
      STATE_WAIT_MS,
      "the output to run for the click's cue and then be suspended",
    );
    writeFileSync(join(artifacts, "settings-sound-quiet.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
