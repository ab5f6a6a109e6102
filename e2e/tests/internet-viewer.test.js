// The way into a public internet world and back, tried as a new user would: a door of the local room
// leads to a public address; walking through it shows the transition screen, then the viewer takes the
// whole window with one `load_internet_world` under a fresh request id. Where the world cannot be shown,
// the blocked screen says why and "Return to the local world" brings the room back.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { artifacts, openWorld, waitFor } from "../support/room.js";

const ADDRESS = "https://worlds.example/start/world.json";
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let program;
let browser;
let page;
const consoleErrors = [];
const sent = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => consoleErrors.push(`page: ${error.message}`));
  page.on("request", (request) => {
    const match = /\/ipc\/([a-z_]+)/.exec(request.url());
    if (match) sent.push({ command: match[1], body: request.postData() });
  });
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("entering a public internet world through a door", () => {
  it("shows the transition and the viewer, and the blocked world returns to the room", async () => {
    const b = await bootstrap();
    const door = b.floorPlan.segments.find((segment) => segment.kind === "door");
    assert.ok(door, "the room has a door");
    await program.ipc("set_door_portal", {
      id: door.id,
      targetRoomId: null,
      internetTargetUrl: ADDRESS,
      revision: door.revision,
    });
    const line = door.gridZ - b.room.gridDepth / 2;
    const pose = { x: door.gridX + door.span / 2 - b.room.gridWidth / 2, z: line + 4, yaw: 0 };
    await program.ipc("save_player_pose", { roomId: b.room.id, ...pose });
    await page.reload();
    await openWorld(page);

    // In look mode Enter walks through the door ahead; its internet address is entered next.
    await page.mouse.click(640, 400);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), 3000, "the mouse look");
    const started = Date.now();
    await page.keyboard.press("Enter");
    const viewer = page.locator(".vt-internet-validating, .vt-internet-blocked, .vt-internet-viewer");
    await viewer.first().waitFor({ timeout: 10000 });
    console.log(`internet viewer: shown ${Date.now() - started} ms after Enter`);

    const loads = await waitFor(
      () => {
        const found = sent.filter((call) => call.command === "load_internet_world");
        return found.length > 0 ? found : null;
      },
      5000,
      "load_internet_world",
    );
    assert.equal(loads.length, 1, "one load for one walk through the door");
    const args = JSON.parse(loads[0].body);
    assert.equal(args.url, ADDRESS);
    assert.match(args.requestId, UUID_V4);
    // The pose beyond the door was saved before any public world was contacted.
    const saved = (await bootstrap()).room;
    assert.ok(saved.playerZ < line, `the saved pose lies beyond the door (${saved.playerZ})`);

    // Nothing of the local room shows while the viewer is up.
    assert.equal(await page.locator(".vt-status").count(), 0);
    const blocked = page.locator(".vt-internet-blocked");
    await blocked.waitFor({ timeout: 20000 });
    assert.match(await blocked.innerText(), /World blocked/);
    writeFileSync(join(artifacts, "internet-world-blocked.png"), await page.screenshot());

    await blocked.locator("button", { hasText: "Return to the local world" }).click();
    await page.locator("canvas").first().waitFor({ timeout: 20000 });
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: 10000 });
    assert.equal(await page.locator(".vt-internet-blocked").count(), 0);
    const back = (await bootstrap()).room;
    assert.ok(Math.abs(back.playerZ - saved.playerZ) < 0.05, "the room keeps the pose it had");
    await page.waitForTimeout(800);
    writeFileSync(join(artifacts, "internet-world-back-in-room.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
