// Opening and reading, tried as a new user would: Enter on the "Import help" box opens its Markdown
// guide in the reader's preview; Edit, typing and Ctrl+S write the file below the Documents folder;
// the status bar counts "Open items (1)", the list closes it again; a document left open comes back
// after a reload with its unsaved edits as a recovery draft. Prints the time from Enter to the shown
// document.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { tinyPdf } from "../support/pdf.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  closingSince,
  doubleClickUntilShown,
  drawnFrame,
  entriesNamed,
  hangPoster,
  openWorld,
  openWorldAt,
  openingSince,
  pageCalls,
  pressUntilShown,
  rightClickUntilShown,
  screenPoint,
  selectBoxByMenu,
  screenInView,
  waitFor,
  releaseLook as releaseLookOf,
} from "../support/room.js";

const BOX_NAME = "Import help";
const FILE_NAME = "AI_WORLD_BUILD_GUIDE.md";

let program;
let browser;
let page;
// The page's calls to the core, once the page exists.
let calls;
const pageErrors = [];

async function bootstrap() {
  const state = await program.ipc("get_bootstrap");
  return state.bootstrap;
}

const releaseLook = () => releaseLookOf(page);
// A screen opened in the room stands wholly in view before the player; the look is let go to click on it.
const screenShows = () => screenInView(page, page.locator(".vt-surface-page").last());

// The box is selected through its menu (a right click on it), the menu closed again with Escape.
const selectBox = (name = BOX_NAME) => selectBoxByMenu(page, program, name);

const reader = () => page.locator(".vt-reader[role=dialog]");

// Enter on the selected box or the opened box's focus until `shown`, again within the one budget only while
// the busy room has not taken it (`taken`: by default, it began to open nothing): a second Enter on a box
// already opening would close it, and on a box closing would open it again.
const enterUntilShown = (shown, taken = openingSince(page)) =>
  pressUntilShown(page, () => page.keyboard.press("Enter"), shown, { what: "Enter", taken });
const openItemsButton = () => page.locator(".vt-open-items-button");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // The terminal poster's shell: a plain POSIX shell in a home of its own.
  process.env.SHELL = "/bin/sh";
  process.env.HOME = mkdtempSync(join(tmpdir(), "vantarel-home-"));
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  calls = pageCalls(page);

  const index = await program.ipc("get_startup_index");
  const worldId = index.lastOpenedWorldId || index.worlds[0].id;
  const first = await bootstrap();
  const box = first.boxes.find((candidate) => candidate.name === BOX_NAME);
  assert.ok(box, `the default world holds "${BOX_NAME}"`);
  await standBefore(box, worldId);
  await page.goto(program.url);
  await openWorld(page);
});

// The player stands five metres in front of the box, facing it, from the next time the world opens.
async function standBefore(box, worldId) {
  const { room } = await bootstrap();
  await program.ipc("save_player_pose", {
    roomId: worldId ?? room.id,
    x: box.gridX + 0.5 - room.gridWidth / 2,
    z: box.gridZ + 0.5 - room.gridDepth / 2 + 5,
    yaw: 0,
  });
}

let fixtures;

