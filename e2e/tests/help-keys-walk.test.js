// A new user's first half hour, walked from the help's own rows: every key the help lists for the room's
// application keys, for the floor plan, for the selected object (pressed on an entry of an opened box) and
// for documents (in an open text reader and an open PDF) is pressed once in its state, and each either does
// its action (the panel it names opens and closes with it again, the zoom it names changes, the entry it
// acts on changes on disk, the notice it answers with shows) or says why not. The rows are read from the
// help page as it shows them, so a key the help comes to list without a check here fails the walk.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { tinyPdf } from "../support/pdf.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  createFolderBoxOnFreeCell,
  drawnFrame,
  entriesNamed,
  enterRoom,
  leaveRoom,
  openByEnter,
  openPanelByKey,
  openWorldAt,
  pageCalls,
  pressUntilShown,
  sentSince,
  shownNotices,
  waitFor,
  workspaceFolder,
} from "../support/room.js";

let room;
let page;

const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
const panel = (name) => page.locator(`[data-panel="${name}"]`);

// The keycaps of a help section's rows, as the full help shows them.
async function helpRows(title) {
  await openPanelByKey(page, "F1", "help");
  const section = page.locator(".vt-help-section", {
    has: page.locator("h2", { hasText: title }),
  });
  const keys = await section.locator(".vt-help-row dt").allInnerTexts();
  await page.keyboard.press("F1");
  await panel("help").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  return keys.map((key) => key.trim());
}

// A panel key: it opens its panel, and the same key closes it again.
const togglesPanel = (key, name) => async () => {
  await openPanelByKey(page, key, name);
  await drawnFrame(page);
  await shot(`help-keys-${name}.png`);
  await page.keyboard.press(key);
  await panel(name).waitFor({ state: "detached", timeout: STATE_WAIT_MS });
};

// A key that answers with a notice (what it did, or why it did nothing).
const says =
  (key, ...texts) =>
  async () => {
    const notices = await shownNotices(page);
    for (const text of texts) {
      await page.keyboard.press(key);
      await notices.seen(text);
    }
  };

// The room's application keys, by the help's keycap.
const ROOM_KEYS = {
  F3: async () => {
    await openPanelByKey(page, "F3", "quickSearch");
    await page
      .getByRole("searchbox", { name: "Search the current Vantarel context" })
      .waitFor({ timeout: STATE_WAIT_MS });
    await shot("help-keys-quickSearch.png");
    // The help promises the search, not a second F3 that closes it: Escape does.
    await page.keyboard.press("Escape");
    await panel("quickSearch").waitFor({
      state: "detached",
      timeout: STATE_WAIT_MS,
    });
  },
  F1: togglesPanel("F1", "help"),
  H: togglesPanel("KeyH", "helpCompact"),
  I: togglesPanel("KeyI", "settings"),
  M: togglesPanel("KeyM", "floorPlan"),
  Q: togglesPanel("KeyQ", "worldSelector"),
  L: says("KeyL", "current folder relationship", "Folder relations hidden."),
  // A fresh world has done nothing yet: the key says there is nothing to undo.
  "Ctrl+Z": says("Control+KeyZ", "There is nothing to undo yet."),
  "Ctrl+A": says("Control+KeyA", "loose"),
};

const zoomShown = async () => Number(/(\d+)%\s*$/.exec(await page.locator(".vt-plan-hint").innerText())?.[1]);

// The floor plan's keys, by the help's keycap; the plan is open before each, and what closes it says so.
const PLAN_KEYS = {
  "Wheel / - / =": async () => {
    const before = await zoomShown();
    await page.keyboard.press("Minus");
    await waitFor(async () => (await zoomShown()) < before, STATE_WAIT_MS, "- to zoom the plan out");
    const out = await zoomShown();
    await page.keyboard.press("Equal");
    await waitFor(async () => (await zoomShown()) > out, STATE_WAIT_MS, "= to zoom the plan in");
  },
  "Ctrl+Z": async () => {
    const notices = await shownNotices(page);
    await page.keyboard.press("Control+KeyZ");
    await notices.seen("There is nothing to undo yet.");
    await shot("help-keys-floor-plan-nothing-to-undo.png");
  },
  M: async () => {
    await page.keyboard.press("KeyM");
    await panel("floorPlan").waitFor({
      state: "detached",
      timeout: STATE_WAIT_MS,
    });
  },
  Esc: async () => {
    await page.keyboard.press("Escape");
    await panel("floorPlan").waitFor({
      state: "detached",
      timeout: STATE_WAIT_MS,
    });
  },
};
// Rows of the plan's section that are pointer gestures, walked by the floor plan editor's own test.
const PLAN_GESTURES = new Set(["Pan + left drag", "Double-click"]);

