// The room as a workplace, tried as a new user would: the help pages, carrying a box to another cell,
// adding a cabinet from the floor's menu and taking it back with Ctrl+Z. Also prints the bundle sizes
// (the whole build and what the page loads before the picker).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  EYE_HEIGHT,
  INITIAL_PITCH,
  closingSince,
  doubleClickUntilShown,
  drawnFrame,
  openingSince,
  pageCalls,
  pressUntilShown,
  rightClickUntilShown,
  savedRoom,
  screenPoint,
  waitFor,
  releaseLook as releaseLookOf,
  roomMenu as roomMenuOf,
} from "../support/room.js";

const dist = join(repositoryRoot, "frontend", "dist");
const LEVEL = 0.88;
const BOX_NAME = "Getting started";

let program;
let browser;
let dropped;
let related;
let page;
// The page's calls to the core, once the page exists.
let calls;
const consoleErrors = [];

async function bootstrap() {
  const state = await program.ipc("get_bootstrap");
  assert.ok(state.bootstrap, "a world is shown");
  return state.bootstrap;
}

const cabinetsOf = (b) => (b.floorPlan.cabinets ?? []).filter((c) => c.kind === "cabinet");
const boxNamed = (b, name) => b.boxes.find((box) => box.name === name);

const releaseLook = () => releaseLookOf(page);

function bundleSizes() {
  let total = 0;
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else total += statSync(path).size;
    }
  };
  walk(dist);
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const loaded = [...html.matchAll(/(?:src|href)="\/([^"]+)"/g)].map((m) => m[1]).filter((p) => !p.endsWith(".svg"));
  const startup = loaded.reduce(
    (sum, p) => sum + statSync(join(dist, p)).size,
    statSync(join(dist, "index.html")).size,
  );
  return { total, startup, loaded };
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  dropped = mkdtempSync(join(tmpdir(), "vantarel-dropped-"));
  writeFileSync(join(dropped, "notes.txt"), "dropped from the desktop\n");
  related = mkdtempSync(join(tmpdir(), "vantarel-related-"));
  writeFileSync(join(related, "inside.md"), "# Inside\n");
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  calls = pageCalls(page);

  // The player stands five metres in front of the "Getting started" box, facing it.
  const index = await program.ipc("get_startup_index");
  const worldId = index.lastOpenedWorldId || index.worlds[0].id;
  const first = await bootstrap();
  const box = boxNamed(first, BOX_NAME);
  assert.ok(box, `the default world holds "${BOX_NAME}"`);
  const centreX = box.gridX + 0.5 - first.room.gridWidth / 2;
  const centreZ = box.gridZ + 0.5 - first.room.gridDepth / 2;
  await program.ipc("save_player_pose", {
    roomId: worldId,
    x: centreX,
    z: centreZ + 5,
    yaw: 0,
  });

  await page.goto(program.url);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  await open.click();
  await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
  await drawnFrame(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  for (const dir of [dropped, related]) if (dir) rmSync(dir, { recursive: true, force: true });
});

async function post(path, body) {
  const response = await fetch(program.origin + path, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      "X-Vantarel-Token": program.token,
    },
    body: JSON.stringify(body),
  });
  assert.equal(response.status, 200, `${path} answered ${response.status}`);
}

const notices = () => page.locator(".vt-notices");

async function closeNotice() {
  await releaseLook();
  const close = notices().locator("button");
  if ((await close.count()) > 0) await close.first().click();
}

const roomMenu = (x, y, item) => roomMenuOf(page, x, y, item);