after(async () => {
  await browser?.close();
  await program?.stop();
  if (fixtures) rmSync(fixtures, { recursive: true, force: true });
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

describe("opening and reading", () => {
  it(`Enter on "${BOX_NAME}" shows its guide in the Markdown preview`, async () => {
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the empty count",
    );
    await selectBox();
    const started = Date.now();
    await enterUntilShown(reader().locator(".vt-reader-markdown h1"));
    console.log(`Enter on a text box to the rendered document: ${Date.now() - started} ms`);
    // The document stands on its screen in the room, before the player.
    const screen = page.locator(".vt-surface-page");
    assert.equal(await screen.count(), 1);
    assert.equal(await screen.locator(".vt-reader[role=dialog]").count(), 1);
    await screenShows();
    assert.equal(await reader().getAttribute("aria-label"), `Editable managed document ${FILE_NAME}`);
    assert.match(await reader().locator("h1").first().innerText(), /Vantarel default world template/);
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    writeFileSync(join(artifacts, "reader-preview.png"), await page.screenshot());
  });

  it("Edit, typing and Ctrl+S write the file below the Documents folder", async () => {
    await reader()
      .locator("button", { hasText: /^Edit$/ })
      .click();
    const area = reader().locator("textarea");
    await area.waitFor({ timeout: STATE_WAIT_MS });
    await area.press("Control+End");
    await area.type("\nWritten in the reader.\n");
    await reader().getByText("Unsaved changes").waitFor({ timeout: STATE_WAIT_MS });
    await area.press("Control+s");
    await reader().getByText("Saved", { exact: true }).waitFor({ timeout: STATE_WAIT_MS });
    const [file] = entriesNamed(program.documentsDir, FILE_NAME);
    assert.ok(file, "the guide lies below the Documents folder");
    assert.match(readFileSync(file, "utf8"), /Written in the reader\.\n$/);
    writeFileSync(join(artifacts, "reader-saved.png"), await page.screenshot());
  });

  it('"Open items (1)" lists the document, and its Close ends it', async () => {
    await openItemsButton().click();
    const list = page.locator('[role=dialog][aria-label="Open items"]');
    await list.waitFor({ timeout: STATE_WAIT_MS });
    const row = list.locator(".vt-open-item");
    assert.equal(await row.count(), 1);
    assert.match(await row.innerText(), new RegExp(`${FILE_NAME}|${BOX_NAME}`));
    assert.match(await row.innerText(), /Active/);
    writeFileSync(join(artifacts, "open-items.png"), await page.screenshot());
    // Suspended, the document gives way to its placeholder until it is resumed.
    await row.locator("button", { hasText: /^Suspend$/ }).click();
    await waitFor(async () => /Suspended/.test(await row.innerText()), STATE_WAIT_MS, "the suspended row");
    await page.keyboard.press("Escape");
    const placeholder = page.locator(".vt-item-placeholder[role=status]");
    await placeholder.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(
      await placeholder.innerText(),
      /This item is still open\. Its heavy renderer is suspended to save resources\./,
    );
    writeFileSync(join(artifacts, "item-suspended.png"), await page.screenshot());
    await openItemsButton().click();
    await list.waitFor({ timeout: STATE_WAIT_MS });
    await row.locator("button", { hasText: /^Resume$/ }).click();
    await reader().waitFor({ timeout: STATE_WAIT_MS });
    await openItemsButton().click();
    await list.waitFor({ timeout: STATE_WAIT_MS });
    await row.locator("button", { hasText: /^Close$/ }).click();
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the item to close",
    );
    assert.equal(await list.locator(".vt-open-item").count(), 0);
    assert.match(await list.innerText(), /No items are open in this world\./);
    await page.keyboard.press("Escape");
    await waitFor(async () => (await list.count()) === 0, STATE_WAIT_MS, "the list to close");
    const session = await program.ipc("load_workspace_session", {
      worldId: (await bootstrap()).room.id,
    });
    assert.equal(session.items.length, 0);
  });

  it("a document left with unsaved edits comes back after a reload with its recovery draft", async () => {
    await selectBox();
    await enterUntilShown(reader().locator(".vt-reader-markdown"));
    await screenShows();
    await reader()
      .locator("button", { hasText: /^Edit$/ })
      .click();
    const area = reader().locator("textarea");
    await area.press("Control+End");
    await area.type("\nNot saved yet.");
    const worldId = (await bootstrap()).room.id;
    await waitFor(
      async () => (await program.ipc("load_workspace_recovery_drafts", { worldId })).length === 1,
      STATE_WAIT_MS,
      "the recovery draft",
    );
    page.once("dialog", (dialog) => void dialog.accept());
    await page.reload();
    await openWorld(page);
    await reader().locator(".vt-reader-recovery").waitFor({ timeout: STATE_WAIT_MS });
    await screenShows();
    assert.match(await reader().locator("textarea").inputValue(), /Not saved yet\.$/);
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    writeFileSync(join(artifacts, "reader-recovered.png"), await page.screenshot());
    await reader()
      .locator(".vt-reader-recovery button", { hasText: /^Discard$/ })
      .click();
    await waitFor(
      async () => (await program.ipc("load_workspace_recovery_drafts", { worldId })).length === 0,
      STATE_WAIT_MS,
      "the draft to go",
    );
    // On its screen, the reader closes with ×; its item goes with it.
    await reader().locator('button[aria-label="Close document"]').click();
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the item to close",
    );
  });
});

