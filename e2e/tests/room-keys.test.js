// The room's own keys and the menus' key caps, tried as a user does: B and N in the room make an organizer
// box and a new file where the crosshair meets the floor, the floor menu's K places a cabinet, a selected
// box glows brighter and its menu's P opens its properties; a managed box's menu puts it inside the
// opened managed box (on disk too), and a drop while that box is open is cancelled. A mouse look whose lock the
// browser lets go by itself ends with it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { decodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  EYE_HEIGHT,
  entriesNamed,
  firstRoomFrame,
  INITIAL_PITCH,
  doubleClickUntilShown,
  drawnFrame,
  lookControls,
  openWorld,
  openingSince,
  pageCalls,
  pressUntilShown,
  pushedToPage,
  releaseLook as releaseLookOf,
  rightClickUntilShown,
  savedRoom,
  screenPoint,
  sentSince,
  waitFor,
} from "../support/room.js";

const LEVEL = 0.88;
// Where the player stands: the middle of the default room, facing north over free floor.
const POSE = { x: 0, z: 9, yaw: 0 };

let program;
let browser;
let page;
let look;
// The page's calls to the core and what the core pushes to it, once the page exists.
let calls;
let pushed;
let dropped;
const consoleErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const releaseLook = () => releaseLookOf(page);
const notices = () => page.locator(".vt-notices");
const containers = async (kind) => ((await bootstrap()).floorPlan.cabinets ?? []).filter((c) => c.kind === kind);

// The cell where the crosshair meets the floor from the starting pose.
function crosshairCell(room) {
  const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
  return {
    x: POSE.x - Math.sin(POSE.yaw) * ahead + room.gridWidth / 2,
    z: POSE.z - Math.cos(POSE.yaw) * ahead + room.gridDepth / 2,
  };
}

const boxCentre = (box, room) => ({
  x: box.gridX + 0.5 - room.gridWidth / 2,
  y: (box.gridY + 0.5) * LEVEL,
  z: box.gridZ + 0.5 - room.gridDepth / 2,
});

// A key pressed until the page asks the core for what it makes (`command`), within the one budget: the
// busy room may miss it, and once asked a second press would make a second one. The look stays.
async function pressKey(code, command) {
  await pressUntilShown(page, () => page.keyboard.press(code), sentSince(page, command), { what: code, letGo: null });
}

async function failingWithNotice(promise) {
  return promise.catch(async (failure) => {
    throw new Error(`${failure.message}; the notice area says: ${await notices().innerText()}`);
  });
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  dropped = mkdtempSync(join(tmpdir(), "vantarel-dropped-"));
  program = await startProgram({ args: ["--test-hooks"], fullResolution: true });
  const { room } = await bootstrap();
  await program.ipc("save_player_pose", { roomId: room.id, ...POSE });
  browser = await openBrowser({ fullResolution: true });
  page = await firstPageCollectingErrors(browser, consoleErrors);
  look = lookControls(page);
  calls = pageCalls(page);
  pushed = pushedToPage(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (dropped) rmSync(dropped, { recursive: true, force: true });
});