describe("the application view", () => {
  it("keeps the bundle within its caps and loads no 3D code before the picker", () => {
    const { total, startup, loaded } = bundleSizes();
    console.log(`bundle: dist ${total} bytes; start-up set ${startup} bytes (${loaded.join(", ")})`);
    assert.ok(startup <= 600 * 1024, `start-up set ${startup} bytes`);
    assert.ok(total <= 4.5 * 1024 * 1024, `dist ${total} bytes`);
    assert.ok(!loaded.some((p) => /three|scene-binding/.test(p)), "the picker loads no 3D code");
  });

  it("F1 shows the full help with ten sections, the safety card and the technical notes, H the brief one with three", async () => {
    await page.keyboard.press("F1");
    const help = page.locator(".vt-help");
    await help.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await help.locator(".vt-help-section:not(.vt-help-safety):not(.vt-help-technical)").count(), 10);
    assert.equal(await help.locator(".vt-help-safety").count(), 1);
    assert.equal(await help.locator(".vt-help-intro .vt-keycap").innerText(), "F1");
    writeFileSync(join(artifacts, "help-full.png"), await page.screenshot());

    await page.keyboard.press("KeyH");
    await waitFor(async () => (await help.locator(".vt-help-section").count()) === 3, STATE_WAIT_MS, "the brief help");
    assert.equal(await help.locator(".vt-help-safety").count(), 0);
    assert.equal(await help.locator(".vt-help-intro .vt-keycap").innerText(), "H");
    writeFileSync(join(artifacts, "help-brief.png"), await page.screenshot());

    await page.keyboard.press("KeyH");
    await waitFor(async () => (await page.locator(".vt-help").count()) === 0, STATE_WAIT_MS, "the help to close");
    // Escape closes the help as well.
    await page.keyboard.press("F1");
    await help.waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Escape");
    await waitFor(
      async () => (await page.locator(".vt-help").count()) === 0,
      STATE_WAIT_MS,
      "Escape to close the help",
    );
  });

  it(`a double-click on "${BOX_NAME}" opens its folder in the room; Enter on the box closes it`, async () => {
    const b = await bootstrap();
    const box = boxNamed(b, BOX_NAME);
    const { room } = b;
    const pose = { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
    const centre = {
      x: box.gridX + 0.5 - room.gridWidth / 2,
      y: (box.gridY + 0.5) * LEVEL,
      z: box.gridZ + 0.5 - room.gridDepth / 2,
    };
    const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
    await releaseLook();
    const focus = page.locator("[data-folder-focus]");
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, at, async () => (await focus.count()) === 1, { taken: openingSince(page) });
    assert.equal(await focus.textContent(), BOX_NAME);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-opened-by-double-click.png"), await page.screenshot());
    // Again within the one budget while the busy room has not taken it (asked to close nothing).
    await pressUntilShown(
      page,
      () => page.keyboard.press("Enter"),
      async () => (await focus.count()) === 0,
      {
        what: "Enter",
        taken: closingSince(page),
      },
    );
  });

  // The box's menu, opened with a right-click on the box: the box as it stands, its point on the screen and
  // the menu.
  const boxMenu = async () => {
    const b = await bootstrap();
    const box = boxNamed(b, BOX_NAME);
    const { room } = b;
    const pose = { x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
    const centre = {
      x: box.gridX + 0.5 - room.gridWidth / 2,
      y: (box.gridY + 0.5) * LEVEL,
      z: box.gridZ + 0.5 - room.gridDepth / 2,
    };
    const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
    await releaseLook();
    const menu = page.locator(`.vt-card[aria-label="Actions for ${BOX_NAME}"]`);
    await rightClickUntilShown(page, at, menu);
    return { box, at, menu };
  };
  // "Move" chosen with the keyboard, so that the mouse stays where the box is and the view does not turn.
  const carryFrom = async (menu) => {
    await menu.locator("button", { hasText: /^Move$/ }).focus();
    await page.keyboard.press("Enter");
    await menu.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    await drawnFrame(page);
  };

  it(`carries "${BOX_NAME}" to another cell`, async () => {
    const { box, at, menu } = await boxMenu();
    writeFileSync(join(artifacts, "box-menu.png"), await page.screenshot());
    // The preview follows the crosshair; a click (without moving the view) puts the box down there.
    await carryFrom(menu);
    writeFileSync(join(artifacts, "box-carried.png"), await page.screenshot());
    await page.mouse.click(at.x, at.y);
    const moved = await waitFor(
      async () => {
        const now = boxNamed(await bootstrap(), BOX_NAME);
        return now.gridX !== box.gridX || now.gridZ !== box.gridZ ? now : null;
      },
      STATE_WAIT_MS,
      "the box to stand in another cell",
    );
    assert.equal(moved.gridY, 0);
    writeFileSync(join(artifacts, "box-moved.png"), await page.screenshot());
  });

  // The carry's keys: R turns the box a quarter on the way, Escape puts it down where it stood (the click
  // after it, which would have put the turned box down, finds nothing carried).
  it(`R turns "${BOX_NAME}" as it is carried, and Escape puts it down where it stood`, async () => {
    const carryAndPress = async (keys) => {
      const { box, at, menu } = await boxMenu();
      await carryFrom(menu);
      for (const key of keys) await page.keyboard.press(key);
      await drawnFrame(page);
      writeFileSync(join(artifacts, `box-carried-${keys.join("-")}.png`), await page.screenshot());
      await page.mouse.click(at.x, at.y);
      return box;
    };
    const stood = await carryAndPress(["KeyR"]);
    const turned = await waitFor(
      async () => {
        const now = boxNamed(await bootstrap(), BOX_NAME);
        return now.rotationQuarterTurns === (stood.rotationQuarterTurns + 1) % 4 ? now : null;
      },
      STATE_WAIT_MS,
      "the box to stand turned a quarter",
    );
    await carryAndPress(["KeyR", "Escape"]);
    await calls.answered();
    const after = boxNamed(await bootstrap(), BOX_NAME);
    assert.deepEqual(
      [after.gridX, after.gridZ, after.rotationQuarterTurns, after.revision],
      [turned.gridX, turned.gridZ, turned.rotationQuarterTurns, turned.revision],
    );
  });

  it('right-click on the floor → "Add open 4 × 4 cabinet" puts a cabinet there, and Ctrl+Z takes it back', async () => {
    await releaseLook();
    const before = cabinetsOf(await bootstrap()).length;
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await rightClickUntilShown(page, { x: 300, y: 700 }, menu);
    writeFileSync(join(artifacts, "room-menu.png"), await page.screenshot());
    await menu.locator("button", { hasText: "Add open 4 × 4 cabinet" }).click();
    const placed = await waitFor(
      async () => {
        const list = cabinetsOf(await bootstrap());
        return list.length === before + 1 ? list : null;
      },
      STATE_WAIT_MS,
      "the cabinet to be stored",
    ).catch(async (failure) => {
      throw new Error(`${failure.message}; the notice area says: ${await notices().innerText()}`);
    });
    assert.equal(placed.length, before + 1);
    await page
      .locator(".vt-notices", { hasText: "The open 4 × 4 cabinet was placed." })
      .waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "cabinet-placed.png"), await page.screenshot());

    await page.keyboard.press("Control+KeyZ");
    await waitFor(
      async () => cabinetsOf(await bootstrap()).length === before,
      STATE_WAIT_MS,
      "the undo to remove the cabinet",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "cabinet-undone.png"), await page.screenshot());
  });

  it("a folder dropped at the centre of the room becomes a box of that name at that cell", async () => {
    // Turn away from the carried box, so that the centre shows free floor, and wait for the saved pose.
    const yaw = (await bootstrap()).room.playerYaw;
    await waitFor(
      async () => {
        // Holding the key for a while is the turn; the busy room may not have taken it, so it is held again
        // until the pose the page saves has turned.
        await page.keyboard.down("PageUp");
        await page.waitForTimeout(600);
        await page.keyboard.up("PageUp");
        return Math.abs((await savedRoom(page, program)).playerYaw - yaw) > 0.3;
      },
      STATE_WAIT_MS,
      "the turned pose",
    );
    const state = await bootstrap();
    const { room } = state;
    await releaseLook();
    await post("/test/drops", { paths: [dropped], clientX: 640, clientY: 400 });
    const box = await waitFor(
      async () => boxNamed(await bootstrap(), basename(dropped)),
      STATE_WAIT_MS,
      "the dropped folder's box",
    ).catch(async (failure) => {
      throw new Error(`${failure.message}; the notice area says: ${await notices().innerText()}`);
    });
    // The crosshair meets the floor this far ahead (eye height over the tangent of the look's pitch).
    const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
    const floorX = room.playerX - Math.sin(room.playerYaw) * ahead + room.gridWidth / 2;
    const floorZ = room.playerZ - Math.cos(room.playerYaw) * ahead + room.gridDepth / 2;
    assert.ok(
      Math.abs(box.gridX + 0.5 - floorX) <= 1.5 && Math.abs(box.gridZ + 0.5 - floorZ) <= 1.5,
      `the box stands where the drop pointed (${box.gridX}, ${box.gridZ} for ${floorX}, ${floorZ})`,
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "dropped-box.png"), await page.screenshot());
  });

  it("the properties card of the dropped folder shows its real size", async () => {
    // A new box is selected; P opens its properties.
    await page.keyboard.press("KeyP");
    await page.locator(`.vt-card[aria-label="Properties of ${basename(dropped)}"]`).waitFor({ timeout: STATE_WAIT_MS });
    const size = page.locator(".vt-real-size");
    await size.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await size.innerText(), /^25 bytes$/);
    writeFileSync(join(artifacts, "properties.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-card").count()) === 0, STATE_WAIT_MS, "the card to close");
  });

  it("a drop while the help is open is cancelled with the validation text, two paths with the refusal", async () => {
    const count = (await bootstrap()).boxes.length;
    await page.keyboard.press("F1");
    await page.locator(".vt-help").waitFor({ timeout: STATE_WAIT_MS });
    await post("/test/drops", { paths: [related], clientX: 640, clientY: 400 });
    await notices()
      .getByText("Close the open panel, then drag one folder or file into the 3D world.")
      .waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "drop-blocked.png"), await page.screenshot());
    await page.keyboard.press("F1");
    assert.equal((await bootstrap()).boxes.length, count, "nothing was added");
    await closeNotice();

    await post("/test/drops", {
      paths: [related, dropped],
      clientX: 640,
      clientY: 400,
    });
    await notices()
      .getByText("Drag one folder or one file at a time from the file manager.")
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await bootstrap()).boxes.length, count, "still nothing was added");
    await closeNotice();
  });

  it("L draws the relation between a folder and a file inside it", async () => {
    const relationCount = async () =>
      (
        await program.ipc("get_source_relations", {
          referenceIds: (await bootstrap()).boxes.map((b) => b.id),
        })
      ).length;
    const before = await relationCount();
    await post("/test/dialogs", [{ kind: "folder", path: related }]);
    await roomMenu(420, 640, "Add folder");
    await waitFor(async () => boxNamed(await bootstrap(), basename(related)), STATE_WAIT_MS, "the folder box");
    await post("/test/dialogs", [{ kind: "file", path: join(related, "inside.md") }]);
    await roomMenu(860, 640, "Add file");
    await waitFor(async () => boxNamed(await bootstrap(), "inside.md"), STATE_WAIT_MS, "the file box");
    await notices()
      .getByText(/inside\.md/)
      .waitFor({ timeout: STATE_WAIT_MS });
    await calls.answered();
    const count = await relationCount();
    assert.equal(count, before + 1, "the folder and its file make one more relation");
    await page.keyboard.press("KeyL");
    await notices()
      .getByText(`${count} current folder relationship${count === 1 ? "" : "s"} shown.`)
      .waitFor({ timeout: STATE_WAIT_MS })
      .catch(async (failure) => {
        throw new Error(`${failure.message}; the notice area says: ${await notices().innerText()}`);
      });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "relations.png"), await page.screenshot());
    await page.keyboard.press("KeyL");
    await notices().getByText("Folder relations hidden.").waitFor({ timeout: STATE_WAIT_MS });
  });

  it("Ctrl+A selects the loose boxes and offers a new organizer box", async () => {
    await page.keyboard.press("Control+KeyA");
    const bar = page.locator('.vt-cleanup-bar[aria-label="Cleanup selection"]');
    await bar.waitFor({ timeout: STATE_WAIT_MS });
    await bar.locator("button", { hasText: "New organizer box" }).waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await notices().innerText(), /loose objects? selected/);
    writeFileSync(join(artifacts, "cleanup-selection.png"), await page.screenshot());
    // Escape empties the selection (the bar's "Clear" key cap).
    await page.keyboard.press("Escape");
    await waitFor(async () => (await bar.count()) === 0, STATE_WAIT_MS, "the selection to clear");
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
