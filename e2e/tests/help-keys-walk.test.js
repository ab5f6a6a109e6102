// A new user's first half hour, walked from the help's own rows: every key the help lists for the room's
// application keys and for the floor plan is pressed once in its state, and each either does its action
// (the panel it names opens and closes with it again, the zoom it names changes, the notice it answers
// with shows) or says why not. The rows are read from the help page as it shows them, so a key the help
// comes to list without a check here fails the walk.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  drawnFrame,
  enterRoom,
  leaveRoom,
  openPanelByKey,
  pressUntilShown,
  shownNotices,
  waitFor,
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

before(async () => {
  room = await enterRoom();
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