describe("keys in the room and on its menus", () => {
  it("a mouse look whose lock the browser lets go ends: the cursor shows and the pointer turns nothing", async () => {
    const start = await savedRoom(page, program);
    await look.enterLook();
    // The browser's own release (Escape, which the page does not hear, or the window losing focus) comes
    // to the page as the lock's end alone, as this release does.
    await page.evaluate(() => document.exitPointerLock());
    const cursor = () => page.evaluate(() => document.getElementById("vantarel-scene")?.style.cursor);
    await waitFor(async () => (await cursor()) === "", STATE_WAIT_MS, "the cursor over the room");
    await look.moveBy(240, -160);
    const end = await savedRoom(page, program);
    assert.equal(end.playerYaw, start.playerYaw, "the view did not turn");
    assert.equal(await page.evaluate(() => document.pointerLockElement), null);
    writeFileSync(join(artifacts, "look-let-go-by-the-browser.png"), await page.screenshot());
  });

  it("B places an organizer box where the crosshair meets the floor, and Ctrl+Z takes it back", async () => {
    const { room } = await bootstrap();
    const before = (await containers("box")).length;
    await look.enterLook();
    // Again within the one budget while the busy room has not taken it (asked for no tray).
    await pressKey("KeyB", "add_storage_container");
    const placed = await failingWithNotice(
      waitFor(
        async () => {
          const list = await containers("box");
          return list.length === before + 1 ? list[list.length - 1] : null;
        },
        STATE_WAIT_MS,
        "the organizer box",
      ),
    );
    // The 4 × 4 tray is centred on the crosshair's cell.
    const cell = crosshairCell(room);
    assert.ok(
      Math.abs(placed.gridX + 2 - cell.x) <= 1.5 && Math.abs(placed.gridZ + 2 - cell.z) <= 1.5,
      `the tray at ${placed.gridX}, ${placed.gridZ} for the crosshair at ${cell.x}, ${cell.z}`,
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "room-key-organizer-box.png"), await page.screenshot());
    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => (await containers("box")).length === before, STATE_WAIT_MS, "the undo to take it back");
    // The core answers before the page has shown the undone world again.
    await calls.answered();
  });

  it("N makes a new numbered Markdown file at the crosshair, on disk in the workspace", async () => {
    const { room, boxes } = await bootstrap();
    const known = new Set(boxes.map((b) => b.id));
    await look.enterLook();
    await pressKey("KeyN", "create_managed_file_box");
    const newFile = await failingWithNotice(
      waitFor(async () => (await bootstrap()).boxes.find((b) => !known.has(b.id)), STATE_WAIT_MS, "the new file's box"),
    );
    assert.match(newFile.name, /^NewFile(\(\d+\))?\.md$/);
    assert.equal(newFile.managed, true);
    assert.equal(newFile.sourceKind, "file");
    const cell = crosshairCell(room);
    assert.ok(
      Math.abs(newFile.gridX + 0.5 - cell.x) <= 1.5 && Math.abs(newFile.gridZ + 0.5 - cell.z) <= 1.5,
      `the file at ${newFile.gridX}, ${newFile.gridZ} for the crosshair at ${cell.x}, ${cell.z}`,
    );
    assert.equal(entriesNamed(program.documentsDir, newFile.name).length, 1, "the real file exists");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "room-key-new-file.png"), await page.screenshot());
  });

  it("the floor menu's K places a cabinet", async () => {
    const before = (await containers("cabinet")).length;
    await releaseLook();
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await rightClickUntilShown(page, { x: 260, y: 720 }, menu);
    // Again within the one budget while the busy menu has not taken it (asked for no cabinet).
    await pressKey("KeyK", "add_storage_container");
    await failingWithNotice(
      waitFor(async () => (await containers("cabinet")).length === before + 1, STATE_WAIT_MS, "the cabinet"),
    );
    await notices().getByText("The open 4 × 4 cabinet was placed.").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await menu.count(), 0, "the menu closed");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "menu-key-cabinet.png"), await page.screenshot());
    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => (await containers("cabinet")).length === before, STATE_WAIT_MS, "the undo");
  });

  it("a selected box glows brighter in its own colour; P on its menu opens its properties", async () => {
    const { room, preferences } = await bootstrap();
    // A folder box two metres left of the crosshair's line, where nothing is under the crosshair.
    const cell = crosshairCell(room);
    const box = await program.ipc("create_managed_folder_box", {
      name: "Glowing folder",
      roomId: room.id,
      gridX: Math.floor(cell.x) - 3,
      gridY: 0,
      gridZ: Math.floor(cell.z) + 4,
    });
    await program.ipc("update_box_appearance", {
      id: box.id,
      name: box.name,
      color: "#2F6FDB",
      size: "normal",
      revision: box.revision,
    });
    // The change of colour, not only the box's creation (which names the box too), told to the page and drawn.
    await pushed.received(box.id, "#2F6FDB");
    await releaseLook();
    // The middle of its front face, below the lid and away from its frame's edges.
    const front = { ...boxCentre(box, room), y: 0.3, z: boxCentre(box, room).z + 0.48 };
    const at = screenPoint(front, POSE, preferences?.fieldOfView ?? 72);
    const brightness = async (name) => {
      await page.mouse.move(1270, 790);
      await drawnFrame(page);
      const shot = await page.screenshot();
      writeFileSync(join(artifacts, name), shot);
      const { width, channels, pixels } = decodePng(shot);
      const sum = [0, 0, 0];
      for (let dy = -3; dy <= 3; dy += 1)
        for (let dx = -3; dx <= 3; dx += 1) {
          const i = (Math.round(at.y + dy) * width + Math.round(at.x + dx)) * channels;
          for (let c = 0; c < 3; c += 1) sum[c] += pixels[i + c];
        }
      const [red, green, blue] = sum.map((channel) => channel / 49);
      // The box's blue front, not whatever else a turned view would put there.
      assert.ok(blue > red + 20 && blue > green, `the box's own colour at its front (${red}, ${green}, ${blue})`);
      return red + green + blue;
    };
    const plain = await brightness("box-glow-plain.png");
    // A right click selects the box; Escape closes its menu and the selection stays.
    const menu = page.locator(`.vt-card[aria-label="Actions for ${box.name}"]`);
    await rightClickUntilShown(page, at, menu);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await menu.count()) === 0, STATE_WAIT_MS, "the menu to close");
    await releaseLook();
    const selected = await brightness("box-glow-selected.png");
    console.log(`front face brightness: ${plain.toFixed(1)} plain, ${selected.toFixed(1)} selected`);
    assert.ok(selected > plain + 6, `the selected box is brighter (${plain.toFixed(1)} → ${selected.toFixed(1)})`);

    // The menu's key caps work too: P opens the box's properties.
    await rightClickUntilShown(page, at, menu);
    const properties = page.locator(`.vt-card[aria-label="Properties of ${box.name}"]`);
    // Again within the one budget while the busy room kept the menu (a card in its place took the key).
    await pressUntilShown(page, () => page.keyboard.press("KeyP"), properties, {
      what: "P",
      taken: async () => (await menu.count()) === 0,
    });
    writeFileSync(join(artifacts, "menu-key-properties.png"), await page.screenshot());
    // A real name over 240 characters is kept as typed and refused with the limit, not cut.
    const limit = "A real name can hold at most 240 characters; accented letters and symbols count as more than one.";
    const long = "n".repeat(300);
    const nameField = properties.locator("label", { hasText: "Real item name" }).locator("input");
    await waitFor(async () => (await nameField.inputValue()) === box.name, STATE_WAIT_MS, "the real name to be read");
    await nameField.fill(long);
    assert.equal(await nameField.inputValue(), long);
    assert.equal(await properties.locator(".vt-field-problem").innerText(), limit);
    assert.equal(await properties.locator("button[type=submit]").isDisabled(), true);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-card").count()) === 0, STATE_WAIT_MS, "the card to close");

    // The same on the F2 rename card.
    await releaseLook();
    await rightClickUntilShown(page, at, menu);
    const rename = page.locator(`.vt-card[aria-label="Rename real item ${box.name}"]`);
    await pressUntilShown(page, () => page.keyboard.press("F2"), rename, {
      what: "F2",
      taken: async () => (await menu.count()) === 0,
    });
    const renameField = rename.locator("input");
    await waitFor(async () => (await renameField.inputValue()) === box.name, STATE_WAIT_MS, "the real name to be read");
    await renameField.fill(long);
    assert.equal(await renameField.inputValue(), long);
    assert.equal(await rename.locator(".vt-field-problem").innerText(), limit);
    assert.equal(await rename.getByRole("button", { name: "Rename real item" }).isDisabled(), true);
    writeFileSync(join(artifacts, "rename-name-too-long.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-card").count()) === 0, STATE_WAIT_MS, "the card to close");
    assert.ok(
      (await bootstrap()).boxes.some((shown) => shown.id === box.id && shown.name === box.name),
      "the name is unchanged",
    );
  });

  it("a managed box's menu puts it inside the opened managed box; a drop meanwhile is cancelled", async () => {
    const { room, preferences } = await bootstrap();
    const cell = crosshairCell(room);
    const make = (name, gridX) =>
      program.ipc("create_managed_folder_box", {
        name,
        roomId: room.id,
        gridX,
        gridY: 0,
        gridZ: Math.floor(cell.z) + 5,
      });
    const inbox = await make("Inbox folder", Math.floor(cell.x) + 1);
    const loose = await make("Loose notes", Math.floor(cell.x) + 3);
    await pushed.received(inbox.id, loose.id);
    const fieldOfView = preferences?.fieldOfView ?? 72;
    await releaseLook();
    const inboxAt = screenPoint(boxCentre(inbox, room), POSE, fieldOfView);
    const focus = page.locator("[data-folder-focus]");
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, inboxAt, async () => (await focus.count()) === 1, {
      taken: openingSince(page),
    });
    assert.equal(await focus.textContent(), inbox.name);
    await calls.answered();

    // A folder dropped while the box is open is not placed.
    const count = (await bootstrap()).boxes.length;
    await post("/test/drops", { paths: [dropped], clientX: 640, clientY: 400 });
    await notices()
      .getByText("Close the open panel, then drag one folder or file into the 3D world.")
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await bootstrap()).boxes.length, count, "the drop added nothing");
    await releaseLook();
    const closeNotice = notices().locator("button");
    if ((await closeNotice.count()) > 0) await closeNotice.first().click();

    const looseAt = screenPoint(boxCentre(loose, room), POSE, fieldOfView);
    const menu = page.locator(`.vt-card[aria-label="Actions for ${loose.name}"]`);
    await rightClickUntilShown(page, looseAt, menu);
    writeFileSync(join(artifacts, "menu-put-into-opened-box.png"), await page.screenshot());
    await menu.locator("button", { hasText: "Put real item in opened box" }).click();
    await failingWithNotice(
      waitFor(
        async () => !(await bootstrap()).boxes.some((b) => b.id === loose.id),
        STATE_WAIT_MS,
        "the box to go into the opened box",
      ),
    );
    // The notice comes with the command's answer, which the sanitized host sends after the move it already
    // shows to other callers: on a full two-core machine that took over five seconds.
    await notices()
      .getByText("1 real items were put inside the opened managed box.")
      .waitFor({ timeout: STATE_WAIT_MS });
    const [inboxFolder] = entriesNamed(program.documentsDir, inbox.name, { foldersOnly: true });
    assert.ok(inboxFolder && existsSync(join(inboxFolder, loose.name)), "the real folder moved inside");
    assert.equal(await focus.textContent(), inbox.name, "the opened box stays open");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "put-into-opened-box.png"), await page.screenshot());
  });

  it("a key pressed as the room's first frame shows works before the key table is there: H shows the brief help", async () => {
    const fresh = await browser.context.newPage();
    const freshErrors = [];
    fresh.on("console", (message) => message.type() === "error" && freshErrors.push(message.text()));
    // The key table is held back until the key has been pressed, so the key surely comes first.
    let keyPressed;
    const pressed = new Promise((resolve) => (keyPressed = resolve));
    let tableAsked = false;
    await fresh.route(/\/assets\/keyMap-[^/]*\.js$/, async (route) => {
      tableAsked = true;
      await pressed;
      await route.continue();
    });
    try {
      await fresh.goto(program.url);
      await openWorld(fresh);
      await firstRoomFrame(fresh, STATE_WAIT_MS);
      await fresh.keyboard.press("KeyH");
      keyPressed();
      const help = fresh.locator(".vt-help");
      await help.waitFor({ timeout: STATE_WAIT_MS });
      await waitFor(
        async () => (await help.locator(".vt-help-section").count()) === 3,
        STATE_WAIT_MS,
        "the brief help",
      );
      assert.ok(tableAsked, "the key table was asked for");
      writeFileSync(join(artifacts, "help-brief-first-frame-key.png"), await fresh.screenshot());
      assert.deepEqual(freshErrors, []);
    } finally {
      keyPressed();
      await fresh.close();
    }
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});

async function post(path, body) {
  const response = await fetch(program.origin + path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Vantarel-Token": program.token },
    body: JSON.stringify(body),
  });
  assert.equal(response.status, 200, `${path} answered ${response.status}`);
}
