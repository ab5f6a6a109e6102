// The keyboard as a new user meets it: a card or dialog with a text field takes the typing at once (F2's
// rename card, the new-folder dialog, a reader's Edit), and the focus goes back when it closes; Escape
// closes the top-most thing left once the mouse is free (a reader on its screen, a PDF, an opened box);
// a room key that an opened box holds back says so in the notice area; a reader opened while looking
// steeply up or down stands level before the player, wholly in view, its buttons free to click.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { tinyPdf } from "../support/pdf.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  lookControls,
  openNewFolderDialog,
  openWorld,
  openWorldAt,
  inWindow,
  releaseLook as releaseLookOf,
  rightClickUntilShown,
  screenInView,
  selectBoxByMenu,
  waitFor,
  pressUntilShown,
} from "../support/room.js";

const FILE_BOX = "Import help";
const FOLDER_BOX = "Getting started";

let program;
let browser;
let page;
let fixtures;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const releaseLook = () => releaseLookOf(page);
const reader = () => page.locator(".vt-reader[role=dialog]");
const openItemsButton = () => page.locator(".vt-open-items-button");
const focusMark = () => page.locator("[data-folder-focus]");
const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
// Where the keys go: the tag of the focused element, and whether it is the page itself.
const focusedTag = () => page.evaluate(() => document.activeElement?.tagName ?? "");
const locked = () => page.evaluate(() => document.pointerLockElement !== null);

// The player stands five metres in front of the box, facing it; the world is opened again.
async function standBefore(name) {
  const { room, boxes } = await bootstrap();
  const box = boxes.find((candidate) => candidate.name === name);
  assert.ok(box, `the default world holds "${name}"`);
  // The page's own save of its last move, sent as it unloads, may arrive after this pose: visited again.
  await openWorldAt(page, program, {
    roomId: room.id,
    x: box.gridX + 0.5 - room.gridWidth / 2,
    z: box.gridZ + 0.5 - room.gridDepth / 2 + 5,
    yaw: 0,
  });
}

const selectBox = (name) => selectBoxByMenu(page, program, name);

// How often the shown page's mouse look was taken or let go.
const lockChanges = () => page.evaluate(() => window.__lockChanges ?? 0);

// Escape as a user presses it until the thing closes: one may only let the mouse look go, also a look the
// room took again a moment before the press (as it does after a click on a screen).
async function escapeUntil(closed, what) {
  const deadline = Date.now() + STATE_WAIT_MS;
  for (;;) {
    const changes = await lockChanges();
    const wasLocked = await locked();
    await page.keyboard.press("Escape");
    if (wasLocked) await waitFor(async () => !(await locked()), STATE_WAIT_MS, "the mouse look to end");
    try {
      return await waitFor(closed, 3000, what);
    } catch (failure) {
      if ((!wasLocked && (await lockChanges()) === changes) || Date.now() > deadline) throw failure;
    }
  }
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.addInitScript(() => {
    document.addEventListener("pointerlockchange", () => {
      window.__lockChanges = (window.__lockChanges ?? 0) + 1;
    });
  });
  await page.goto(program.url);
  await openWorld(page);
  await standBefore(FILE_BOX);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (fixtures) rmSync(fixtures, { recursive: true, force: true });
});

