// The room dialogs, tried as a new user would: a right click on a wall opens the poster studio, "Hero",
// a title and a style, "Save and close" hang the poster there, and a right click on it opens the studio
// again; after a master password on the settings page the door's dialog labels and locks the door, the
// locked-door dialog refuses a wrong answer and lets the right one through; the settings page's floor
// material picker changes the floor.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  doubleClickUntilShown,
  drawnFrame,
  openNewFolderDialog,
  openPanelByKey,
  openWorldAt,
  pageCalls,
  planTookDoubleClick,
  releaseLookOnceLocked,
  rightClickUntilShown,
  screenPoint,
  waitFor,
} from "../support/room.js";

const MASTER = "master-password-1";

let program;
let browser;
let page;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const notices = () => page.locator(".vt-notices");

// The player stands at `pose` in a freshly opened world.
const standAt = (pose) => openWorldAt(page, program, pose);

// A right click on what a point of the room shows, until `dialog` opens.
async function rightClickOpens(point, pose, dialog) {
  const b = await bootstrap();
  return rightClickUntilShown(page, screenPoint(point, pose, b.preferences?.fieldOfView ?? 72), dialog);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  pageCalls(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the room dialogs", () => {
  it("right click on a wall → poster studio → Hero, a title, Neon → Save and close: the poster hangs there", async () => {
    const b = await bootstrap();
    const segments = b.floorPlan.segments;
    const anchor = segments.find((s) => s.id.endsWith(":segment:north-8"));
    assert.ok(anchor, "the room has an inner north wall");
    const { gridWidth: w, gridDepth: d } = b.room;
    const line = anchor.gridZ - d / 2;
    const pose = { x: anchor.gridX + 1.5 - w / 2, z: line + 4, yaw: 0 };
    await standAt(pose);

    const studio = page.locator('[role=dialog][aria-label="Poster Studio"]');
    await rightClickOpens({ x: anchor.gridX + 0.5 - w / 2, y: 2.7, z: line }, pose, studio);
    assert.match(await studio.innerText(), /South side/);
    await studio.locator("button[data-preset=hero]").click();
    await studio.locator("input[name=title]").fill("Welcome to the archive");
    await studio.locator("select[name=style]").selectOption("neon");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-studio.png"), await page.screenshot());
    await studio.getByRole("button", { name: "Save and close" }).click();
    await notices()
      .getByText("“Welcome to the archive” is now displayed on the wall.")
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "the studio to close");
    await releaseLookOnceLocked(page);

    const posters = (await bootstrap()).floorPlan.wallPosters;
    assert.equal(posters.length, 1);
    assert.equal(posters[0].title, "Welcome to the archive");
    assert.equal(posters[0].style, "neon");
    assert.equal(posters[0].side, "positive");
    assert.equal(posters[0].coveredSegmentIds.length, 3, "Hero covers three faces");
    assert.equal(posters[0].heightMeters, 3.2);
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "poster-on-wall.png"), await page.screenshot());

    // The poster's own context action opens it in the studio again.
    await rightClickOpens({ x: anchor.gridX + 1.5 - w / 2, y: 2.7, z: line + 0.1 }, pose, studio);
    assert.equal(await studio.locator("input[name=title]").inputValue(), "Welcome to the archive");
    assert.equal(await studio.getByRole("button", { name: "Remove poster" }).count(), 1);
    assert.equal(await studio.getByRole("button", { name: "Choose artwork…" }).isDisabled(), true);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "Escape to close the studio");
  });

  it("artwork can be chosen once the poster has a stored description; the preview shows it", async () => {
    const b = await bootstrap();
    const poster = b.floorPlan.wallPosters[0];
    const anchor = b.floorPlan.segments.find((s) => s.id === poster.segmentId);
    const { gridWidth: w, gridDepth: d } = b.room;
    const line = anchor.gridZ - d / 2;
    const pose = { x: anchor.gridX + 1.5 - w / 2, z: line + 4, yaw: 0 };
    const studio = page.locator('[role=dialog][aria-label="Poster Studio"]');
    const openStudio = async () => {
      await standAt(pose);
      await rightClickOpens({ x: pose.x, y: 2.7, z: line + 0.1 }, pose, studio);
    };
    await openStudio();
    await studio.locator("input[name=altText]").fill("Shelves of an old archive");
    await studio.getByRole("button", { name: "Save and close" }).click();
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "the studio to close");

    await openStudio();
    const picture = join(artifacts, "poster-artwork-source.png");
    writeFileSync(picture, await page.screenshot({ clip: { x: 0, y: 0, width: 320, height: 200 } }));
    const response = await fetch(`${program.origin}/test/dialogs`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Vantarel-Token": program.token },
      body: JSON.stringify([{ kind: "file", path: picture }]),
    });
    assert.equal(response.status, 200);
    await studio.getByRole("button", { name: "Choose artwork…" }).click();
    await notices().getByText("Artwork was added to “Welcome to the archive”.").waitFor({ timeout: STATE_WAIT_MS });
    const stored = (await bootstrap()).floorPlan.wallPosters[0];
    assert.ok(stored.assetId, "the core keeps the artwork");
    assert.equal(
      await studio.getByRole("button", { name: "Replace artwork…" }).count(),
      1,
      "the studio keeps the new record",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-studio-artwork.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await studio.count()) === 0, STATE_WAIT_MS, "Escape to close the studio");
  });

  it("the door's dialog labels and locks it; the locked-door dialog refuses a wrong answer and lets the right one pass", async () => {
    // The master password is set on the settings page first, as the door lock needs it.
    await openPanelByKey(page, "KeyI", "settings");
    const security = page.locator('form[aria-label="Master password"]');
    await security.waitFor({ timeout: STATE_WAIT_MS });
    await security.getByLabel("New master password").fill(MASTER);
    await security.getByLabel("Repeat master password").fill(MASTER);
    // Set-up for the lock, not the flow under test (settings-page.test.js sets a master password too): the
    // button stands below the fold, and with this Chromium a pointer click there often lands on the card
    // below it, so the button takes the focus (else the I below would type into a cleared field) and is
    // pressed through the page.
    const save = security.getByRole("button", { name: "Save master password" });
    await save.focus();
    await save.evaluate((button) => button.click());
    await notices().getByText("The master password was updated securely.").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await bootstrap()).preferences.masterPasswordConfigured, true);
    await page.keyboard.press("KeyI");
    await waitFor(async () => (await security.count()) === 0, STATE_WAIT_MS, "the settings page to close");
    const b = await bootstrap();
    const door = b.floorPlan.segments.find((s) => s.kind === "door");
    const { gridWidth: w, gridDepth: d } = b.room;
    const line = door.gridZ - d / 2;
    const pose = { x: door.gridX + door.span / 2 - w / 2, z: line + 4, yaw: 0 };
    await standAt(pose);

    const dialog = page.locator('[role=dialog][aria-label="Configure door"]');
    await rightClickOpens({ x: pose.x, y: 1.4, z: line }, pose, dialog);
    await dialog.locator("input[name=label]").fill("Archive");
    await dialog.locator("input[name=lockOn]").check();
    assert.equal(await dialog.locator("select[name=lockedSide]").inputValue(), "positive");
    await dialog.locator("input[name=question]").fill("What color is the cabinet?");
    await dialog.locator("input[name=code]").fill("blue");
    await dialog.locator("input[name=minutes]").fill("2");
    await dialog.locator("input[name=masterPassword]").fill(MASTER);
    writeFileSync(join(artifacts, "door-dialog.png"), await page.screenshot());
    await dialog.getByRole("button", { name: "Save door settings" }).click();
    await notices().getByText("The door lock was stored in encrypted form.").waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "the door dialog to close");
    // The look comes back to the room; in it the menu would be for the crosshair, not for the pointer.
    await releaseLookOnceLocked(page);
    const locked = await bootstrap();
    assert.equal(locked.floorPlan.segments.find((s) => s.id === door.id).label, "Archive");
    const lock = locked.floorPlan.doorLocks.find((l) => l.segmentId === door.id);
    assert.deepEqual(
      [lock.lockedSide, lock.question, lock.timeoutSeconds],
      ["positive", "What color is the cabinet?", 120],
    );
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "door-labelled.png"), await page.screenshot());

    // Opened again, a changed question without a new code stays open with the hint.
    await rightClickOpens({ x: pose.x, y: 1.4, z: line }, pose, dialog);
    await dialog.locator("input[name=question]").fill("Which colour?");
    await dialog.getByRole("button", { name: "Save door settings" }).click();
    await dialog
      .locator("[role=alert]", {
        hasText: "Enter a new door code if you also want to change the side, question, or duration.",
      })
      .waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Escape");
    await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "Escape to close the door dialog");
    assert.equal((await bootstrap()).floorPlan.doorLocks[0].question, "What color is the cabinet?");

    // In look mode Enter passes the door the crosshair is on: the lock asks its question first. (The
    // world opens again first: the pointer moved over the dialog would turn the view on entering look.)
    await standAt(pose);
    await page.mouse.click(640, 400);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), STATE_WAIT_MS, "the mouse look");
    await page.keyboard.press("Enter");
    const asking = page.locator('[role=dialog][aria-label="Locked door"]');
    await asking.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await asking.locator("h2").innerText(), "What color is the cabinet?");
    await asking.locator("input[name=answer]").fill("red");
    await asking.getByRole("button", { name: "Open door" }).click();
    await asking.locator("[role=alert]", { hasText: "That answer is incorrect." }).waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "locked-door-wrong.png"), await page.screenshot());
    await asking.locator("input[name=answer]").fill("blue");
    await asking.getByRole("button", { name: "Open door" }).click();
    await waitFor(async () => (await asking.count()) === 0, STATE_WAIT_MS, "the locked-door dialog to close");
    const beyond = await waitFor(
      async () => {
        const now = (await bootstrap()).room;
        return now.playerZ < line ? now : null;
      },
      STATE_WAIT_MS,
      "the player beyond the door",
    );
    assert.ok(Math.abs(beyond.playerX - pose.x) < 0.05);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "locked-door-passed.png"), await page.screenshot());
  });

  it("a double-click in the floor plan beyond the locked door asks the lock's question first", async () => {
    const b = await bootstrap();
    const door = b.floorPlan.segments.find((s) => s.kind === "door");
    const { gridWidth: w, gridDepth: d } = b.room;
    const pose = { x: door.gridX + door.span / 2 - w / 2, z: door.gridZ - d / 2 + 4, yaw: 0 };
    await standAt(pose);
    await openPanelByKey(page, "KeyM", "floorPlan");
    const plan = page.locator(".vt-plan-editor svg.vt-plan");
    await plan.waitFor({ timeout: STATE_WAIT_MS });
    const beyond = { x: door.gridX + door.span / 2, z: door.gridZ - 3 };
    const asking = page.locator('[role=dialog][aria-label="Locked door"]');
    // Again within the one budget while the busy page has not taken it, at the place as the plan lies now.
    await doubleClickUntilShown(
      page,
      async () => {
        const rect = await plan.boundingBox();
        return { x: rect.x + (beyond.x / w) * rect.width, y: rect.y + (beyond.z / d) * rect.height };
      },
      asking,
      { taken: planTookDoubleClick(page) },
    );
    writeFileSync(join(artifacts, "locked-door-from-plan.png"), await page.screenshot());
    await asking.locator("input[name=answer]").fill("blue");
    await asking.getByRole("button", { name: "Open door" }).click();
    await waitFor(async () => (await asking.count()) === 0, STATE_WAIT_MS, "the locked-door dialog to close");
    await waitFor(
      async () => Math.abs((await bootstrap()).room.playerZ - (beyond.z - d / 2)) < 0.6,
      STATE_WAIT_MS,
      "the player at the chosen place beyond the door",
    );
    await page.keyboard.press("Escape");
    await waitFor(
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      STATE_WAIT_MS,
      "the editor to close",
    );
  });

  it("right click on the ceiling → its style and tint; the floor menu's new folder asks for its name", async () => {
    const pose = { x: 0, z: 10, yaw: 0 };
    await standAt(pose);
    const ceiling = page.locator('[role=dialog][aria-label="Ceiling surface"]');
    await rightClickUntilShown(page, { x: 640, y: 20 }, ceiling);
    await ceiling.locator("label", { hasText: "Wood Slats" }).click();
    writeFileSync(join(artifacts, "ceiling-dialog.png"), await page.screenshot());
    await ceiling.getByRole("button", { name: "Save ceiling surface" }).click();
    await notices()
      .getByText(/The ceiling style and color for .* were saved\./)
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await ceiling.count()) === 0, STATE_WAIT_MS, "the ceiling dialog to close");
    assert.equal((await bootstrap()).room.ceilingStyle, "wood_slats");

    await standAt(pose);
    const create = await openNewFolderDialog(page);
    const createButton = create.getByRole("button", { name: "Create folder" });
    assert.equal(await createButton.isDisabled(), true, "no name, no folder");
    await create.locator("input").fill("Project notes");
    await createButton.click();
    const created = notices().getByText(/Project notes was created in the active Vantarel workspace/);
    await created.waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await create.count()) === 0, STATE_WAIT_MS, "the create dialog to close");
    const boxes = (await bootstrap()).boxes;
    const made = boxes.find((box) => box.name === "Project notes" && box.managed);
    assert.ok(made);
    // The grid position the notice gives is followed by the object the new box stands beside.
    const nearest = boxes
      .filter((box) => box.id !== made.id)
      .sort(
        (a, b) =>
          Math.hypot(a.gridX - made.gridX, a.gridZ - made.gridZ) -
          Math.hypot(b.gridX - made.gridX, b.gridZ - made.gridZ),
      )[0];
    assert.match(
      await created.first().innerText(),
      new RegExp(
        `placed at grid position \\d+, \\d+\\. It stands beside ${nearest.name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\.`,
      ),
    );
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "managed-folder-created.png"), await page.screenshot());
  });

  it("right click on a window section → its wall colours: the side typed in and saved is the one the core keeps", async () => {
    const b = await bootstrap();
    const section = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-3"));
    assert.ok(section, "the room has an inner north wall section");
    await program.ipc("toggle_wall_window", { id: section.id, revision: section.revision });
    const { gridWidth: w, gridDepth: d } = b.room;
    const line = section.gridZ - d / 2;
    const pose = { x: section.gridX + 0.5 - w / 2, z: line + 4, yaw: 0 };
    await standAt(pose);

    const dialog = page.getByRole("dialog", { name: "Wall appearance" });
    await rightClickOpens({ x: pose.x, y: 1.6, z: line }, pose, dialog);
    assert.match(await dialog.innerText(), /Window wall/i);
    assert.match(await dialog.innerText(), /Wall colors/);
    const current = dialog.getByRole("textbox", { name: "South side · current side", exact: true });
    const other = dialog.getByRole("textbox", { name: "North side · other / outside", exact: true });
    assert.equal(await current.inputValue(), section.positiveColor.toUpperCase(), "the side the player faces");
    await current.fill("#336699");
    await other.fill("#CC8844");
    writeFileSync(join(artifacts, "window-wall-dialog.png"), await page.screenshot());
    await dialog.getByRole("button", { name: "Save both wall sides" }).click();
    await notices()
      .getByText("The inside and outside of the straight wall were saved.")
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "the dialog to close");
    const saved = (await bootstrap()).floorPlan.segments.find((s) => s.id === section.id);
    assert.equal(saved.kind, "window");
    assert.equal(saved.positiveColor.toUpperCase(), "#336699");
    assert.equal(saved.negativeColor.toUpperCase(), "#CC8844");
    await releaseLookOnceLocked(page);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "window-wall-saved.png"), await page.screenshot());
  });

  it("the floor material picker of the settings page changes the floor", async () => {
    await page.keyboard.press("Escape");
    await drawnFrame(page);
    await openPanelByKey(page, "KeyI", "settings");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const picker = settings.locator("fieldset[data-picker=floorMaterial]");
    await picker.scrollIntoViewIfNeeded();
    assert.equal(await picker.locator("input:checked").inputValue(), "solid");
    await picker.locator("label", { hasText: "Wood" }).click();
    assert.equal(await picker.locator("label.vt-chosen").innerText(), "Wood");
    writeFileSync(join(artifacts, "floor-material-picker.png"), await page.screenshot());
    await settings.getByRole("button", { name: "Save floor surface" }).click();
    await notices()
      .getByText(/The floor surface for .* was saved\./)
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await bootstrap()).room.floorMaterial, "wood");
    await page.keyboard.press("Escape");
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "floor-wood.png"), await page.screenshot());
    assert.deepEqual(pageErrors, []);
  });
});
