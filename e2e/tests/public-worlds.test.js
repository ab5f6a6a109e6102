// Public worlds as a user meets them, against a site this test serves over HTTPS: a door of the local
// room leads to a site folder that publishes its world package; walking through the door shows the
// world read-only, whose own door leads on to a second public world; Escape goes back to the first and
// Escape again brings the room back at the pose it had. A second door leads to a plain web page that
// publishes no world: the program reads it into a room of its own (its title and sections on posters,
// its picture through the media scheme) whose source code saves through the save dialog. Quick search
// takes a typed address through the transition and validating screens into the same world, whose folder
// opens in the room; a double-click on its text file there opens it in the viewer, and the file
// downloads through the save dialog; a first load that takes long is cancelled back into the room. A world
// longer than one neighbourhood of chunks is walked with the keyboard across a chunk border: one request
// for the new neighbourhood, and what its new chunk holds is drawn.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { decodePng, encodePng } from "../support/png.js";
import {
  AVENUE,
  startHttpsSite,
  writeAvenuePackage,
  writeGalleryPackage,
  writeGardenPackage,
} from "../support/publicSite.js";
import {
  STATE_WAIT_MS,
  artifacts,
  doubleClickUntilShown,
  drawnFrame,
  openWorld,
  pageCalls,
  pressUntilShown,
  releaseLookOnceLocked,
  screenPoint,
  sentSince,
  waitFor,
} from "../support/room.js";

// How many pixels of the middle of a screenshot (the middle half across, three quarters down) have a
// colour, counted as in a 1280×800 shot whatever device scale the browser drew it at.
function pixelsInMiddle(shot, hasColour) {
  const { width, height, channels, pixels } = decodePng(shot);
  let count = 0;
  for (let y = Math.floor(height / 8); y < (7 * height) / 8; y += 1)
    for (let x = Math.floor(width / 4); x < (3 * width) / 4; x += 1) {
      const i = (y * width + x) * channels;
      if (hasColour(pixels[i], pixels[i + 1], pixels[i + 2])) count += 1;
    }
  return Math.round((count * 1280 * 800) / (width * height));
}

const SITE = "site.test";

const SHOP_PAGE = `<!doctype html><html><head><title>Corner Shop</title>
<meta name="description" content="Fresh bread every morning">
<style>body { background: #102030; color: #f0f0f0 }</style></head>
<body><h1>Corner Shop</h1>
<section><h2>Opening hours</h2><p>Monday to Saturday, seven to six.</p></section>
<img src="/shop/front.png" alt="The shop front"><a href="/about">About us</a>
<script>document.title = "changed by a script"</script></body></html>`;

let folder;
let site;
let program;
let browser;
let page;
// The page's calls to the core, once the page exists.
let calls;
const consoleErrors = [];
// The chunk lists the page asks the core for, and the sessions the core answered loads with.
const chunkRequests = [];
const loadedSessions = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;

// Points the room's first door at `address`, stands the player in front of it and walks through it.
async function walkThroughDoorTo(address) {
  const b = await bootstrap();
  const door = b.floorPlan.segments.find((segment) => segment.kind === "door");
  assert.ok(door, "the room has a door");
  await program.ipc("set_door_portal", {
    id: door.id,
    targetRoomId: null,
    internetTargetUrl: address,
    revision: door.revision,
  });
  const line = door.gridZ - b.room.gridDepth / 2;
  const inFront = { roomId: b.room.id, x: door.gridX + door.span / 2 - b.room.gridWidth / 2, z: line + 4, yaw: 0 };
  await program.ipc("save_player_pose", inFront);
  await page.reload();
  await openWorld(page);
  await holdLook();
  const pressed = Date.now();
  const viewer = page.locator(".vt-internet-viewer");
  // Enter on the door in the look, again within the one budget while the busy room has not taken it (kept
  // the look, asked for no world); a second one would walk on from the world as it opens.
  await pressUntilShown(
    page,
    async () => {
      await holdLook();
      await page.keyboard.press("Enter");
    },
    viewer,
    { what: "Enter", taken: wentThroughDoor(), letGo: null },
  );
  await page.locator(".vt-internet-viewer canvas").first().waitFor({ timeout: STATE_WAIT_MS });
  return { viewer, milliseconds: Date.now() - pressed, line };
}