describe("the focus of cards and dialogs", () => {
  it("F2 on a selected box opens its rename card with the name field taking the typing", async () => {
    await selectBox(FILE_BOX);
    await page.keyboard.press("F2");
    const card = page.locator(`.vt-card[aria-label="Rename real item ${FILE_BOX}"]`);
    await card.waitFor({ timeout: STATE_WAIT_MS });
    const field = card.locator("input");
    // The real name is read first; the field takes the focus once it can be edited.
    await waitFor(
      async () => (await field.isEnabled()) && (await focusedTag()) === "INPUT",
      STATE_WAIT_MS,
      "the name field's focus",
    );
    await page.keyboard.press("End");
    await page.keyboard.type(" typed");
    assert.match(await field.inputValue(), / typed$/);
    await shot("focus-rename-card.png");
    await page.keyboard.press("Escape");
    await waitFor(async () => (await card.count()) === 0, STATE_WAIT_MS, "the card to close");
    assert.notEqual(await focusedTag(), "INPUT", "the keys are the room's again");
  });

  it("the room menu's new-folder dialog takes the name as it is typed, and gives the keys back", async () => {
    await releaseLook();
    const dialog = await openNewFolderDialog(page);
    await waitFor(async () => (await focusedTag()) === "INPUT", STATE_WAIT_MS, "the name field's focus");
    await page.keyboard.type("Typed folder");
    assert.equal(await dialog.locator("input").first().inputValue(), "Typed folder");
    await shot("focus-new-folder-dialog.png");
    await page.keyboard.press("Escape");
    await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "the dialog to close");
    assert.notEqual(await focusedTag(), "INPUT");
  });

  it("Edit in a reader puts the typing in its text, and Escape closes the reader on its screen", async () => {
    await selectBox(FILE_BOX);
    await page.keyboard.press("Enter");
    await reader().locator(".vt-reader-markdown").waitFor({ timeout: STATE_WAIT_MS });
    await screenInView(page, page.locator(".vt-surface-page", { has: reader() }));
    await reader()
      .locator("button", { hasText: /^Edit$/ })
      .click();
    const area = reader().locator("textarea");
    await area.waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(async () => (await focusedTag()) === "TEXTAREA", STATE_WAIT_MS, "the text's focus");
    await page.keyboard.type("Typed at once");
    assert.match(await area.inputValue(), /Typed at once/);
    await shot("focus-reader-edit.png");
    await reader()
      .locator("button", { hasText: /^Cancel$/ })
      .click();
    await waitFor(async () => (await area.count()) === 0, STATE_WAIT_MS, "editing to end");
    await escapeUntil(async () => (await reader().count()) === 0, "the reader to close");
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the item to close",
    );
  });
});

describe("Escape and the keys an opened box holds back", () => {
  it("a PDF reader closes with Escape, as its footer says", async () => {
    fixtures = mkdtempSync(join(tmpdir(), "vantarel-pdf-"));
    const pdf = join(fixtures, "escape.pdf");
    writeFileSync(pdf, tinyPdf(2));
    const response = await fetch(program.origin + "/test/dialogs", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Vantarel-Token": program.token },
      body: JSON.stringify([{ kind: "file", path: pdf }]),
    });
    assert.equal(response.status, 200);
    await releaseLook();
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await rightClickUntilShown(page, { x: 300, y: 700 }, menu);
    await menu.locator("button", { hasText: "Add file" }).first().click();
    await waitFor(
      async () => (await bootstrap()).boxes.some((candidate) => candidate.name === "escape.pdf"),
      STATE_WAIT_MS,
      "the PDF's box",
    );
    // The new box is selected: Enter opens it.
    await waitFor(async () => (await menu.count()) === 0, STATE_WAIT_MS, "the menu to close");
    await page.keyboard.press("Enter");
    const position = page.locator(".vt-pdf-position");
    await waitFor(async () => /of 2/.test((await position.allInnerTexts()).join("")), STATE_WAIT_MS, "the PDF reader");
    assert.match(await page.locator(".vt-pdf-reader").innerText(), /Esc closes/);
    await shot("escape-pdf-open.png");
    await escapeUntil(async () => (await page.locator(".vt-pdf-reader").count()) === 0, "the PDF reader to close");
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the item to close",
    );
    await shot("escape-pdf-closed.png");
  });

  it("with a box open, T says why it waits and Escape closes the box", async () => {
    await standBefore(FOLDER_BOX);
    await selectBox(FOLDER_BOX);
    await page.keyboard.press("Enter");
    await waitFor(async () => (await focusMark().count()) === 1, STATE_WAIT_MS, "the box to open");
    await page.keyboard.press("KeyT");
    await page
      .locator(".vt-notices")
      .getByText("T waits while a box is open · Esc closes the box")
      .waitFor({ timeout: STATE_WAIT_MS });
    await shot("opened-box-key-waits.png");
    await escapeUntil(async () => (await focusMark().count()) === 0, "the box to close");
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the box's item to close",
    );
    await shot("opened-box-escape-closed.png");
    assert.deepEqual(pageErrors, []);
  });
});