// The opened box: a managed folder box of folders, one of them holding a folder of its own, and a text file
// and a PDF of three pages, each in a box of its own, all before the player (the box on the right, clear of
// the workspace box behind it).
const DRAWER = "Walk drawer";
const FOLDERS = ["Alpha", "Beta", "Delta", "Echo", "Gamma"];
const INNER = "Inner";
const TEXT = "Walk notes.md";
const PDF = "Walk pages.pdf";
const POSE = { x: 0, z: 4, yaw: 0 };
let drawer;
let trash;
let text;

const focus = () => page.locator("[data-folder-focus]");
const boxOpen = async () => (await focus().count()) > 0;
const entryCard = (name) => page.locator(`.vt-card[aria-label="Managed actions for ${name}"]`);
const folderNames = () =>
  readdirSync(drawer, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);

// A box or file selected through its menu and opened with Enter in the look, and all it asked answered.
async function openedByEnter(name, shown, taken) {
  await openByEnter(page, room.program, name, shown, taken);
  await pageCalls(page).answered();
}

// The box open on its top folder, with the keyboard on the entry `name` (Tab steps to it).
async function onEntry(name) {
  if (!(await boxOpen())) await openedByEnter(DRAWER, focus(), boxOpen);
  if ((await focus().getAttribute("data-folder-focus")) !== "box" && (await focus().textContent()) === INNER) {
    await page.keyboard.press("Backspace");
    await waitFor(async () => (await focus().getAttribute("data-folder-focus")) === "box", STATE_WAIT_MS, "the top");
  }
  for (let step = 0; (await focus().textContent()) !== name; step += 1) {
    assert.ok(step < 12, `Tab never came to "${name}"`);
    await page.keyboard.press("Tab");
    await drawnFrame(page);
  }
}

// Escape leads from a view of an entry's card back to its menu, and closes the card from there.
async function backAndClose(name) {
  await page.keyboard.press("Escape");
  await entryCard(name).getByRole("menu").waitFor({ timeout: STATE_WAIT_MS });
  await page.keyboard.press("Escape");
  await entryCard(name).waitFor({ state: "detached", timeout: STATE_WAIT_MS });
}

// A key the opened box holds back: it says why.
const boxWaits =
  (...codes) =>
  async () => {
    await onEntry("Beta");
    const notices = await shownNotices(page);
    for (const code of codes) {
      await page.keyboard.press(code);
      const name = { Comma: ",", Period: "." }[code] ?? code.replace(/^Key/, "");
      await notices.seen(`${name} waits while a box is open · Esc closes the box`);
    }
  };

