// What changed shows at once, tried as a user would: the world picker of a first start marks no world
// "Last opened" until one was opened; a poster saved in the Poster Studio appears on its wall while the
// player stands still, and so does its new look when it is changed there; after Ctrl+Z undid putting a
// file into the opened box, the box's view drops it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { decodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  createFolderBoxOnFreeCell,
  drawnFrame,
  entriesNamed,
  openWorld,
  openWorldAt,
  releaseLookOnceLocked,
  rightClickUntilShown,
  screenPoint,
  selectBoxByMenu,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

let program;
let browser;
let page;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
const notices = () => page.locator(".vt-notices");

// The mean brightness of the square of `size` pixels around a window point, in a screenshot of the page.
function brightnessAround(png, at, size = 40) {
  const { width, channels, pixels } = decodePng(png);
  // Screenshots are taken at half the device scale: the page's points are halved.
  const scale = width / 1280;
  let sum = 0;
  let count = 0;
  for (let y = Math.round((at.y - size / 2) * scale); y < Math.round((at.y + size / 2) * scale); y += 1) {
    for (let x = Math.round((at.x - size / 2) * scale); x < Math.round((at.x + size / 2) * scale); x += 1) {
      const i = (y * width + x) * channels;
      sum += 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
      count += 1;
    }
  }
  return sum / count;
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"], fullResolution: true });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the world picker", () => {
  it('marks "Last opened" only on a world that was opened', async () => {
    // The first start: the picker before any world was opened.
    browser = await openBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.on("pageerror", (error) => pageErrors.push(error.message));
    await page.goto(program.url);
    const picker = page.locator(".vt-picker");
    const open = picker.locator("button.vt-primary");
    await open.waitFor({ timeout: STATE_WAIT_MS });
    await picker.getByText("My room").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await picker.getByText("Last opened").count(), 0, "no world was opened yet");
    assert.equal((await program.ipc("get_startup_index")).lastOpenedWorldId, "");
    await shot("picker-first-start.png");

    // Opened once, the world is the last opened one the next time the picker shows.
    await openWorld(page);
    const { room: shown } = await bootstrap();
    await page.goto("about:blank");
    await page.goto(program.url);
    await picker.getByText("Last opened").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await program.ipc("get_startup_index")).lastOpenedWorldId, shown.id);
    await shot("picker-last-opened.png");
    await openWorld(page);
  });
});