const locked = () => page.evaluate(() => document.pointerLockElement !== null);

// The mouse look, as a click at the window's middle takes it: presses in it act on what the crosshair is on.
async function holdLook() {
  if (await locked()) return;
  await page.mouse.click(640, 400);
  await waitFor(locked, STATE_WAIT_MS, "the mouse look");
}

// Whether a press in the look on a door to a public world was taken since this was made: going there
// leaves the look at once, before it asks the core for the world.
function wentThroughDoor() {
  const asked = sentSince(page, "load_internet_world");
  return async () => asked() || !(await locked());
}

// Escape leaves the world when nothing is open in it.
async function backToTheRoom() {
  await page.evaluate(() => document.exitPointerLock());
  await page.keyboard.press("Escape");
  await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
  assert.equal(await page.locator(".vt-internet-viewer").count(), 0);
  await releaseLookOnceLocked(page);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "vantarel-public-worlds-"));
  const garden = writeGardenPackage(join(folder, "garden"), { doorTo: `https://${SITE}/orchard/` });
  site = await startHttpsSite(SITE, {
    "/garden/index.vantarel": { type: "application/zip", body: garden },
    "/orchard/index.vantarel": {
      type: "application/zip",
      body: writeGardenPackage(join(folder, "orchard"), { name: "Public orchard" }),
    },
    "/slow/index.vantarel": { type: "application/zip", body: garden, delayMs: 20000 },
    "/shop": { type: "text/html; charset=utf-8", body: SHOP_PAGE },
    "/shop/front.png": {
      type: "image/png",
      body: encodePng(96, 64, (x, y) => (y % 2 ? [0xd0, 0xd0, 0xd0] : [0x30, 0x30, 0x30])),
    },
    "/gallery/index.vantarel": { type: "application/zip", body: writeGalleryPackage(folder) },
    "/avenue/index.vantarel": { type: "application/zip", body: writeAvenuePackage(folder) },
  });
  program = await startProgram({ args: ["--test-hooks"], env: site.programEnv, fullResolution: true });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  calls = pageCalls(page);
  page.on("request", (request) => {
    if (/\/ipc\/load_internet_world_chunks$/.test(request.url()))
      chunkRequests.push(JSON.parse(request.postData()).chunkIds);
  });
  page.on("response", async (response) => {
    if (!/\/ipc\/load_internet_world$/.test(response.url())) return;
    const envelope = await response.json().catch(() => null);
    if (envelope?.ok) loadedSessions.push(envelope.ok);
  });
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  await site?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("public worlds through a door", () => {
  it("a site's world package opens read-only; its door leads on; Escape, Escape returns to the room where the player left it", async () => {
    const { viewer, milliseconds, line } = await walkThroughDoorTo(`https://${SITE}/garden/`);
    console.log(`public world: first frame of the garden ${milliseconds} ms after Enter`);
    assert.ok(site.requests.includes("/garden/index.vantarel"));
    const source = () => viewer.getAttribute("data-source");
    assert.match(await source(), /\/garden\/index\.vantarel$/);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-garden.png"), await page.screenshot());
    // Local data stays out of reach while the public world is shown.
    await assert.rejects(program.ipc("get_startup_index"), /unavailable while an internet world is active/);

    // The garden's door stands 4 m ahead of its arrival place, under the crosshair; in the look a
    // double-click on it walks through it into the orchard, and the garden is remembered for the way back.
    // Again within the one budget while the busy viewer has not taken it (kept the look, asked for no world).
    await doubleClickUntilShown(
      page,
      async () => {
        await holdLook();
        await drawnFrame(page);
        return { x: 640, y: 400 };
      },
      async () => /\/orchard\/index\.vantarel$/.test(await source()),
      { taken: wentThroughDoor(), letGo: null },
    );
    assert.ok(site.requests.includes("/orchard/index.vantarel"));
    assert.equal(await viewer.getAttribute("data-back-count"), "1");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-orchard.png"), await page.screenshot());

    // Escape goes back the way the player came: to the garden first, then to the local room.
    await page.evaluate(() => document.exitPointerLock());
    await page.keyboard.press("Escape");
    await waitFor(async () => /\/garden\/index\.vantarel$/.test(await source()), STATE_WAIT_MS, "the garden again");
    assert.equal(await viewer.getAttribute("data-back-count"), "0");
    await viewer.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "public-world-garden-again.png"), await page.screenshot());
    await backToTheRoom();
    const back = (await bootstrap()).room;
    assert.ok(back.playerZ < line, `the room keeps the pose beyond the door it had (${back.playerZ})`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-back-in-room.png"), await page.screenshot());
  });

  it("a web page without a world becomes a room of its own whose source code saves through the dialog", async () => {
    const { viewer } = await walkThroughDoorTo(`https://${SITE}/shop/`);
    assert.ok(site.requests.includes("/shop"), "the folder's page is read when it publishes no world");
    assert.ok(site.requests.includes("/shop/front.png"), "its picture is fetched");
    const save = viewer.locator("button", { hasText: "Source code (.json)" });
    await save.waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-website-room.png"), await page.screenshot());

    const destination = join(folder, "corner-shop.json");
    await program.scriptDialogs([{ kind: "saveFile", path: destination }]);
    await save.click();
    // The viewer keeps its keys while the save runs, so the notice (the save's end) comes before Escape.
    await page
      .locator(".vt-internet-notice", { hasText: "was saved to the location you chose." })
      .waitFor({ timeout: STATE_WAIT_MS });
    const source = readFileSync(destination, "utf8");
    assert.match(source, /Corner Shop/);
    assert.match(source, /Opening hours/);
    assert.doesNotMatch(source, /changed by a script/);

    await backToTheRoom();
    assert.deepEqual(consoleErrors, []);
  });
});