describe("opening a box", () => {
  const FOLDER_BOX = "Getting started";
  const focusMark = () => page.locator("[data-folder-focus]");
  // What the opened box's focus shows: its kind and name.
  const focusShown = () => focusMark().evaluate((node) => `${node.dataset.folderFocus} ${node.textContent}`);

  it(`Enter on "${FOLDER_BOX}" opens its lid and shows its entries; Tab and Enter open a file`, async () => {
    const box = (await bootstrap()).boxes.find((candidate) => candidate.name === FOLDER_BOX);
    await standBefore(box);
    await page.reload();
    await openWorld(page);
    await selectBox(FOLDER_BOX);
    const views = calls.count("get_folder_view");
    await enterUntilShown(async () => (await focusMark().count()) === 1);
    assert.equal(await focusMark().getAttribute("data-folder-focus"), "box");
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    // Tab moves through the box's entries once they are shown.
    await calls.answeredMore("get_folder_view", views);
    writeFileSync(join(artifacts, "box-opened.png"), await page.screenshot());

    await page.keyboard.press("Tab");
    await waitFor(
      async () => (await focusMark().getAttribute("data-folder-focus")) === "file",
      STATE_WAIT_MS,
      "the file focus",
    );
    assert.equal(await focusMark().innerText(), "Example note.md");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-entry-focused.png"), await page.screenshot());
    await enterUntilShown(reader().locator(".vt-reader-markdown"));
    await screenShows();
    assert.equal(await reader().locator("h2").innerText(), "Example note.md");
    assert.equal(await openItemsButton().innerText(), "Open items (2)");
    writeFileSync(join(artifacts, "box-file-reader.png"), await page.screenshot());
  });

  it("× closes the document; Tab back to the box and Enter closes it", async () => {
    // On its screen in the room, Escape is the room's (it ends the mouse look); × closes the reader.
    await reader().locator('button[aria-label="Close document"]').click();
    await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    await page.keyboard.press("Tab");
    await waitFor(
      async () => (await focusMark().getAttribute("data-folder-focus")) === "box",
      STATE_WAIT_MS,
      "the box focus",
    );
    await enterUntilShown(async () => (await focusMark().count()) === 0, closingSince(page));
    assert.equal(await openItemsButton().innerText(), "Open items (0)");
    const session = await program.ipc("load_workspace_session", {
      worldId: (await bootstrap()).room.id,
    });
    assert.equal(session.items.length, 0);
    writeFileSync(join(artifacts, "box-closed.png"), await page.screenshot());
    assert.deepEqual(pageErrors, []);
  });

  it("F in the opened managed box makes a numbered folder on disk and focuses it", async () => {
    await selectBox(FOLDER_BOX);
    const views = calls.count("get_folder_view");
    await enterUntilShown(async () => (await focusMark().count()) === 1);
    // The keys act on the box's entries once they are shown, and while no other page of them is coming.
    await calls.answeredMore("get_folder_view", views);
    await calls.answered();
    await page.keyboard.press("KeyF");
    await waitFor(
      async () => (await focusMark().getAttribute("data-folder-focus")) === "directory",
      STATE_WAIT_MS,
      "the new folder's focus",
    );
    const name = await focusMark().innerText();
    const [made] = entriesNamed(join(program.home, "documents"), name, { foldersOnly: true });
    assert.ok(made, `the folder "${name}" exists below the Documents folder`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-new-folder.png"), await page.screenshot());
    for (let step = 0; step < 12 && (await focusMark().getAttribute("data-folder-focus")) !== "box"; step += 1) {
      const was = await focusShown();
      await page.keyboard.press("Tab");
      await waitFor(async () => (await focusShown()) !== was, STATE_WAIT_MS, "the focus to move on");
    }
    await enterUntilShown(async () => (await focusMark().count()) === 0, closingSince(page));
    assert.deepEqual(pageErrors, []);
  });

  it("a box standing in a cabinet is first taken out beside it, then opens", async () => {
    const b = await bootstrap();
    const box = b.boxes.find((candidate) => candidate.name === FOLDER_BOX);
    // A cabinet on the first free stretch of floor, the box on its lowest shelf.
    let cabinet = null;
    for (let z = 2; z < b.room.gridDepth - 6 && !cabinet; z += 3)
      for (let x = 3; x < b.room.gridWidth - 8 && !cabinet; x += 2)
        cabinet = await program
          .ipc("add_storage_container", { roomId: b.room.id, kind: "cabinet", gridX: x, gridZ: z })
          .catch(() => null);
    assert.ok(cabinet, "a cabinet found a free place");
    const shelved = await program.ipc("move_box", {
      id: box.id,
      gridX: cabinet.gridX,
      gridY: 0,
      gridZ: cabinet.gridZ,
      rotationQuarterTurns: 0,
      revision: box.revision,
    });
    await standBefore(shelved);
    await page.reload();
    await openWorld(page);
    await selectBox(FOLDER_BOX);
    // Taken once the page asks for the box to come out of its cabinet, on its way to opening.
    await enterUntilShown(async () => (await focusMark().count()) === 1, openingSince(page, "move_box"));
    const moved = (await bootstrap()).boxes.find((candidate) => candidate.id === box.id);
    // On the floor beside the cabinet, in line with its shelf, one or two cells away from it.
    const beside = [2, 1].flatMap((gap) => [
      [cabinet.gridX - gap - 1, cabinet.gridZ],
      [cabinet.gridX + 4 + gap, cabinet.gridZ],
      [cabinet.gridX, cabinet.gridZ - gap - 1],
      [cabinet.gridX, cabinet.gridZ + 1 + gap],
    ]);
    assert.equal(moved.gridY, 0);
    assert.ok(
      beside.some(([x, z]) => moved.gridX === x && moved.gridZ === z),
      `the box stands beside the cabinet, at ${moved.gridX}, ${moved.gridZ}`,
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-taken-out-of-cabinet.png"), await page.screenshot());
    await enterUntilShown(async () => (await focusMark().count()) === 0, closingSince(page));
    await program.ipc("remove_cabinet", { id: cabinet.id, revision: cabinet.revision });
    assert.deepEqual(pageErrors, []);
  });
});

describe("reading a PDF", () => {
  it('a PDF added through the file dialog opens with Enter and reads "Page 1 of 3"', async () => {
    fixtures = mkdtempSync(join(tmpdir(), "vantarel-pdf-"));
    const pdf = join(fixtures, "three pages.pdf");
    writeFileSync(pdf, tinyPdf(3));
    await post("/test/dialogs", [{ kind: "file", path: pdf }]);
    await releaseLook();
    const menu = page.locator('.vt-card[aria-label="Room menu"]');
    await rightClickUntilShown(page, { x: 300, y: 700 }, menu);
    await menu.locator("button", { hasText: "Add file" }).first().click();
    const box = await waitFor(
      async () => (await bootstrap()).boxes.find((candidate) => candidate.name === "three pages.pdf"),
      STATE_WAIT_MS,
      "the PDF's box",
    );
    // A new box is selected.
    await calls.answered();
    await releaseLook();
    const started = Date.now();
    const position = page.locator(".vt-pdf-position");
    await enterUntilShown(async () => (await position.count()) === 1 && /of 3/.test(await position.innerText()));
    await page.locator('.vt-pdf-page[data-page="1"] .vt-pdf-text span').first().waitFor({ timeout: STATE_WAIT_MS });
    console.log(`Enter on a PDF box to its first page: ${Date.now() - started} ms`);
    await screenShows();
    assert.match(await position.innerText(), /^Page 1 of 3 · 0%$/);
    assert.equal(await page.locator(".vt-pdf-reader").getAttribute("aria-label"), "Read-only PDF three pages.pdf");
    assert.match(await page.locator('.vt-pdf-page[data-page="1"]').innerText(), /Page 1/);
    writeFileSync(join(artifacts, "pdf-reader.png"), await page.screenshot());
    // The pages not drawn yet stand in the first page's shape (US Letter here), so drawing them moves
    // nothing: the end the wheel or End reaches stays the end.
    const length = () => page.locator(".vt-pdf-body").evaluate((body) => body.scrollHeight);
    const laidOut = await length();
    // The PDF stands on its screen before the player: the wheel over the room, with the crosshair on the
    // screen, scrolls it to its last page; × closes it.
    await page.mouse.move(900, 740);
    // The wheel turned on until the last page shows (a turn the busy page has not taken yet scrolls later).
    const onLastPage = async () => /^Page 3 of 3/.test(await position.innerText());
    await waitFor(
      async () => {
        if (await onLastPage()) return true;
        await page.mouse.wheel(0, 900);
        await drawnFrame(page);
        return onLastPage();
      },
      STATE_WAIT_MS,
      "the wheel to reach the last page",
    );
    await waitFor(async () => /^Page 3 of 3/.test(await position.innerText()), STATE_WAIT_MS, "the last page");
    await page.locator('.vt-pdf-page[data-page="3"] .vt-pdf-text span').first().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await length(), laidOut, "drawing the later pages changed the document's length");
    writeFileSync(join(artifacts, "pdf-reader-wheel.png"), await page.screenshot());
    await page.locator('button[aria-label="Close PDF"]').click();
    await waitFor(
      async () => (await page.locator(".vt-pdf-reader").count()) === 0,
      STATE_WAIT_MS,
      "the reader to close",
    );
    assert.equal(await openItemsButton().innerText(), "Open items (0)");
    assert.ok(box);
    assert.deepEqual(pageErrors, []);
  });
});

describe("a terminal poster", () => {
  it("double-click → safety warning → confirm → a command's output shows → Stop", async () => {
    const b = await bootstrap();
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-2"));
    assert.ok(wall, "the room has an inner north wall");
    const poster = await hangPoster(program, wall, { kind: "terminal", title: "Shell" });
    assert.ok(poster.id);
    const pose = {
      x: wall.gridX + 0.5 - b.room.gridWidth / 2,
      z: wall.gridZ - b.room.gridDepth / 2 + 4,
      yaw: 0,
    };
    await openWorldAt(page, program, pose);
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - b.room.gridDepth / 2 },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    writeFileSync(join(artifacts, "terminal-poster.png"), await page.screenshot());
    const terminal = page.locator('.vt-terminal[aria-label="PowerShell terminal: Shell"]');
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, at, terminal, { taken: openingSince(page) });
    const warning = terminal.locator("[role=alertdialog]");
    await warning.waitFor({ timeout: STATE_WAIT_MS });
    // The terminal stands on its screen before the wall, all of it in view.
    await screenShows();
    assert.match(await warning.innerText(), /PowerShell can make real changes to this computer/);
    writeFileSync(join(artifacts, "terminal-warning.png"), await page.screenshot());
    await warning.locator("button", { hasText: "I understand — Start PowerShell" }).click();
    await terminal
      .locator("button", { hasText: /^Stop$/ })
      .and(page.locator(":enabled"))
      .waitFor({ timeout: STATE_WAIT_MS });
    await terminal.locator(".xterm-helper-textarea").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await terminal.locator(".xterm-helper-textarea").focus();
    await page.keyboard.type("echo vt-$((40+2))\n");
    const rows = terminal.locator(".xterm-rows");
    await waitFor(async () => /^vt-42\s*$/m.test(await rows.innerText()), STATE_WAIT_MS, "the command's output");
    writeFileSync(join(artifacts, "terminal-output.png"), await page.screenshot());
    assert.equal(await openItemsButton().innerText(), "Open items (1)");

    // Open in 2D lifts the same session into a layer over the room; Return to 3D hangs it back.
    await terminal.locator("button", { hasText: /^Open in 2D$/ }).click();
    const lifted = page.locator(".vt-terminal-2d-layer .vt-terminal");
    await lifted.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await lifted.locator(".xterm-rows").innerText(), /^vt-42\s*$/m);
    writeFileSync(join(artifacts, "terminal-2d.png"), await page.screenshot());
    await lifted.locator("button", { hasText: /^Return to 3D$/ }).click();
    await waitFor(
      async () => (await page.locator(".vt-terminal-2d-layer").count()) === 0,
      STATE_WAIT_MS,
      "the 2D layer to go",
    );
    await page.locator(".vt-surface-page .vt-terminal").waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await rows.innerText(), /^vt-42\s*$/m);

    // Figures: output throughput into the widget on its screen and in 2D, and keystroke to echo through
    // the loopback host. The command is typed fast: its keys reach the shell in the order typed.
    const big = join(process.env.HOME, "eight-mib.txt");
    writeFileSync(big, `${"0123456789abcdef".repeat(4)}\n`.repeat((8 * 1024 * 1024) / 65));
    const catThrough = async (where) => {
      await terminal.locator(".xterm-helper-textarea").focus();
      await page.keyboard.type(`clear; cat '${big}'; echo done-$((${where.length}+1))\n`);
      const started = Date.now();
      const done = new RegExp(`^done-${where.length + 1}\\s*$`, "m");
      await waitFor(async () => done.test(await rows.innerText()), STATE_WAIT_MS, `the file's end ${where}`);
      const seconds = (Date.now() - started) / 1000;
      console.log(
        `terminal output into the widget ${where}: ${(8 / seconds).toFixed(2)} MB/s (8 MiB in ${seconds.toFixed(2)} s)`,
      );
    };
    await catThrough("on its screen");
    writeFileSync(join(artifacts, "terminal-output-screen.png"), await page.screenshot());
    await terminal.locator("button", { hasText: /^Open in 2D$/ }).click();
    await lifted.waitFor({ timeout: STATE_WAIT_MS });
    await catThrough("in 2D");
    await page.keyboard.type("clear\n");
    const shownLines = () =>
      rows.evaluate((node) => [...node.children].map((row) => row.textContent.trimEnd()).filter(Boolean));
    await waitFor(async () => (await shownLines()).length <= 1, STATE_WAIT_MS, "the cleared screen");
    const lastLine = async () => (await shownLines()).at(-1) ?? "";
    const samples = [];
    for (let i = 1; i <= 40; i += 1) {
      const t0 = performance.now();
      await page.keyboard.press("KeyX");
      for (;;) {
        if ((await lastLine()).endsWith("x".repeat(i))) break;
        if (performance.now() - t0 > STATE_WAIT_MS) throw new Error(`no echo for keystroke ${i}`);
      }
      samples.push(performance.now() - t0);
    }
    samples.sort((a, b) => a - b);
    const quantile = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))].toFixed(1);
    console.log(`keystroke to echo through the loopback host: p50 ${quantile(0.5)} ms, p99 ${quantile(0.99)} ms`);
    await page.keyboard.press("Control+KeyU");
    await terminal.locator("button", { hasText: /^Stop$/ }).click();
    await terminal
      .getByText("The terminal is stopped. Restart it to create a new temporary session.")
      .waitFor({ timeout: STATE_WAIT_MS });
    await terminal.locator("button", { hasText: /^Close$/ }).click();
    await waitFor(async () => (await terminal.count()) === 0, STATE_WAIT_MS, "the terminal to close");
    assert.equal(await openItemsButton().innerText(), "Open items (0)");
    assert.deepEqual(pageErrors, []);
  });
});

