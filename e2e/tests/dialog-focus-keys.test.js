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
  releaseLook as releaseLookOf,
  selectBoxByMenu,
  waitFor,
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
  await program.ipc("save_player_pose", {
    roomId: room.id,
    x: box.gridX + 0.5 - room.gridWidth / 2,
    z: box.gridZ + 0.5 - room.gridDepth / 2 + 5,
    yaw: 0,
  });
  await page.goto("about:blank");
  await page.goto(program.url);
  await openWorld(page);
}

const selectBox = (name) => selectBoxByMenu(page, program, name);

const inView = (box) => box && box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 800;

// A new screen stands wholly in view and has stopped moving (its place and the turn towards it arrived).
async function screenSettled(screen) {
  let last = null;
  await waitFor(
    async () => {
      const box = await screen.boundingBox();
      const same = last && box && ["x", "y", "width", "height"].every((k) => Math.abs(box[k] - last[k]) < 0.5);
      last = box;
      return inView(box) && same;
    },
    10000,
    "the screen to stand still in view",
  );
}

// Escape lets a mouse look go that is on (the look resumes a moment after the room gets the keys back).
async function letLookGo() {
  await page.waitForTimeout(300);
  if (!(await locked())) return;
  await page.keyboard.press("Escape");
  await waitFor(async () => !(await locked()), 5000, "the mouse look to end");
}

// Escape as a user presses it until the thing closes: the first may only let the mouse look go.
async function escapeUntil(closed, what) {
  for (let press = 1; press <= 2; press += 1) {
    const wasLocked = await locked();
    await page.keyboard.press("Escape");
    if (wasLocked) await waitFor(async () => !(await locked()), STATE_WAIT_MS, "the mouse look to end");
    try {
      return await waitFor(closed, 3000, what);
    } catch (failure) {
      if (!wasLocked || press === 2) throw failure;
    }
  }
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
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
    await screenSettled(page.locator(".vt-surface-page", { has: reader() }));
    await letLookGo();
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
    await page.mouse.click(300, 700, { button: "right" });
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await menu.waitFor({ timeout: STATE_WAIT_MS });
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
  for (const [direction, dy] of [
    ["down", 600],
    ["up", -600],
  ]) {
    it(`a reader opened while looking steeply ${direction} is wholly in view and its buttons take clicks`, async () => {
      await standBefore(FILE_BOX);
      await selectBox(FILE_BOX);
      const look = lookControls(page);
      await look.enterLook();
      await look.moveBy(0, dy, 20);
      await shot(`reader-in-view-before-${direction}.png`);
      await page.keyboard.press("Enter");
      await reader().locator(".vt-reader-markdown").waitFor({ timeout: 10000 });
      const screen = page.locator(".vt-surface-page", { has: reader() });
      const handle = screen.locator(".vt-surface-move");
      await waitFor(
        async () => inView(await screen.boundingBox()) && inView(await handle.boundingBox()),
        10000,
        "the screen and its move handle wholly in view",
      ).catch(async (failure) => {
        await shot(`reader-in-view-${direction}-failed.png`);
        const boxes = JSON.stringify([await screen.boundingBox(), await handle.boundingBox()]);
        throw new Error(`${failure.message}: ${boxes}`);
      });
      // A user lets the look go and clicks the reader's own buttons.
      await letLookGo();
      await shot(`reader-in-view-${direction}.png`);
      const source = reader().locator("button", { hasText: /^Source$/ });
      await source.click({ timeout: 5000 });
      await waitFor(async () => (await source.getAttribute("aria-pressed")) === "true", 5000, "the source view");
      await reader().locator('button[aria-label="Close document"]').click({ timeout: 5000 });
      await waitFor(async () => (await reader().count()) === 0, 5000, "the reader to close");
    });
  }
});