// The selected object's keys (the help's "Object actions"), by keycap, on an entry of the opened box.
const ENTRY_KEYS = {
  "Tab / Shift+Tab": async () => {
    await onEntry("Beta");
    await page.keyboard.press("Tab");
    await waitFor(async () => (await focus().textContent()) === "Delta", STATE_WAIT_MS, "Tab to the next folder");
    await page.keyboard.press("Shift+Tab");
    await waitFor(async () => (await focus().textContent()) === "Beta", STATE_WAIT_MS, "Shift+Tab back");
  },
  // Enter opens the folder with the keys: its own folder is what Tab then comes to.
  Enter: async () => {
    await onEntry("Alpha");
    await page.keyboard.press("Enter");
    await waitFor(async () => (await focus().getAttribute("data-folder-focus")) === "box", STATE_WAIT_MS, "Alpha");
    await pageCalls(page).answered();
    await page.keyboard.press("Tab");
    await waitFor(async () => (await focus().textContent()) === INNER, STATE_WAIT_MS, "Alpha's own folder");
    await shot("help-keys-box-enter.png");
  },
  P: async () => {
    await onEntry("Beta");
    await page.keyboard.press("KeyP");
    await entryCard("Beta").getByText("General").first().waitFor({ timeout: STATE_WAIT_MS });
    await shot("help-keys-box-properties.png");
    await backAndClose("Beta");
  },
  C: async () => {
    await onEntry("Beta");
    const before = folderNames().length;
    await page.keyboard.press("KeyC");
    await waitFor(() => folderNames().length === before + 1, STATE_WAIT_MS, "the copy of Beta on disk");
    await pageCalls(page).answered();
  },
  F2: async () => {
    await onEntry("Beta");
    await page.keyboard.press("F2");
    const field = entryCard("Beta").locator("input");
    await waitFor(async () => (await field.count()) > 0 && (await field.inputValue()) === "Beta", STATE_WAIT_MS, "F2");
    await backAndClose("Beta");
  },
  // U takes the folder out into the world: a box of its own, and the opened box closes.
  U: async () => {
    await onEntry("Gamma");
    await page.keyboard.press("KeyU");
    await waitFor(
      async () => (await room.program.ipc("get_bootstrap")).bootstrap.boxes.some((box) => box.name === "Gamma"),
      STATE_WAIT_MS,
      "Gamma's own box",
    );
    await waitFor(async () => !(await boxOpen()), STATE_WAIT_MS, "the box to close");
    await pageCalls(page).answered();
  },
  X: boxWaits("KeyX"),
  // E hands the folder to the file manager through the core (which has none to start here).
  E: async () => {
    await onEntry("Beta");
    const asked = sentSince(page, "open_directory_in_explorer");
    await page.keyboard.press("KeyE");
    await waitFor(asked, STATE_WAIT_MS, "the folder handed to the file manager");
    await pageCalls(page).answered();
  },
  R: boxWaits("KeyR"),
  ", / .": boxWaits("Comma", "Period"),
  Z: boxWaits("KeyZ"),
  Delete: async () => {
    await onEntry("Delta");
    await page.keyboard.press("Delete");
    await waitFor(
      () => existsSync(join(trash, "Delta")) && !existsSync(join(drawer, "Delta")),
      STATE_WAIT_MS,
      "Delta in the Trash",
    );
    await pageCalls(page).answered();
    await shot("help-keys-box-delete.png");
  },
};

const reader = () => page.locator(".vt-reader[role=dialog]");
const readerOpen = async () => (await reader().count()) > 0;

// The reader of `name` open, with the keyboard: a click on its page, as a user gives a document the keys
// (the click lets the look go).
async function readerWithKeys(name, shown, body) {
  if (!(await readerOpen())) await openedByEnter(name, shown, readerOpen);
  await shown.waitFor({ timeout: STATE_WAIT_MS });
  if (await page.evaluate(() => document.pointerLockElement !== null)) {
    await page.evaluate(() => document.exitPointerLock());
    await waitFor(() => page.evaluate(() => document.pointerLockElement === null), STATE_WAIT_MS, "the look let go");
  }
  const box = await reader().locator(body).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.6);
  await waitFor(
    () => page.evaluate(() => document.activeElement?.closest(".vt-reader") != null),
    STATE_WAIT_MS,
    "the reader to have the keys",
  );
}

// Where the document is scrolled to, and the most it scrolls.
const scrolled = (body) =>
  reader()
    .locator(body)
    .evaluate((e) => ({
      top: e.scrollTop,
      bottom: e.scrollHeight - e.clientHeight,
    }));
// On a reader on its screen these keys are the browser's own, which scrolls smoothly and on a busy page
// has let a key go unanswered (Home at the end, the animation of End just over): pressed again then, as
// a user does; each key's second press leads where its first does.
const scrollKeys = (body) => async () => {
  const moved = (key, check, what) =>
    pressUntilShown(
      page,
      () => page.keyboard.press(key),
      async () => check(await scrolled(body)),
      { what, letGo: null },
    );
  const atTop = ({ top }) => top === 0;
  await moved("Space", ({ top }) => top > 0, "Space to page down");
  await moved("Shift+Space", atTop, "Shift+Space to page up");
  await moved("End", ({ top, bottom }) => bottom > 0 && Math.abs(top - bottom) <= 1, "End to go to the end");
  await moved("Home", atTop, "Home to go to the top");
};

