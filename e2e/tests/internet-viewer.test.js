// The way into a public internet world and back, tried as a new user would: a door of the local room
// leads to a public address; walking through it shows the transition screen, then the viewer takes the
// whole window with one `load_internet_world` under a fresh request id. Where the world cannot be shown,
// the blocked screen says why and "Return to the local world" brings the room back.
//
// The second part scripts the core's internet answers at the page's command route (a fixture session
// built from the local world's own records), so that a load can be held open and every call counted, and
// walks the viewer through what a user does: cancel a first load, look at the world and its map, open a
// folder and a file, download it, walk across a chunk border and go back to the room. The same ways
// against the real core and a site of the test are in public-worlds.test.js.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openWorld, openWorldAt, pageCalls, waitFor } from "../support/room.js";

const ADDRESS = "https://worlds.example/start/world.json";
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let program;
let browser;
// The pose in front of the local room's internet door (set by the first test).
let inFront = null;
let page;
const consoleErrors = [];
const sent = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  pageCalls(page);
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
    inFront = { roomId: b.room.id, ...pose };
    await openWorldAt(page, program, inFront);

    // In look mode Enter walks through the door ahead; its internet address is entered next.
    await page.mouse.click(640, 400);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), STATE_WAIT_MS, "the mouse look");
    const started = Date.now();
    await page.keyboard.press("Enter");
    const viewer = page.locator(".vt-internet-validating, .vt-internet-blocked, .vt-internet-viewer");
    await viewer.first().waitFor({ timeout: STATE_WAIT_MS });
    console.log(`internet viewer: shown ${Date.now() - started} ms after Enter`);

    const loads = await waitFor(
      () => {
        const found = sent.filter((call) => call.command === "load_internet_world");
        return found.length > 0 ? found : null;
      },
      STATE_WAIT_MS,
      "load_internet_world",
    );
    assert.equal(loads.length, 1, "one load for one walk through the door");
    const args = JSON.parse(loads[0].body);
    assert.equal(args.url, ADDRESS);
    assert.match(args.requestId, UUID_V4);
    // The pose beyond the door was saved before any public world was contacted. While the load runs
    // the core refuses local reads, so the stored pose is read once the world is blocked.
    const order = sent.map((call) => call.command);
    const poseSaved = order.lastIndexOf("save_player_pose", order.indexOf("load_internet_world"));
    assert.ok(poseSaved >= 0, `the pose was saved before the load (${order.join(", ")})`);

    // Nothing of the local room shows while the viewer is up.
    assert.equal(await page.locator(".vt-status").count(), 0);
    const blocked = page.locator(".vt-internet-blocked");
    await blocked.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await blocked.innerText(), /World blocked/);
    const saved = (await bootstrap()).room;
    assert.ok(saved.playerZ < line, `the saved pose lies beyond the door (${saved.playerZ})`);
    writeFileSync(join(artifacts, "internet-world-blocked.png"), await page.screenshot());

    await blocked.locator("button", { hasText: "Return to the local world" }).click();
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    assert.equal(await page.locator(".vt-internet-blocked").count(), 0);
    const back = (await bootstrap()).room;
    assert.ok(Math.abs(back.playerZ - saved.playerZ) < 0.05, "the room keeps the pose it had");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "internet-world-back-in-room.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});

// The scripted internet answers: `answer(command, body)` gives `{ ok }`, `{ err }`, or a promise of one.
async function scriptInternet(answer) {
  await page.route(
    /\/ipc\/(load_internet_world|load_internet_world_chunks|cancel_internet_world_load|close_internet_world|get_internet_folder_view|get_internet_content|choose_and_download_internet_content)(\?|$)/,
    async (route) => {
      const command = /\/ipc\/([a-z_]+)/.exec(route.request().url())[1];
      const envelope = await answer(command, JSON.parse(route.request().postData() || "{}"));
      await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(envelope) });
    },
  );
}

// A long public world (32 × 160 cells) in five chunks along z, one folder box with a text file in it.
function fixtureSession(local) {
  const room = {
    ...local.room,
    id: "public-room",
    name: "Public gallery",
    gridWidth: 32,
    gridDepth: 160,
    entryX: 0,
    entryZ: -10,
    entryYaw: 0,
    playerX: 0,
    playerZ: -10,
    playerYaw: 0,
  };
  const box = {
    ...local.boxes[0],
    id: "folder-box",
    roomId: "public-room",
    name: "Included folder",
    gridX: 20,
    gridY: 0,
    gridZ: 112,
    managed: false,
    sourceKind: "directory",
    status: "ok",
  };
  const chunks = [0, 1, 2, 3, 4].map((i) => ({
    id: `c${i}`,
    minGridX: 0,
    maxGridX: 32,
    minGridZ: i * 32,
    maxGridZ: i * 32 + 32,
  }));
  return {
    sessionId: "fixture-session",
    worldId: "public-world",
    sourceUrl: ADDRESS,
    profile: "web",
    persistent: false,
    sandboxed: true,
    room,
    boxes: local.boxes.length > 0 ? [box] : [],
    floorPlan: {
      ...local.floorPlan,
      roomId: "public-room",
      gridWidth: 32,
      gridDepth: 160,
      segments: [],
      boundarySegments: [],
      floorLines: [],
      lights: [],
      doorLocks: [],
      wallPosters: [],
      cabinets: [],
    },
    sources: [{ objectId: "folder-box", rootEntryId: "root", sourceKind: "directory" }],
    spatialChunks: chunks,
    loadedChunkIds: ["c1", "c2", "c3"],
    returnPortalId: null,
    warnings: [],
  };
}

