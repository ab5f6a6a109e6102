// Readers opened close before a wall, as a user meets them: standing a couple of metres before a wall and
// facing it, the user selects a Markdown file standing against the wall, looks steeply down or up and
// presses Enter; the reader opens upright on its screen, drawn between the player and the wall and smaller
// in proportion, so that it fills as much of the window as at its reading distance, and its frame and its
// ×, Preview and Source buttons lie wholly in the window with nothing over them. The player is not moved.
// The same file hung on the wall and double-clicked from a metre and from half a metre before it opens its
// wall document wholly in view the same way, its × free to click.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  EYE_HEIGHT,
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  doubleClickUntilShown,
  entriesNamed,
  inWindow,
  lookControls,
  openWorld,
  openWorldAt,
  openingSince,
  pressUntilShown,
  savedRoom,
  screenInView,
  screenPoint,
  selectBoxByMenu,
  waitFor,
} from "../support/room.js";

const FILE = "Wall notes.md";

let program;
let browser;
let page;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const shot = async (name) => writeFileSync(join(artifacts, name), await page.screenshot());
const reader = () => page.locator(".vt-reader[role=dialog]");
const screenOf = () => page.locator(".vt-surface-page", { has: reader() });

// The inner north wall section the tests stand before, and the z of its line in metres.
async function theWall() {
  const b = await bootstrap();
  const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-8"));
  assert.ok(wall, "the room has an inner north wall");
  return { b, wall, line: wall.gridZ - b.room.gridDepth / 2 };
}

const overlapping = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// Whether the middle of what `locator` names shows that element, not something laid over it.
async function uncovered(locator) {
  const box = await locator.boundingBox();
  const handle = await locator.elementHandle();
  return page.evaluate(
    ([element, x, y]) => {
      const top = document.elementFromPoint(x, y);
      return top !== null && (top === element || element.contains(top));
    },
    [handle, box.x + box.width / 2, box.y + box.height / 2],
  );
}

// The open items of the shown world.
async function openItems() {
  const b = await bootstrap();
  return (await program.ipc("load_workspace_session", { worldId: b.room.id })).items;
}

// The player stood where the test put them and faces the wall: nobody moved them.
async function stoodStill(pose) {
  const room = await savedRoom(page, program);
  assert.ok(Math.hypot(room.playerX - pose.x, room.playerZ - pose.z) < 0.01, `not moved: ${JSON.stringify(room)}`);
  assert.ok(Math.cos(room.playerYaw) > 0.999, `facing the wall: ${room.playerYaw}`);
}