describe("a display poster", () => {
  it("hangs on the wall and opens in the poster viewer with a double-click", async () => {
    const b = await bootstrap();
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-6"));
    assert.ok(wall, "the room has an inner north wall");
    await program.ipc("upsert_wall_poster", {
      input: {
        anchorSegmentId: wall.id,
        side: "positive",
        spanCells: 3,
        kind: "display",
        title: "Summer plans",
        body: "Lists, dates and a map.",
        badge: "new",
        style: "graffiti",
        frame: "gallery",
        imageFit: "cover",
        textAlign: "center",
        heightMeters: 3.2,
        verticalCenterMeters: 2.7,
        backgroundColor: "#FEF3C7",
        textColor: "#0F172A",
        accentColor: "#DB2777",
      },
    });
    const pose = {
      x: wall.gridX + 1.5 - b.room.gridWidth / 2,
      z: wall.gridZ - b.room.gridDepth / 2 + 5,
      yaw: 0,
    };
    await openWorldAt(page, program, pose);
    writeFileSync(join(artifacts, "display-poster.png"), await page.screenshot());
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - b.room.gridDepth / 2 },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    const viewer = page.locator('.vt-poster-viewer[aria-label="Poster viewer"]');
    await doubleClickUntilShown(page, at, viewer, { taken: openingSince(page) });
    assert.equal(await viewer.locator("h2").innerText(), "Summer plans");
    assert.match(await viewer.innerText(), /ARTWORK/);
    assert.match(await viewer.innerText(), /Lists, dates and a map\./);
    assert.equal(await viewer.locator("canvas").getAttribute("aria-label"), "Summer plans poster");
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Close");
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    writeFileSync(join(artifacts, "poster-viewer.png"), await page.screenshot());
    // Its open item also stands in the room as a screen showing the poster, with its move handle.
    await waitFor(
      async () => (await program.ipc("load_workspace_session", { worldId: b.room.id })).items[0]?.transform,
      STATE_WAIT_MS,
      "the poster's screen",
    );
    await page
      .locator(".vt-surface-page [data-surface-move-handle]", { hasText: "Move Summer plans" })
      .waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    // Escape minimises the poster: out of sight, its item stays in Open items.
    await page.keyboard.press("Escape");
    await waitFor(async () => (await viewer.count()) === 0, STATE_WAIT_MS, "the viewer to go out of sight");
    await waitFor(
      async () =>
        (await program.ipc("load_workspace_session", { worldId: b.room.id })).items[0]?.lifecycleStatus === "minimized",
      STATE_WAIT_MS,
      "the poster's item to be minimised",
    );
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    assert.equal(await page.locator(".vt-surface-page").count(), 0);
    writeFileSync(join(artifacts, "poster-minimised.png"), await page.screenshot());

    // Ctrl+Tab chooses it in the list and Enter brings it back over the room.
    await page.keyboard.press("Control+Tab");
    const list = page.locator('[role=dialog][aria-label="Open items"]');
    await list.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await list.locator(".vt-open-item.vt-selected").innerText(), /Summer plans/);
    writeFileSync(join(artifacts, "poster-minimised-list.png"), await page.screenshot());
    await page.keyboard.press("Enter");
    await viewer.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await viewer.locator("h2").innerText(), "Summer plans");
    assert.equal(await list.count(), 0);
    writeFileSync(join(artifacts, "poster-back.png"), await page.screenshot());

    // Close ends it.
    await viewer.locator("button", { hasText: /^Close$/ }).click();
    await waitFor(async () => (await viewer.count()) === 0, STATE_WAIT_MS, "the viewer to close");
    await waitFor(
      async () => (await openItemsButton().innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "no open items",
    );
    assert.equal(await page.locator(".vt-surface-page").count(), 0);
    assert.deepEqual(pageErrors, []);
  });
});