describe("readers in view", () => {
  // Down comes first: the document the Edit test above opened is opened again, in a room that now holds
  // the PDF's box where the screen would stand.
  for (const [direction, dy] of [
    ["down", 600],
    ["up", -600],
  ]) {
    it(`a reader opened while looking steeply ${direction} stands upright before the player, wholly in view, its buttons free`, async () => {
      await standBefore(FILE_BOX);
      await selectBox(FILE_BOX);
      const look = lookControls(page);
      await look.enterLook();
      await look.moveBy(0, dy, 20);
      await shot(`reader-in-view-before-${direction}.png`);
      // Enter again within the one budget if the busy room missed it.
      await pressUntilShown(page, () => page.keyboard.press("Enter"), reader().locator(".vt-reader-markdown"), {
        what: "Enter",
        taken: async () => (await reader().count()) > 0,
      });
      const screen = page.locator(".vt-surface-page", { has: reader() });
      const handle = screen.locator(".vt-surface-move");
      // No step back: the screen stands wholly in view as it opens.
      const page3d = await screenInView(page, screen, 0).catch(async (failure) => {
        await shot(`reader-in-view-${direction}-failed.png`);
        throw new Error(`${failure.message}: ${JSON.stringify(await screen.boundingBox())}`);
      });
      assert.ok(inWindow(page3d), `the screen is wholly in view: ${JSON.stringify(page3d)}`);
      const grip = await handle.boundingBox();
      assert.ok(inWindow(grip), `the move handle is in view: ${JSON.stringify(grip)}`);
      assert.ok(grip.y + grip.height <= page3d.y + 1, "the move handle stands above the screen, off its controls");
      // Seen square on and upright, the screen keeps its own shape (4.9 × 3.55 m); seen at a slant or
      // tilted, its outline would be another.
      const shape = page3d.width / page3d.height;
      assert.ok(Math.abs(shape / (4.9 / 3.55) - 1) < 0.06, `the screen is seen square on (${shape.toFixed(3)})`);
      // In the world: the item's screen stands before the player's place, facing them.
      const b = await bootstrap();
      const { items } = await program.ipc("load_workspace_session", { worldId: b.room.id });
      const box = b.boxes.find((candidate) => candidate.name === FILE_BOX);
      const item = items.find((candidate) => candidate.objectId === box.id && candidate.lifecycleStatus === "open");
      assert.ok(item?.transform, "the document's screen has its place");
      const t = item.transform;
      const ahead = { x: -Math.sin(t.rotationY), z: -Math.cos(t.rotationY) };
      const depth = (t.x - b.room.playerX) * ahead.x + (t.z - b.room.playerZ) * ahead.z;
      const sideways = (t.x - b.room.playerX) * -ahead.z + (t.z - b.room.playerZ) * ahead.x;
      assert.ok(
        depth >= 2.5 && depth <= 9 && Math.abs(sideways) <= 2.5,
        `the screen faces the player: ${depth}, ${sideways}`,
      );
      // The look let go, a user clicks the reader's own buttons.
      await shot(`reader-in-view-${direction}.png`);
      const source = reader().locator("button", { hasText: /^Source$/ });
      await source.click({ timeout: STATE_WAIT_MS });
      await waitFor(
        async () => (await source.getAttribute("aria-pressed")) === "true",
        STATE_WAIT_MS,
        "the source view",
      );
      await reader().locator('button[aria-label="Close document"]').click({ timeout: STATE_WAIT_MS });
      await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
      assert.deepEqual(pageErrors, []);
    });
  }
});