// The zoom rows, against what the reader shows of its zoom (`zoom()`): each key pressed in turn, the zoom
// then above where it started ("in") or back there ("back").
const zoomSteps =
  (zoom, ...steps) =>
  async () => {
    const start = await zoom();
    for (const [key, then] of steps) {
      await page.keyboard.press(key);
      const holds = async () => {
        const now = await zoom();
        return then === "in" ? now > start : now === start;
      };
      await waitFor(holds, STATE_WAIT_MS, `${key} to zoom ${then}`);
    }
  };
const zoomRows = (zoom) => ({
  "Ctrl + + / -": zoomSteps(zoom, ["Control+Equal", "in"], ["Control+Minus", "back"]),
  "Ctrl+0": zoomSteps(zoom, ["Control+Equal", "in"], ["Control+Equal", "in"], ["Control+Digit0", "back"]),
});

// Escape and Enter each close the reader, in the look it opens in.
const closeKeys = (name, shown) => async () => {
  if (await readerOpen()) {
    await reader().locator('button[aria-label^="Close"]').first().click();
    await waitFor(async () => !(await readerOpen()), STATE_WAIT_MS, "the close button");
  }
  for (const key of ["Escape", "Enter"]) {
    await openedByEnter(name, shown(), readerOpen);
    await page.keyboard.press(key);
    await waitFor(async () => !(await readerOpen()), STATE_WAIT_MS, `${key} to close the reader`);
  }
};

const textZoom = async () =>
  Number(/(\d+)%/.exec(await reader().getByRole("group", { name: "Document zoom controls" }).innerText())?.[1]);
const pdfZoom = () =>
  reader()
    .locator(".vt-pdf-page")
    .first()
    .evaluate((e) => e.getBoundingClientRect().width);
const footSays = (wanted) => reader().locator(".vt-reader-foot").getByText(wanted).waitFor({ timeout: STATE_WAIT_MS });

// The help's "Documents and file manager" rows, by keycap, for each reader.
const TEXT_SHOWN = () => reader().locator(".vt-reader-markdown");
const TEXT_KEYS = {
  "Space / Shift+Space / Home / End": scrollKeys(".vt-reader-body"),
  ...zoomRows(textZoom),
  // Ctrl+S before Edit says what it waits for; Edit, a line typed, Ctrl+S: the file holds it.
  "Edit / Ctrl+S": async () => {
    await page.keyboard.press("Control+KeyS");
    await footSays("Ctrl+S saves your edits · choose Edit first");
    assert.equal(await page.evaluate(() => document.pointerLockElement), null, "Ctrl+S took the look");
    await reader().getByRole("button", { name: "Edit", exact: true }).click();
    const area = reader().locator("textarea");
    await area.waitFor({ timeout: STATE_WAIT_MS });
    await area.focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\nWalked with the keys.\n");
    await page.keyboard.press("Control+KeyS");
    await waitFor(() => readFileSync(text, "utf8").includes("Walked with the keys."), STATE_WAIT_MS, "the save");
    await shot("help-keys-reader-saved.png");
  },
  "Esc / Enter": closeKeys(TEXT, TEXT_SHOWN),
};
const PDF_SHOWN = () => page.locator('.vt-pdf-page[data-page="1"] .vt-pdf-text span').first();
const PDF_KEYS = {
  "Space / Shift+Space / Home / End": scrollKeys(".vt-pdf-body"),
  ...zoomRows(pdfZoom),
  // A PDF has no Edit: Ctrl+S says that it has nothing to save.
  "Edit / Ctrl+S": async () => {
    assert.equal(await reader().getByRole("button", { name: "Edit", exact: true }).count(), 0, "a PDF offers Edit");
    await page.keyboard.press("Control+KeyS");
    await footSays("This document is read-only · Ctrl+S has nothing to save");
    await shot("help-keys-pdf-nothing-to-save.png");
  },
  "Esc / Enter": closeKeys(PDF, PDF_SHOWN),
};
// The documents section's rows that are the pointer's (aiming with the wheel) or a button's, walked by the
// readers' own tests.
const DOCUMENT_GESTURES = new Set(["Aim + wheel", "Ctrl + wheel", "File manager"]);