const folderPage = {
  boxId: "folder-box",
  directoryId: "root",
  parentId: null,
  breadcrumbs: [{ id: "root", name: "Included folder" }],
  folders: [],
  files: [{ id: "notes", name: "notes.txt", sizeBytes: 28, modifiedAt: null, isLink: false, thumbnailDataUrl: null }],
  page: 0,
  pageCount: 1,
  totalEntryCount: 1,
  managed: false,
};

const notes = {
  entryId: "notes",
  name: "notes.txt",
  kind: "text",
  mimeType: "text/plain",
  sizeBytes: 28,
  mediaUrl: null,
  text: "<b>plain</b> public notes\n",
};

async function throughTheDoor() {
  await openWorldAt(page, program, inFront);
  await page.mouse.click(640, 400);
  await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), STATE_WAIT_MS, "the mouse look");
  const pressed = Date.now();
  await page.keyboard.press("Enter");
  return pressed;
}

const releaseLook = () => page.evaluate(() => document.exitPointerLock());

describe("a public world with the core's internet answers scripted", () => {
  let local;
  let holdLoad = null;
  let loadAnswer = null;
  const calls = [];

  before(async () => {
    local = await bootstrap();
    await scriptInternet((command, body) => {
      calls.push({ command, body });
      if (command === "load_internet_world") {
        if (loadAnswer) return loadAnswer;
        return new Promise((resolve) => (holdLoad = resolve));
      }
      if (command === "cancel_internet_world_load") {
        holdLoad?.({ err: { code: "cancelled", message: "The internet-world load was cancelled.", retryable: false } });
        return { ok: null };
      }
      if (command === "load_internet_world_chunks")
        return {
          ok: {
            sessionId: body.sessionId,
            chunkIds: body.chunkIds,
            boxes: fixtureSession(local).boxes,
            floorPlan: fixtureSession(local).floorPlan,
            sources: fixtureSession(local).sources,
          },
        };
      if (command === "get_internet_folder_view") return { ok: folderPage };
      if (command === "get_internet_content") return { ok: notes };
      if (command === "choose_and_download_internet_content") return { ok: "notes.txt" };
      return { ok: null };
    });
  });

  it("cancelling the first load returns to the room", async () => {
    await throughTheDoor();
    const validating = page.locator(".vt-internet-validating");
    await validating.waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "internet-world-validating.png"), await page.screenshot());
    await validating.locator("button", { hasText: "Cancel and return" }).click();
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    const cancels = calls.filter((call) => call.command === "cancel_internet_world_load");
    const load = calls.filter((call) => call.command === "load_internet_world").at(-1);
    assert.equal(cancels.length, 1);
    assert.equal(cancels[0].body.requestId, load.body.requestId, "the cancel names the running request");
    assert.equal(calls.filter((call) => call.command === "close_internet_world").length, 0);
  });

  it("shows the world, its map, a folder and a file; walking across a chunk border asks once; Escape goes back", async () => {
    loadAnswer = { ok: fixtureSession(local) };
    const started = await throughTheDoor();
    const viewer = page.locator(".vt-internet-viewer");
    await viewer.waitFor({ timeout: STATE_WAIT_MS });
    await viewer.locator("canvas").waitFor({ timeout: STATE_WAIT_MS });
    console.log(`internet viewer: world shown ${Date.now() - started} ms after Enter (scripted load)`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "internet-world-shown.png"), await page.screenshot());
    await releaseLook();

    await page.keyboard.press("KeyM");
    const map = page.locator(".vt-internet-map");
    await map.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await map.locator(".vt-internet-map-zoom").innerText(), "75%");
    await page.keyboard.press("Equal");
    assert.equal(await map.locator(".vt-internet-map-zoom").innerText(), "100%");
    writeFileSync(join(artifacts, "internet-world-map.png"), await page.screenshot());
    await page.keyboard.press("KeyM");
    await map.waitFor({ state: "detached", timeout: STATE_WAIT_MS });

    // Quick search lists the included folder; choosing it brings the player there and opens it in place.
    await releaseLook();
    await page.keyboard.press("F3");
    const found = page.locator('[data-result-id="box:folder-box"]');
    await page.locator(".vt-search-field").fill("included");
    await found.waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "internet-world-search.png"), await page.screenshot());
    assert.equal(await found.getAttribute("aria-selected"), "true");
    await page.keyboard.press("Enter");
    await page.locator("[data-folder-focus]").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    // Tab moves to the folder's first entry once its page has come in and been drawn.
    await waitFor(
      () => calls.some((call) => call.command === "get_internet_folder_view"),
      STATE_WAIT_MS,
      "the folder's page",
    );
    await pageCalls(page).answered();
    await releaseLook();
    await page.keyboard.press("Tab");
    assert.equal(await page.locator("[data-folder-focus]").getAttribute("data-folder-focus"), "file");
    await page.keyboard.press("Enter");
    const content = page.locator(".vt-internet-content");
    await content.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await content.locator("pre").innerText()).trim(), "<b>plain</b> public notes");
    await content.locator("button", { hasText: "Download" }).click();
    await page
      .locator(".vt-internet-notice", { hasText: "notes.txt was saved to the location you chose." })
      .waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "internet-world-file.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await content.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    // Back to the box with Shift+Tab; Enter on the box closes the folder view.
    await releaseLook();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await page.locator("[data-folder-focus]").waitFor({ state: "detached", timeout: STATE_WAIT_MS });

    // The player arrived in chunk c2, whose neighbourhood came with the world; next to the box (cell z 112,
    // chunk c3) c2, c3 and c4 are wanted, once.
    const chunkCalls = () => calls.filter((call) => call.command === "load_internet_world_chunks");
    await waitFor(() => chunkCalls().length >= 1, STATE_WAIT_MS, "the chunks of the new neighbourhood");
    assert.deepEqual(
      chunkCalls().map((call) => call.body.chunkIds),
      [["c2", "c3", "c4"]],
    );
    // Walking on inside the same chunk asks nothing more; the map shows how far the player went.
    const playerOnMap = async () => {
      await page.keyboard.press("KeyM");
      const place = await page.locator(".vt-internet-map .vt-plan-player").getAttribute("transform");
      await page.keyboard.press("KeyM");
      await page.locator(".vt-internet-map").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
      return place;
    };
    const before = await playerOnMap();
    // Walking aside for a moment is the step; the frame after the release has taken its last move.
    await page.keyboard.down("KeyD");
    await page.waitForTimeout(500);
    await page.keyboard.up("KeyD");
    await drawnFrame(page);
    await releaseLook();
    const walked = await playerOnMap();
    assert.notEqual(walked, before, "the player walked");
    console.log(
      `internet viewer: ${chunkCalls().length} chunk request(s) for the scripted walk, at most ${Math.max(...chunkCalls().map((call) => call.body.chunkIds.length))} chunks each`,
    );
    assert.equal(chunkCalls().length, 1);

    await page.keyboard.press("Escape");
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    assert.ok(
      calls.some((call) => call.command === "close_internet_world" && call.body.sessionId === "fixture-session"),
    );
    writeFileSync(join(artifacts, "internet-world-returned.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });

  it("I opens the global settings, whose changes the core keeps; F1 and H open the help; Escape closes each", async () => {
    loadAnswer = { ok: fixtureSession(local) };
    await throughTheDoor();
    const viewer = page.locator(".vt-internet-viewer");
    await viewer.locator("canvas").waitFor({ timeout: STATE_WAIT_MS });
    await releaseLook();
    const preferences = async () => (await program.ipc("get_startup_index")).preferences;
    const before = await preferences();

    await page.keyboard.press("KeyI");
    const settings = page.getByRole("dialog", { name: "Global settings" });
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(
      await page.evaluate(() => document.activeElement?.textContent),
      "Back to 3D (I)",
      "the way back has the focus",
    );
    const result = settings.locator(".vt-internet-settings-result");
    await settings.getByLabel("Global sound effects").click();
    await result
      .filter({
        hasText: before.soundEnabled ? "Global sound effects are disabled." : "Global sound effects are enabled.",
      })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await preferences()).soundEnabled, !before.soundEnabled);
    // The field of view with the arrow key, saved as the key is let go.
    await settings.getByRole("slider", { name: /Global field of view/ }).focus();
    await page.keyboard.press("ArrowRight");
    await result.filter({ hasText: "The global field of view was saved." }).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await preferences()).fieldOfView, before.fieldOfView + 1);
    writeFileSync(join(artifacts, "internet-world-settings.png"), await page.screenshot());
    await settings.getByRole("button", { name: "Back to 3D (I)" }).click();
    await settings.waitFor({ state: "detached", timeout: STATE_WAIT_MS });

    for (const [key, shot] of [
      ["F1", "internet-world-help.png"],
      ["KeyH", "internet-world-help-compact.png"],
    ]) {
      await releaseLook();
      await page.keyboard.press(key);
      const help = page.getByRole("dialog", { name: "Help" });
      await help.locator(".vt-help-section").first().waitFor({ timeout: STATE_WAIT_MS });
      writeFileSync(join(artifacts, shot), await page.screenshot());
      await page.keyboard.press("Escape");
      await help.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
      assert.equal(await viewer.count(), 1, "Escape closes the help, not the world");
    }
    await page.keyboard.press("Escape");
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    assert.deepEqual(consoleErrors, []);
  });
});