describe("public worlds through quick search", () => {
  const releaseLook = () => page.evaluate(() => document.exitPointerLock());

  async function searchFor(text) {
    await releaseLook();
    await page.keyboard.press("F3");
    await page.locator(".vt-search-field").fill(text);
  }

  it("a typed address opens the world; its folder, a double-click on its text file and the file's download", async () => {
    const fieldOfView = (await bootstrap()).preferences?.fieldOfView ?? 72;
    await searchFor(`${SITE}/garden/`);
    const offered = page.locator('.vt-search-result[aria-selected="true"]');
    await offered.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await offered.textContent(), /Online 3D/);
    // The screens the user goes through, in their order.
    await page.evaluate(() => {
      const screens = (window.vtScreensSeen = []);
      const note = () => {
        const now = document.querySelector("[data-internet-origin]")
          ? "transition"
          : document.querySelector(".vt-internet-validating")
            ? "validating"
            : document.querySelector(".vt-internet-viewer canvas")
              ? "world"
              : null;
        if (now && screens.at(-1) !== now) screens.push(now);
      };
      new MutationObserver(note).observe(document.body, { childList: true, subtree: true });
    });
    const started = Date.now();
    await page.keyboard.press("Enter");
    const viewer = page.locator(".vt-internet-viewer");
    await viewer.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    assert.deepEqual(await page.evaluate(() => window.vtScreensSeen), ["transition", "validating", "world"]);
    console.log(
      `public world: first frame ${Date.now() - started} ms after Enter in quick search (the site visited before)`,
    );

    // Quick search inside the world finds its folder box; Enter stands the player there and opens it.
    await searchFor("garden notes");
    await page.locator('[data-result-id^="box:"]').first().waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Enter");
    const focus = page.locator("[data-folder-focus]");
    await focus.waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-folder.png"), await page.screenshot());
    // The player stands south of the box (its centre at (0.5, 0.5)), facing it; plants.txt, the page's one
    // file, floats as a book above the box's front. Escape leaves the look (the folder stays open), and a
    // double-click on the book opens the file.
    await drawnFrame(page);
    for (let attempt = 1; ; attempt += 1) {
      await page.keyboard.press("Escape");
      try {
        await waitFor(() => page.evaluate(() => document.pointerLockElement === null), 1500, "the look to end");
        break;
      } catch (failure) {
        if (attempt === 4) throw failure;
      }
    }
    await drawnFrame(page);
    assert.ok(await focus.count(), "the folder stays open");
    const standing = { x: 0.5, z: 0.5 + 0.5 + 1.15, yaw: 0 };
    const book = screenPoint({ x: 0.5, y: 0.88 + 1.15, z: 0.5 + 0.48 }, standing, fieldOfView);
    const content = page.locator(".vt-internet-content");
    // Again within the one budget while the busy viewer has not taken it (asked for no content); the look
    // the first press took is let go without Escape, which, once the look had gone, would close the folder.
    await doubleClickUntilShown(page, book, content, {
      taken: sentSince(page, "get_internet_content"),
      letGo: () => page.evaluate(() => document.exitPointerLock()),
    });
    await waitFor(
      async () => /Tomatoes by the south wall/.test(await content.innerText()),
      STATE_WAIT_MS,
      "the file's text",
    );

    const destination = join(folder, "plants.txt");
    await program.scriptDialogs([{ kind: "saveFile", path: destination }]);
    await content.locator("button", { hasText: "Download" }).click();
    await page
      .locator(".vt-internet-notice", { hasText: "was saved to the location you chose." })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(readFileSync(destination, "utf8"), "Tomatoes by the south wall.\n");
    writeFileSync(join(artifacts, "public-world-file.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await content.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    // Back to the box with Shift+Tab; Enter on the box closes the folder view.
    await releaseLook();
    for (let step = 0; step < 4 && (await focus.getAttribute("data-folder-focus")) !== "box"; step += 1)
      await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await focus.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await backToTheRoom();
  });

  it("an artwork poster of the world shows its picture, loaded through the media scheme", async () => {
    await searchFor(`${SITE}/gallery/`);
    await page.locator('.vt-search-result[aria-selected="true"]').waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Enter");
    await page.locator(".vt-internet-viewer canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    assert.ok(site.requests.includes("/gallery/index.vantarel"));
    // The poster hangs straight ahead of the arrival point: its picture's green fills the middle.
    const isGreen = (r, g, b) => g > 110 && r < 70 && b < 70;
    const greenInMiddle = async () => {
      const shot = await page.screenshot();
      writeFileSync(join(artifacts, "public-world-poster.png"), shot);
      const count = pixelsInMiddle(shot, isGreen);
      return count > 4000 ? count : null;
    };
    await waitFor(greenInMiddle, STATE_WAIT_MS, "the poster's picture on the wall");
    const asked = await page.evaluate(() =>
      performance
        .getEntriesByType("resource")
        .map((entry) => entry.name)
        .filter((name) => name.includes("vantarel-media.localhost")),
    );
    assert.ok(asked.length > 0, "the picture came through the media scheme");
    await backToTheRoom();
    assert.deepEqual(consoleErrors, []);
  });

  it("walking a long world across a chunk border asks once for the new neighbourhood and draws its new chunk", async () => {
    await searchFor(`${SITE}/avenue/`);
    await page.locator('.vt-search-result[aria-selected="true"]').waitFor({ timeout: STATE_WAIT_MS });
    const sessionsBefore = loadedSessions.length;
    const requestsBefore = chunkRequests.length;
    const asked = () => chunkRequests.slice(requestsBefore);
    const started = Date.now();
    await page.keyboard.press("Enter");
    await page.locator(".vt-internet-viewer canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    // The canvas is in place; the frame after the next one has drawn the world at least once.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    console.log(`public world: first frame of the avenue ${Date.now() - started} ms after Enter in quick search`);
    const session = await waitFor(() => loadedSessions[sessionsBefore], STATE_WAIT_MS, "the avenue's session");
    // Chunk ids in the session's order, by where each chunk starts along the avenue.
    const chunksFrom = (...minima) =>
      session.spatialChunks.filter((chunk) => minima.includes(chunk.minGridZ)).map((chunk) => chunk.id);
    assert.equal(session.spatialChunks.length, AVENUE.gridDepth / AVENUE.chunkCells);
    // The player arrives in the chunk from cell 32 with the neighbourhood around it: the first three chunks.
    assert.deepEqual(session.loadedChunkIds, chunksFrom(0, 32, 64));
    await drawnFrame(page);
    writeFileSync(join(artifacts, "public-world-avenue.png"), await page.screenshot());

    // The far wall's magenta, counted in the middle of the view (the return portal's violet is bluer).
    const isMagenta = (r, g, b) => r > 90 && b > 90 && g < 40 && Math.abs(r - b) < 30;
    const magentaInMiddle = async () => pixelsInMiddle(await page.screenshot(), isMagenta);
    // Walls are drawn wherever they stand, so the fourth chunk's wall would show from here had it come.
    assert.ok((await magentaInMiddle()) < 50, "the wall of the fourth chunk is not drawn on arrival");

    // A step aside stays inside the neighbourhood and asks nothing.
    await releaseLook();
    // Walking aside for a moment is the step; the frame after the release has taken its last move.
    await page.keyboard.down("KeyD");
    await page.waitForTimeout(250);
    await page.keyboard.up("KeyD");
    await drawnFrame(page);
    assert.deepEqual(asked(), [], "no chunk request on arrival or while walking inside the neighbourhood");

    // Forward down the avenue, across the border at cell 64 and on inside the next chunk.
    await page.keyboard.down("KeyW");
    try {
      await waitFor(() => asked().length > 0, STATE_WAIT_MS, "the chunk request at the border");
      // On past the border for a while, into the next chunk.
      await page.waitForTimeout(1800);
    } finally {
      await page.keyboard.up("KeyW");
    }
    const drawn = await waitFor(
      async () => {
        const count = await magentaInMiddle();
        return count > 1500 ? count : null;
      },
      STATE_WAIT_MS,
      "the wall of the new chunk drawn",
    );
    writeFileSync(join(artifacts, "public-world-avenue-walked.png"), await page.screenshot());
    await calls.answered();
    console.log(
      `public world: ${asked().length} chunk request(s) for the walk across the border, ` +
        `${asked()
          .map((ids) => ids.length)
          .join(", ")} chunk(s); the new chunk's wall covers ${drawn} pixels`,
    );
    assert.deepEqual(asked(), [chunksFrom(32, 64, 96)], "one request for the new neighbourhood");
    assert.ok(asked().every((ids) => ids.length <= 9));
    await backToTheRoom();
    assert.deepEqual(consoleErrors, []);
  });

  it("a first load that takes long is cancelled back into the room", async () => {
    await searchFor(`${SITE}/slow/`);
    await page.locator('.vt-search-result[aria-selected="true"]').waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Enter");
    const validating = page.locator(".vt-internet-validating");
    await validating.waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      () => site.requests.includes("/slow/index.vantarel"),
      STATE_WAIT_MS,
      "the slow package to be asked for",
    );
    writeFileSync(join(artifacts, "public-world-validating.png"), await page.screenshot());
    await validating.locator("button", { hasText: "Cancel and return" }).click();
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    assert.equal(await page.locator(".vt-internet-viewer").count(), 0);
    const index = await program.ipc("get_startup_index");
    assert.ok(index, "local data is open again");
    assert.deepEqual(consoleErrors, []);
  });
});