describe("teleports", () => {
  it("T returns to the arrival point after walking away", async () => {
    const { room } = await bootstrap();
    await page
      .locator("canvas")
      .first()
      .click({ position: { x: 640, y: 400 } });
    // S is held until the saved pose lies a metre away (how long that takes depends on the frame rate).
    await page.keyboard.down("KeyS");
    let walked;
    try {
      walked = await waitFor(
        async () => {
          const now = (await bootstrap()).room;
          return Math.hypot(now.playerX - room.playerX, now.playerZ - room.playerZ) > 1 ? now : null;
        },
        STATE_WAIT_MS,
        "the walked pose to be saved",
      );
    } finally {
      await page.keyboard.up("KeyS");
    }
    assert.ok(Math.hypot(walked.playerX - room.entryX, walked.playerZ - room.entryZ) > 1);
    // T again within the one budget while the pose is not back: once more at the arrival point it leads
    // there again, so a repeat never walks elsewhere.
    const back = await pressUntilShown(
      page,
      () => page.keyboard.press("KeyT"),
      async () => {
        const now = (await bootstrap()).room;
        return Math.hypot(now.playerX - room.entryX, now.playerZ - room.entryZ) < 0.6 ? now : null;
      },
      { what: "T", letGo: null },
    );
    assert.ok(back);
    writeFileSync(join(artifacts, "teleported-to-arrival.png"), await page.screenshot());
    await releaseLook();
  });

  it("Enter (a double click) on a door walks through it to the first free place beyond", async () => {
    const b = await bootstrap();
    const door = b.floorPlan.segments.find((segment) => segment.kind === "door");
    assert.ok(door, "the room has a door");
    const line = door.gridZ - b.room.gridDepth / 2;
    const pose = {
      x: door.gridX + door.span / 2 - b.room.gridWidth / 2,
      z: line + 4,
      yaw: 0,
    };
    await openWorldAt(page, program, pose);
    // In look mode Enter acts like a double click on what the crosshair is on: the door ahead.
    await page.mouse.click(640, 400);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), STATE_WAIT_MS, "the mouse look");
    await page.keyboard.press("Enter");
    const beyond = await waitFor(
      async () => {
        const now = (await bootstrap()).room;
        return now.playerZ < line ? now : null;
      },
      STATE_WAIT_MS,
      "the pose beyond the door",
    );
    assert.ok(Math.abs(beyond.playerZ - (line - 1.15)) < 0.05, `1.15 m beyond the door (${beyond.playerZ})`);
    assert.ok(Math.abs(beyond.playerX - pose.x) < 0.05);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "walked-through-door.png"), await page.screenshot());
    await releaseLook();
  });
});