before(async () => {
  room = await enterRoom({ args: ["--test-hooks"] });
  ({ page } = room);
  await drawnFrame(page);
});

after(async () => {
  await leaveRoom(room);
});

describe("every key the help lists", () => {
  it("in the room, each application key does its action or says why not", async () => {
    const keys = await helpRows("Worlds and pages");
    assert.ok(keys.length > 0, "the help lists the application keys");
    for (const key of keys) {
      assert.ok(ROOM_KEYS[key], `the walk knows what "${key}" does`);
      await ROOM_KEYS[key]();
    }
  });

  it("in the floor plan, each key does its action or says why not", async () => {
    const keys = (await helpRows("Floor plan")).filter((key) => !PLAN_GESTURES.has(key));
    assert.ok(keys.length > 0, "the help lists the floor plan's keys");
    for (const key of keys) {
      assert.ok(PLAN_KEYS[key], `the walk knows what "${key}" does in the floor plan`);
      await pressUntilShown(page, () => page.keyboard.press("KeyM"), panel("floorPlan"), {
        what: "M",
        taken: async () => (await panel("floorPlan").count()) > 0,
        letGo: null,
      });
      await PLAN_KEYS[key]();
      if ((await panel("floorPlan").count()) > 0) {
        await page.keyboard.press("KeyM");
        await panel("floorPlan").waitFor({
          state: "detached",
          timeout: STATE_WAIT_MS,
        });
      }
    }
  });
});

describe("every key the help lists for a box and a document", () => {
  before(async () => {
    const { program } = room;
    const { room: world } = (await program.ipc("get_bootstrap")).bootstrap;
    const x = world.gridWidth / 2;
    const z = world.gridDepth / 2 - 2;
    assert.ok(await createFolderBoxOnFreeCell(program, DRAWER, world.id, x + 1, z + 3), "a free cell for the box");
    assert.ok(await createFileBoxOnFreeCell(program, TEXT, world.id, x - 2, z), "a free cell for the text");
    assert.ok(await createFileBoxOnFreeCell(program, PDF, world.id, x - 4, z), "a free cell for the PDF");
    [drawer] = entriesNamed(program.documentsDir, DRAWER, {
      foldersOnly: true,
    });
    for (const name of FOLDERS) mkdirSync(join(drawer, name));
    mkdirSync(join(drawer, "Alpha", INNER));
    trash = join(workspaceFolder(program.documentsDir), "Trash");
    [text] = entriesNamed(program.documentsDir, TEXT);
    writeFileSync(text, `# Walk notes\n\n${"A line to read on the way.\n\n".repeat(120)}`);
    writeFileSync(entriesNamed(program.documentsDir, PDF)[0], tinyPdf(3));
    await program.ipc("synchronize_managed_root", { forceRescan: false });
    await openWorldAt(page, program, POSE);
  });

  it("on an entry of an opened box, each object key does its action or says why not", async () => {
    const keys = await helpRows("Object actions");
    assert.ok(keys.length > 0, "the help lists the object keys");
    for (const key of keys) {
      assert.ok(ENTRY_KEYS[key], `the walk knows what "${key}" does on an entry of an opened box`);
      await ENTRY_KEYS[key]();
    }
    await shot("help-keys-box-walked.png");
    // Escape closes the box (once it has let the look go).
    if (await boxOpen()) {
      await pressUntilShown(
        page,
        () => page.keyboard.press("Escape"),
        async () => !(await boxOpen()),
        {
          what: "Escape",
        },
      );
    }
  });

  for (const [what, name, keysOf, shown, body] of [
    ["a text reader", TEXT, TEXT_KEYS, TEXT_SHOWN, ".vt-reader-body"],
    ["a PDF", PDF, PDF_KEYS, PDF_SHOWN, ".vt-pdf-body"],
  ]) {
    it(`in ${what}, each document key does its action or says why not`, async () => {
      const keys = (await helpRows("Documents and file manager")).filter((key) => !DOCUMENT_GESTURES.has(key));
      assert.ok(keys.length > 0, "the help lists the document keys");
      for (const key of keys) {
        assert.ok(keysOf[key], `the walk knows what "${key}" does in ${what}`);
        if (key !== "Esc / Enter") await readerWithKeys(name, shown(), body);
        await keysOf[key]();
      }
    });
  }
});