describe("a poster saved in the Poster Studio", () => {
  // Where the player stands and where the poster's middle shows, for the change that follows.
  let seen = null;
  it("appears on its wall while the player stands still", async () => {
    const b = await bootstrap();
    const anchor = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-8"));
    assert.ok(anchor, "the room has an inner north wall");
    const { gridWidth: w, gridDepth: d } = b.room;
    const line = anchor.gridZ - d / 2;
    const pose = { x: anchor.gridX + 1.5 - w / 2, z: line + 4, yaw: 0 };
    await openWorldAt(page, program, pose);
    const fieldOfView = b.preferences?.fieldOfView ?? 72;
    // Where the poster's middle shows: the middle of the three faces a Hero covers.
    const middle = screenPoint({ x: pose.x, y: 2.7, z: line }, pose, fieldOfView);
    seen = { pose, middle };
    await drawnFrame(page);
    const wall = brightnessAround(await page.screenshot(), middle);

    const studio = page.locator('[role=dialog][aria-label="Poster Studio"]');
    await rightClickUntilShown(page, screenPoint({ x: pose.x - 1, y: 2.7, z: line }, pose, fieldOfView), studio);
    await studio.locator("button[data-preset=hero]").click();
    await studio.locator("input[name=title]").fill("Shown at once");
    // Neon paints the poster dark on the light wall.
    await studio.locator("select[name=style]").selectOption("neon");
    await studio.getByRole("button", { name: "Save and close" }).click();
    await notices().getByText("“Shown at once” is now displayed on the wall.").waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "the studio to close");
    const posters = (await bootstrap()).floorPlan.wallPosters;
    assert.deepEqual(
      posters.map((poster) => [poster.title, poster.style, poster.coveredSegmentIds.length]),
      [["Shown at once", "neon", 3]],
    );

    // The player has not moved: the drawn room shows the poster where the wall was.
    let shown = wall;
    let png;
    const appeared = await waitFor(
      async () => {
        await drawnFrame(page);
        png = await page.screenshot();
        shown = brightnessAround(png, middle);
        return shown < wall / 2;
      },
      STATE_WAIT_MS,
      "the poster on the wall",
    ).catch(() => false);
    writeFileSync(join(artifacts, "poster-shown-at-once.png"), png);
    assert.ok(appeared, `the poster shows where the wall was (brightness ${wall.toFixed(0)} → ${shown.toFixed(0)})`);
    const stood = (await bootstrap()).room;
    assert.ok(
      Math.abs(stood.playerX - pose.x) < 1e-6 && Math.abs(stood.playerZ - pose.z) < 1e-6,
      "the player stood still",
    );
    await releaseLookOnceLocked(page);
  });

  it("changed in the studio, shows its new look on its wall while the player stands still", async () => {
    assert.ok(seen, "the poster of the test before hangs on the wall");
    const { pose, middle } = seen;
    await drawnFrame(page);
    const dark = brightnessAround(await page.screenshot(), middle);
    // A right click on the poster opens it in the studio; a light classic look, saved with Enter from the
    // title field as the studio's own line says.
    const studio = page.locator('[role=dialog][aria-label="Poster Studio"]');
    await rightClickUntilShown(page, middle, studio);
    const title = studio.locator("input[name=title]");
    assert.equal(await title.inputValue(), "Shown at once", "the studio holds the poster on the wall");
    await studio.locator("select[name=style]").selectOption("classic");
    await studio.getByLabel("Background color", { exact: true }).fill("#F8FAFC");
    await title.press("Enter");
    await notices().getByText("“Shown at once” is now displayed on the wall.").waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "the studio to close");
    const [poster] = (await bootstrap()).floorPlan.wallPosters;
    assert.deepEqual([poster.style, poster.backgroundColor], ["classic", "#F8FAFC"]);

    let shown = dark;
    let png;
    const changed = await waitFor(
      async () => {
        await drawnFrame(page);
        png = await page.screenshot();
        shown = brightnessAround(png, middle);
        return shown > dark + 80;
      },
      STATE_WAIT_MS,
      "the new look on the wall",
    ).catch(() => false);
    writeFileSync(join(artifacts, "poster-changed-at-once.png"), png);
    assert.ok(changed, `the wall shows the light poster (brightness ${dark.toFixed(0)} → ${shown.toFixed(0)})`);
    const stood = (await bootstrap()).room;
    assert.ok(
      Math.abs(stood.playerX - pose.x) < 1e-6 && Math.abs(stood.playerZ - pose.z) < 1e-6,
      "the player stood still",
    );
    await releaseLookOnceLocked(page);
  });
});

