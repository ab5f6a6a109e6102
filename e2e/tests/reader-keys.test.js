// A reader opened in the room keeps the help's word, as a user meets it: with the reader open M, T and Q
// say why they wait; a click in the mouse look on the reader's Source button is that button's; one Escape
// closes the reader, the text's and the PDF's alike, also in the look; Enter closes the reader as well.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { tinyPdf } from "../support/pdf.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  drawnFrame,
  entriesNamed,
  openByEnter,
  openWorldAt,
  waitFor,
} from "../support/room.js";

const TEXT = "Reading notes.md";
const PDF = "Reading pages.pdf";
const POSE = { x: 0, z: 4, yaw: 0 };

let program;
let browser;
let page;
let look;
const pageErrors = [];

const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
const reader = () => page.locator(".vt-reader[role=dialog]");
const locked = () => page.evaluate(() => document.pointerLockElement !== null);

// A press on the room where no screen lies starts the look (the reader's screen fills the middle).
async function lookFromRoom() {
  if (await locked()) return;
  const at = await page.evaluate(() => {
    const canvas = document.getElementById("vantarel-scene");
    for (const [x, y] of [
      [40, 780],
      [1240, 780],
      [40, 60],
      [1240, 60],
      [640, 790],
    ]) {
      if (document.elementFromPoint(x, y) === canvas) return { x, y };
    }
    return null;
  });
  assert.ok(at, "some of the room shows beside the reader");
  await page.mouse.click(at.x, at.y);
  await waitFor(locked, STATE_WAIT_MS, "the mouse look");
  await drawnFrame(page);
}

// From the starting pose (the page shown afresh), selects the file's box and opens it with Enter in the
// look, as the help says.
async function openReader(name, shown) {
  await openWorldAt(page, program, POSE);
  look = await openByEnter(page, program, name, shown, async () => (await reader().count()) > 0);
  await drawnFrame(page);
}

// Turns the look until the crosshair (the window's middle) rests on `locator`.
async function aimOnto(locator) {
  for (let step = 0; step < 8; step += 1) {
    const box = await locator.boundingBox();
    const dx = box.x + box.width / 2 - 640;
    const dy = box.y + box.height / 2 - 400;
    if (Math.abs(dx) < box.width / 4 && Math.abs(dy) < box.height / 4) return;
    // About 1.15 window pixels of the scene for a pixel of the mouse; a little less, to come nearer only.
    await look.moveBy(dx * 0.8, dy * 0.8, 10);
    await drawnFrame(page);
  }
  throw new Error(`the crosshair did not come onto the control: ${JSON.stringify(await locator.boundingBox())}`);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  const x = room.gridWidth / 2;
  const z = room.gridDepth / 2 - 2;
  assert.ok(await createFileBoxOnFreeCell(program, TEXT, room.id, x - 2, z), "a free cell for the text");
  assert.ok(await createFileBoxOnFreeCell(program, PDF, room.id, x - 4, z), "a free cell for the PDF");
  writeFileSync(entriesNamed(program.documentsDir, TEXT)[0], "# Reading notes\n\nRead in the room.\n");
  writeFileSync(entriesNamed(program.documentsDir, PDF)[0], tinyPdf(2));
  await program.ipc("synchronize_managed_root", { forceRescan: false });
  await page.goto(program.url);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The size the reader's body text is drawn at on the window (its laid-out size times the screen's scale),
// against the interface's own body text size.
async function drawnTextSizes() {
  return page.evaluate(() => {
    const text = document.querySelector(".vt-reader-markdown p");
    const screen = text.closest(".vt-surface-page");
    const scale = screen ? screen.getBoundingClientRect().width / screen.offsetWidth : 1;
    return {
      drawn: parseFloat(getComputedStyle(text).fontSize) * scale,
      body: parseFloat(getComputedStyle(document.body).fontSize),
    };
  });
}

// Whether the reader itself is what the window shows near each corner of its frame and at its middle.
async function readerOnTop() {
  return page.evaluate(() => {
    const frame = document.querySelector(".vt-reader[role=dialog]");
    const r = frame.getBoundingClientRect();
    const points = [
      [0.15, 0.15],
      [0.85, 0.15],
      [0.15, 0.85],
      [0.85, 0.85],
      [0.5, 0.5],
    ].map(([fx, fy]) => [r.left + r.width * fx, r.top + r.height * fy]);
    return points
      .filter(([x, y]) => !frame.contains(document.elementFromPoint(x, y)))
      .map(([x, y]) => `${Math.round(x)},${Math.round(y)}: ${document.elementFromPoint(x, y)?.className}`);
  });
}

describe("a reader opened in the room", () => {
  it("is drawn readable, with nothing of the room over it", async () => {
    await openReader(TEXT, reader().locator(".vt-reader-markdown"));
    await waitFor(async () => (await reader().boundingBox())?.width > 0, STATE_WAIT_MS, "the reader drawn");
    const sizes = await drawnTextSizes();
    assert.ok(sizes.drawn >= sizes.body, `the text is drawn at ${sizes.drawn.toFixed(1)} px (${sizes.body} px)`);
    assert.deepEqual(await readerOnTop(), [], "the reader is what shows over its area");
    await shot("reader-readable.png");
  });

  it("says why M, T and Q wait while it is open", async () => {
    for (const key of ["M", "T", "Q"]) {
      await page.keyboard.press(`Key${key}`);
      await page
        .locator(".vt-notices")
        .getByText(`${key} waits while a reader is open · Esc or Enter closes the reader`)
        .waitFor({ timeout: STATE_WAIT_MS });
    }
    assert.equal(await page.locator("[data-panel]").count(), 0, "no panel opened");
    await shot("reader-key-waits.png");
  });

  it("takes a click in the look on its Source button", async () => {
    const source = reader().locator("button", { hasText: /^Source$/ });
    await lookFromRoom();
    await aimOnto(source);
    await page.mouse.down();
    await page.mouse.up();
    await waitFor(async () => (await source.getAttribute("aria-pressed")) === "true", STATE_WAIT_MS, "the source");
    await shot("reader-click-in-look.png");
  });

  it("closes with one Escape, also in the look", async () => {
    await lookFromRoom();
    await page.keyboard.press("Escape");
    await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
    // The mouse is given back with it: the room neither holds the pointer nor hides the cursor.
    const free = () =>
      page.evaluate(
        () =>
          document.pointerLockElement === null && document.getElementById("vantarel-scene")?.style.cursor !== "none",
      );
    await waitFor(free, STATE_WAIT_MS, "the look to end with the reader");
    await shot("reader-closed-by-escape.png");
  });

  it("closes with Enter", async () => {
    await openReader(TEXT, reader().locator(".vt-reader-markdown"));
    await page.keyboard.press("Enter");
    await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
  });

  it("a PDF closes with one Escape too", async () => {
    await openReader(PDF, page.locator('.vt-pdf-page[data-page="1"] .vt-pdf-text span').first());
    await lookFromRoom();
    await shot("pdf-reader-in-look.png");
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-pdf-reader").count()) === 0, STATE_WAIT_MS, "the PDF to close");
    assert.deepEqual(pageErrors, []);
  });
});