// The screen fills as much of the window as it does at its reading distance, where its top with the move
// handle above it nearly reaches the window's top and its foot stands on the floor (over half the window's
// height at the resting pitch), and keeps its own shape (4.9 × 3.55 m), seen square on and upright.
function readable(frame) {
  assert.ok(inWindow(frame), `the screen is wholly in view: ${JSON.stringify(frame)}`);
  assert.ok(
    frame.height > 800 * 0.5,
    `the screen fills the window as at its reading distance: ${JSON.stringify(frame)}`,
  );
  const shape = frame.width / frame.height;
  assert.ok(Math.abs(shape / (4.9 / 3.55) - 1) < 0.06, `the screen is seen square on (${shape.toFixed(3)})`);
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.goto(program.url);
  await openWorld(page);
  // A Markdown file whose box stands against the wall, in the cell before its middle.
  const { b, wall } = await theWall();
  const box = await createFileBoxOnFreeCell(program, FILE, b.room.id, wall.gridX, wall.gridZ);
  assert.ok(box, "a free cell for the file box");
  assert.deepEqual([box.gridX, box.gridZ], [wall.gridX, wall.gridZ], "the box stands against the wall");
  const [file] = entriesNamed(join(program.home, "documents"), FILE);
  assert.ok(file, "the new file lies below the Documents folder");
  writeFileSync(file, "# Wall notes\n\nRead close to the wall, and still seen whole.\n");
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("a reader opened close before a wall", () => {
  for (const [direction, dy] of [
    ["down", 600],
    ["up", -600],
  ]) {
    it(`looking steeply ${direction}: the reader stands nearer, wholly in view, its buttons free`, async () => {
      const { b, wall, line } = await theWall();
      const { gridWidth: w } = b.room;
      // 2.2 m before the wall, facing it: the screen, 4.9 × 3.55 m, needs twice that to show whole at its
      // own size, and the box before the wall leaves 1.2 m of floor.
      const pose = { x: wall.gridX + 0.5 - w / 2, z: line + 2.2, yaw: 0 };
      await openWorldAt(page, program, pose);
      await selectBoxByMenu(page, program, FILE);
      const look = lookControls(page);
      await look.enterLook();
      await look.moveBy(0, dy, 20);
      await shot(`reader-before-wall-${direction}-before.png`);
      await pressUntilShown(page, () => page.keyboard.press("Enter"), reader().locator(".vt-reader-markdown"), {
        what: "Enter",
        taken: async () => (await reader().count()) > 0,
      });
      // No step back of the test's own: the screen stands still wholly in view as it opens.
      const frame = await screenInView(page, screenOf(), 0);
      await shot(`reader-before-wall-${direction}.png`);
      readable(frame);
      const close = reader().locator('button[aria-label="Close document"]');
      const preview = reader().locator("button", { hasText: /^Preview$/ });
      const source = reader().locator("button", { hasText: /^Source$/ });
      const grip = await screenOf().locator(".vt-surface-move").boundingBox();
      assert.ok(inWindow(await reader().boundingBox()), "the reader's frame is wholly in view");
      assert.ok(inWindow(grip), `the move handle is in view: ${JSON.stringify(grip)}`);
      for (const [name, button] of [
        ["×", close],
        ["Preview", preview],
        ["Source", source],
      ]) {
        const at = await button.boundingBox();
        assert.ok(inWindow(at), `${name} is wholly in view: ${JSON.stringify(at)}`);
        assert.ok(!overlapping(at, grip), `the move handle leaves ${name} free`);
        assert.ok(await uncovered(button), `nothing lies over ${name}`);
      }

      // In the world: the screen is kept on cells before the wall, facing the player, who was not moved.
      await stoodStill(pose);
      const item = (await openItems()).find(
        (candidate) => candidate.title === FILE && candidate.lifecycleStatus === "open",
      );
      assert.ok(item?.transform, "the document's screen has its place");
      assert.equal(item.transform.rotationY, 0);
      assert.ok(item.transform.z > line, `the screen is kept before the wall: ${item.transform.z}`);

      // The user clicks the reader's own buttons.
      await source.click({ timeout: STATE_WAIT_MS });
      await waitFor(async () => (await source.getAttribute("aria-pressed")) === "true", STATE_WAIT_MS, "the source");
      await preview.click({ timeout: STATE_WAIT_MS });
      await waitFor(async () => (await preview.getAttribute("aria-pressed")) === "true", STATE_WAIT_MS, "the preview");
      await close.click({ timeout: STATE_WAIT_MS });
      await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
      assert.deepEqual(pageErrors, []);
    });
  }
});

describe("a wall document opened close before its wall", () => {
  before(async () => {
    const { b, wall } = await theWall();
    const box = b.boxes.find((candidate) => candidate.name === FILE);
    await program.ipc("mount_box_on_wall", {
      boxId: box.id,
      segmentId: wall.id,
      side: "positive",
      rotationQuarterTurns: 0,
      revision: box.revision,
    });
  });

  for (const [name, gap] of [
    ["a metre", 1],
    ["half a metre", 0.5],
  ]) {
    it(`from ${name}: stands wholly in view, the player where they stood, its × free`, async () => {
      const { b, line, wall } = await theWall();
      const poster = b.floorPlan.wallPosters.find((p) => p.sourceBox?.name === FILE);
      assert.ok(poster, "the file hangs on the wall as its poster");
      const pose = { x: wall.gridX + 0.5 - b.room.gridWidth / 2, z: line + gap, yaw: 0 };
      await openWorldAt(page, program, pose);
      // Straight ahead at the eye's height, inside the poster, which is all the player sees from so near.
      const bottom = poster.verticalCenterMeters - poster.heightMeters / 2;
      const top = poster.verticalCenterMeters + poster.heightMeters / 2;
      const y = Math.min(top - 0.2, Math.max(bottom + 0.2, EYE_HEIGHT));
      const at = screenPoint({ x: pose.x, y, z: line }, pose, b.preferences?.fieldOfView ?? 72);
      // A double-click that asked for the document is waited for: a second one on the opening document
      // would act on it instead.
      await doubleClickUntilShown(page, at, reader(), { taken: openingSince(page) });
      await waitFor(async () => (await screenOf().count()) === 1, STATE_WAIT_MS, "the document on its screen");
      const frame = await screenInView(page, screenOf(), 0);
      await shot(`wall-document-${gap}m-before-wall.png`);
      readable(frame);
      const close = reader().locator('button[aria-label="Close document"]');
      assert.ok(inWindow(await close.boundingBox()), "the × is wholly in view");
      assert.ok(await uncovered(close), "nothing lies over the ×");
      await stoodStill(pose);
      await close.click({ timeout: STATE_WAIT_MS });
      await waitFor(async () => (await reader().count()) === 0, STATE_WAIT_MS, "the reader to close");
      assert.deepEqual(pageErrors, []);
    });
  }
});