describe("an undone move into the opened box", () => {
  it("drops the moved entry from the box's view", async () => {
    const { room: world } = await bootstrap();
    // A folder box and a file box side by side, five metres before the player.
    const shelf = await createFolderBoxOnFreeCell(program, "Shelf", world.id, 97, 103);
    const loose = await createFileBoxOnFreeCell(program, "loose.md", world.id, 102, 103);
    assert.ok(shelf && loose, "free cells were found");
    const pose = { x: 100.5 - world.gridWidth / 2, z: 109.5 - world.gridDepth / 2, yaw: 0 };
    await openWorldAt(page, program, pose);
    const focusMark = page.locator("[data-folder-focus]");

    // The shelf opened: Enter on the selected box.
    await selectBoxByMenu(page, program, "Shelf");
    await page.keyboard.press("Enter");
    await waitFor(async () => (await focusMark.count()) === 1, STATE_WAIT_MS, "the shelf to open");
    assert.equal(await focusMark.textContent(), "Shelf");
    // Opening walked the player up to the shelf: the world is shown again from the first place, the shelf
    // still open, so that the file box stands where this test sees it. The page is loaded again, so the
    // opened shelf must be in the core's session first.
    await waitFor(
      async () =>
        (await program.ipc("load_workspace_session", { worldId: world.id })).items.some(
          (item) => item.itemKind === "expanded_folder" && item.objectId === shelf.id,
        ),
      STATE_WAIT_MS,
      "the opened shelf in the session",
    );
    await openWorldAt(page, program, pose);
    await waitFor(async () => (await focusMark.count()) === 1, STATE_WAIT_MS, "the shelf open again");

    // The file box's menu puts its real file into the opened shelf.
    const b = await bootstrap();
    const fieldOfView = b.preferences?.fieldOfView ?? 72;
    const centre = {
      x: loose.gridX + 0.5 - world.gridWidth / 2,
      y: 0.44,
      z: loose.gridZ + 0.5 - world.gridDepth / 2,
    };
    const menu = page.locator('.vt-card[aria-label="Actions for loose.md"]');
    await rightClickUntilShown(page, screenPoint(centre, pose, fieldOfView), menu);
    await menu.locator("button", { hasText: "Put real item in opened box" }).click();
    const [shelfFolder] = entriesNamed(program.documentsDir, "Shelf", { foldersOnly: true });
    assert.ok(shelfFolder, "the shelf's folder exists");
    await waitFor(
      async () => entriesNamed(shelfFolder, "loose.md").length === 1,
      STATE_WAIT_MS,
      "the file in the shelf's folder",
    );
    // The core's view of the shelf, as a second caller beside the page: a request the page's own newer one
    // overtakes gives up ("Refresh the folder view"), and is asked again.
    const overtaken = "This item no longer exists. Refresh the folder view.";
    const view = async () => {
      for (let attempt = 1; ; attempt += 1) {
        try {
          return await program.ipc("get_folder_view", { boxId: shelf.id, directoryId: null, page: 0 });
        } catch (failure) {
          if (failure.record?.message !== overtaken || attempt === 50) throw failure;
        }
      }
    };
    await waitFor(
      async () => (await view()).files.some((file) => file.name === "loose.md"),
      STATE_WAIT_MS,
      "the shelf's view to hold the file",
    );
    // Tab walks the shown entries: the file is among them.
    await waitFor(
      async () => {
        if ((await focusMark.textContent()) === "loose.md") return true;
        await page.keyboard.press("Tab");
        return false;
      },
      STATE_WAIT_MS,
      "the file among the shelf's entries",
    );
    await shot("opened-box-moved-in.png");

    // Ctrl+Z puts the file back where it was; the shelf's view drops it at once.
    await page.keyboard.press("Control+z");
    await notices()
      .getByText(/^Undid: /)
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await bootstrap()).boxes.some((box) => box.name === "loose.md"),
      STATE_WAIT_MS,
      "the file's box back in the room",
    );
    assert.equal(entriesNamed(shelfFolder, "loose.md").length, 0, "the file left the shelf's folder");
    assert.ok(entriesNamed(workspaceFolder(program.documentsDir), "loose.md").length === 1, "the file is back");
    assert.ok(!(await view()).files.some((file) => file.name === "loose.md"), "the core's view of the shelf");
    // The shown page was read again (the focus goes back to the box) and holds no entry to Tab to.
    await waitFor(
      async () => (await focusMark.getAttribute("data-folder-focus")) === "box",
      STATE_WAIT_MS,
      "the page read again",
    );
    await page.keyboard.press("Tab");
    await drawnFrame(page);
    assert.equal(await focusMark.getAttribute("data-folder-focus"), "box");
    assert.equal(await focusMark.textContent(), "Shelf");
    await shot("opened-box-move-undone.png");
    assert.deepEqual(pageErrors, []);
  });
});