describe("a program poster", () => {
  it("in the loopback host says the portal is not available and the player returns", async () => {
    const b = await bootstrap();
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-10"));
    assert.ok(wall, "the room has an inner north wall");
    await post("/test/dialogs", [{ kind: "file", path: "/usr/bin/env" }]);
    const poster = await program.ipc("choose_program_wall_poster", {
      input: {
        anchorSegmentId: wall.id,
        side: "positive",
        spanCells: 1,
        kind: "program",
        title: "Editor",
        style: "classic",
        frame: "slim",
        imageFit: "cover",
        textAlign: "center",
        heightMeters: 2.2,
        verticalCenterMeters: 2.7,
        backgroundColor: "#F8FAFC",
        textColor: "#0F172A",
        accentColor: "#2563EB",
      },
    });
    assert.equal(poster.programLinked, true);
    const line = wall.gridZ - b.room.gridDepth / 2;
    const pose = { x: wall.gridX + 0.5 - b.room.gridWidth / 2 + 1, z: line + 4, yaw: 0 };
    await openWorldAt(page, program, pose);
    const at = screenPoint({ x: pose.x - 1, y: 2.7, z: line }, pose, b.preferences?.fieldOfView ?? 72);
    // Again within the one budget while the busy room has not taken it (the core not asked to launch it).
    await doubleClickUntilShown(
      page,
      at,
      page
        .locator(".vt-notices")
        .getByText("The Native App Portal is available only in the desktop window on an X11 display."),
      { taken: openingSince(page) },
    );
    writeFileSync(join(artifacts, "program-poster-unavailable.png"), await page.screenshot());
    assert.equal(await page.locator(".vt-program-bar").count(), 0);
    const back = await waitFor(
      async () => {
        const now = (await bootstrap()).room;
        return Math.hypot(now.playerX - pose.x, now.playerZ - pose.z) < 0.05 ? now : null;
      },
      STATE_WAIT_MS,
      "the player back where they stood",
    );
    assert.ok(back);
    assert.equal(await openItemsButton().innerText(), "Open items (1)");
    assert.deepEqual(pageErrors, []);
  });
});
