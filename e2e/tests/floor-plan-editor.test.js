// The floor plan editor, tried as a new user would: M opens it, a wall dragged between two grid points
// stands in the room after M closes it, Ctrl+Z takes it back; Escape cancels a drag in progress; the door
// tool turns a wall into a door; the map opens fitted to the world and names the box under the pointer;
// Tab reaches a box on the plan, Space selects it and Enter takes it into the room; a double-click on a source opens it. Prints how long the editor takes to open and its chunk's size.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  doubleClickUntilShown,
  drawnFrame,
  letLookGo,
  openPanelByKey,
  openWorld,
  openingSince,
  pageCalls,
  planTookDoubleClick,
  waitFor,
} from "../support/room.js";

let program;
let browser;
let page;
let drawnRun = null;
let doorMade = null;
const consoleErrors = [];

const FOOTPRINT = { normal: [1, 1], wide: [2, 1], deep: [1, 2], high: [1, 1], large: [2, 1] };

async function bootstrap() {
  const state = await program.ipc("get_bootstrap");
  return state.bootstrap;
}
const segmentsOf = (b) => b.floorPlan.segments ?? [];

// A free horizontal run of `length` sections near the player: no segment on its edges, no object cut.
function freeRun(b, length) {
  const { room, boxes } = b;
  const w = room.gridWidth;
  const d = room.gridDepth;
  const px = Math.round(room.playerX + w / 2);
  const pz = Math.round(room.playerZ + d / 2);
  const taken = new Set();
  for (const s of segmentsOf(b))
    for (let i = 0; i < (s.span ?? 1); i += 1)
      taken.add(s.orientation === "horizontal" ? `${s.gridX + i}:${s.gridZ}:h` : `${s.gridX}:${s.gridZ + i}:v`);
  const rects = [
    ...boxes.map((box) => {
      const [fx, fz] = FOOTPRINT[box.size] ?? [1, 1];
      const [x, z] = box.rotationQuarterTurns % 2 === 1 ? [fz, fx] : [fx, fz];
      return { x: box.gridX, z: box.gridZ, w: x, d: z };
    }),
    ...(b.floorPlan.cabinets ?? []).map((c) => ({ x: c.gridX, z: c.gridZ, w: 4, d: 4 })),
  ];
  // In front of the player first (the default world faces north, towards negative z).
  for (let dz = 3; dz < 9; dz += 1) {
    for (const sign of [-1, 1]) {
      const z = pz + sign * dz;
      const x0 = px - 1;
      if (z <= 0 || z >= d || x0 < 0 || x0 + length > w) continue;
      let ok = true;
      for (let x = x0; x < x0 + length && ok; x += 1) {
        if (taken.has(`${x}:${z}:h`)) ok = false;
        // Clear of objects on both sides, so that the wall neither cuts nor touches one.
        if (rects.some((r) => r.z - 1 <= z && z <= r.z + r.d + 1 && x < r.x + r.w + 1 && x + 1 > r.x - 1)) ok = false;
      }
      if (ok) return { start: { x: x0, z }, end: { x: x0 + length, z } };
    }
  }
  throw new Error("no free run near the player");
}

// Where a grid point of the drawn plan is on the page.
async function pagePoint(point) {
  const rect = await page.locator("svg.vt-plan").boundingBox();
  const b = await bootstrap();
  return {
    x: rect.x + (point.x / b.room.gridWidth) * rect.width,
    y: rect.y + (point.z / b.room.gridDepth) * rect.height,
  };
}

// The grid point of the drawn plan under a page point.
async function planPointUnder(point) {
  const rect = await page.locator("svg.vt-plan").boundingBox();
  const b = await bootstrap();
  return {
    x: ((point.x - rect.x) / rect.width) * b.room.gridWidth,
    z: ((point.y - rect.y) / rect.height) * b.room.gridDepth,
  };
}

async function openEditor() {
  const started = Date.now();
  await openPanelByKey(page, "KeyM", "floorPlan");
  await page.locator(".vt-plan-editor svg.vt-plan").waitFor({ timeout: STATE_WAIT_MS });
  return Date.now() - started;
}

async function closeEditor() {
  await page.keyboard.press("KeyM");
  await waitFor(
    async () => (await page.locator(".vt-plan-editor").count()) === 0,
    STATE_WAIT_MS,
    "the editor to close",
  );
}

async function drag(from, to) {
  const a = await pagePoint(from);
  const b = await pagePoint(to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  return async () => page.mouse.up();
}

const hasRun = (b, run) => {
  const keys = new Set(segmentsOf(b).map((s) => `${s.gridX}:${s.gridZ}:${s.orientation}:${s.kind}`));
  const wanted = [];
  for (let x = run.start.x; x < run.end.x; x += 1) wanted.push(`${x}:${run.start.z}:horizontal:wall`);
  return wanted.every((k) => keys.has(k));
};

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  pageCalls(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the floor plan editor", () => {
  it("loads on first use and stays out of the start-up set", () => {
    const assets = join(repositoryRoot, "frontend", "dist", "assets");
    const chunk = readdirSync(assets).filter((name) => name.startsWith("FloorPlanEditor-"));
    const size = chunk.reduce((sum, name) => sum + statSync(join(assets, name)).size, 0);
    console.log(`bundle: floor plan editor ${size} bytes (${chunk.join(", ")})`);
    assert.ok(chunk.length > 0, "the editor is its own chunk");
  });

  it("M → drag a wall between two grid points → M: the wall stands in the room; Ctrl+Z takes it away", async () => {
    const openMs = await openEditor();
    console.log(`floor plan editor: opened in ${openMs} ms`);
    const before = await bootstrap();
    const run = freeRun(before, 3);
    await page.locator('button[data-tool="wall"]').click();
    const release = await drag(run.start, run.end);
    assert.equal(await page.locator(".vt-plan-preview").count(), 3, "the preview shows three sections");
    writeFileSync(join(artifacts, "plan-wall-preview.png"), await page.screenshot());
    await release();
    const placed = await waitFor(
      async () => {
        const b = await bootstrap();
        return hasRun(b, run) ? b : null;
      },
      STATE_WAIT_MS,
      "the wall to be stored",
    );
    assert.equal(segmentsOf(placed).length, segmentsOf(before).length + 3);
    await page.locator(".vt-notices", { hasText: "3 wall sections were placed." }).waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "plan-wall-drawn.png"), await page.screenshot());

    await closeEditor();
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-wall-in-room.png"), await page.screenshot());

    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => !hasRun(await bootstrap(), run), STATE_WAIT_MS, "the undo to take the wall away");
    assert.equal(segmentsOf(await bootstrap()).length, segmentsOf(before).length);
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "plan-wall-undone.png"), await page.screenshot());
  });

  it("Escape cancels a drag in progress; a second Escape closes the editor", async () => {
    await openEditor();
    const before = await bootstrap();
    const run = freeRun(before, 4);
    await page.locator('button[data-tool="wall"]').click();
    const release = await drag(run.start, run.end);
    assert.equal(await page.locator(".vt-plan-preview").count(), 4);
    await page.keyboard.press("Escape");
    await waitFor(
      async () => (await page.locator(".vt-plan-preview").count()) === 0,
      STATE_WAIT_MS,
      "the preview to go",
    );
    assert.equal(await page.locator(".vt-plan-editor").count(), 1, "the editor stays open");
    writeFileSync(join(artifacts, "plan-drag-cancelled.png"), await page.screenshot());
    await release();
    await pageCalls(page).answered();
    assert.equal(segmentsOf(await bootstrap()).length, segmentsOf(before).length, "nothing was sent");
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.locator(".vt-plan-editor").count()) === 0, STATE_WAIT_MS, "Escape to close");
  });

  it("M at once after M reopens the editor with the mouse free: the room's look does not come back over it", async () => {
    await openEditor();
    // Closing gives the look back to the room on its next frame. Frames as slow as on a loaded machine
    // make sure that the second M comes before that frame.
    await page.evaluate(() => {
      const frame = window.requestAnimationFrame.bind(window);
      window.vtFrame = frame;
      window.requestAnimationFrame = (callback) => frame(() => setTimeout(() => frame(callback), 150));
    });
    await page.keyboard.press("KeyM");
    await page.keyboard.press("KeyM");
    await page.evaluate(() => {
      window.requestAnimationFrame = window.vtFrame;
    });
    await page.locator(".vt-plan-editor svg.vt-plan").waitFor({ timeout: STATE_WAIT_MS });
    // A look taken back on the closing frame would hold the mouse two frames later.
    await drawnFrame(page);
    await drawnFrame(page);
    assert.equal(await page.evaluate(() => document.pointerLockElement), null, "the mouse is not locked to the room");
    await page.locator('button[data-tool="door"]').click({ timeout: STATE_WAIT_MS });
    await page.locator('button[data-tool="pan"]').click({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "plan-reopened-at-once.png"), await page.screenshot());
    await closeEditor();
  });

  it("a wall across an existing wall is refused with the red warning and nothing is sent", async () => {
    await openEditor();
    const before = await bootstrap();
    const run = freeRun(before, 2);
    await page.locator('button[data-tool="wall"]').click();
    await (
      await drag(run.start, run.end)
    )();
    await waitFor(async () => hasRun(await bootstrap(), run), STATE_WAIT_MS, "the first wall");
    drawnRun = run;
    const count = segmentsOf(await bootstrap()).length;
    const release = await drag({ x: run.start.x - 1, z: run.start.z }, { x: run.end.x + 1, z: run.start.z });
    assert.ok((await page.locator(".vt-plan-preview.vt-invalid").count()) >= 2);
    await page
      .locator(".vt-plan-status.vt-invalid", {
        hasText: "The wall intersects an object or existing wall section here.",
      })
      .waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "plan-wall-refused.png"), await page.screenshot());
    await release();
    await pageCalls(page).answered();
    assert.equal(segmentsOf(await bootstrap()).length, count);
  });

  it("the door tool makes a door of the wall it clicks", async () => {
    assert.ok(drawnRun, "the wall drawn before");
    const b = await bootstrap();
    const doorsBefore = new Set(
      segmentsOf(b)
        .filter((s) => s.kind === "door")
        .map((s) => s.id),
    );
    const wall = segmentsOf(b).find(
      (s) =>
        s.kind === "wall" &&
        s.orientation === "horizontal" &&
        s.gridX === drawnRun.start.x &&
        s.gridZ === drawnRun.start.z,
    );
    assert.ok(wall, "the drawn wall is stored");
    await page.locator('button[data-tool="door"]').click();
    const at = await pagePoint({ x: wall.gridX + 0.5, z: wall.gridZ });
    await page.mouse.click(at.x, at.y);
    const door = await waitFor(
      async () =>
        segmentsOf(await bootstrap()).find(
          (s) =>
            s.kind === "door" &&
            !doorsBefore.has(s.id) &&
            s.gridZ === wall.gridZ &&
            s.gridX <= wall.gridX &&
            wall.gridX < s.gridX + (s.span ?? 1),
        ),
      STATE_WAIT_MS,
      "the door to be stored",
    );
    await page
      .locator(`.vt-plan-segment[data-segment="${door.id}"][data-kind="door"]`)
      .waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await page
      .locator(".vt-notices", { hasText: "Two wall sections were converted into one wide door." })
      .waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "plan-door.png"), await page.screenshot());
    await closeEditor();
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-door-in-room.png"), await page.screenshot());
    doorMade = door;
  });

  it('a door labelled "Archive" shows its label on the plan, inside the room', async () => {
    assert.ok(doorMade, "the door made before");
    const labelled = await program.ipc("update_door_label", {
      id: doorMade.id,
      label: "Archive",
      revision: doorMade.revision,
    });
    assert.equal(labelled.label, "Archive");
    await page.goto(program.url);
    await openWorld(page);
    await openEditor();
    const label = page.locator(`text[data-door-label="${doorMade.id}"]`);
    await label.waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    assert.equal(await label.getAttribute("aria-label"), "Archive");
    assert.match(await label.textContent(), /Archive/);
    writeFileSync(join(artifacts, "plan-door-label.png"), await page.screenshot());
  });

  it("the pan tool drags the door two cells along its wall; dragging it back and forth sends nothing", async () => {
    const door = segmentsOf(await bootstrap()).find((s) => s.id === doorMade.id);
    const span = door.span ?? 1;
    await page.locator('button[data-tool="pan"]').click();
    const from = { x: door.gridX + span / 2, z: door.gridZ };
    const release = await drag(from, { x: from.x + 2, z: from.z });
    await release();
    const moved = await waitFor(
      async () => {
        const now = segmentsOf(await bootstrap()).find((s) => s.id === door.id);
        return now && now.gridX === door.gridX + 2 ? now : null;
      },
      STATE_WAIT_MS,
      "the door to move",
    );
    assert.equal(moved.gridZ, door.gridZ);
    await page
      .locator(".vt-notices", { hasText: "The door was moved on the floor plan." })
      .waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "plan-door-moved.png"), await page.screenshot());

    const back = { x: moved.gridX + span / 2, z: moved.gridZ };
    const a = await pagePoint(back);
    const b = await pagePoint({ x: back.x + 3, z: back.z });
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 6 });
    await page.mouse.move(a.x, a.y, { steps: 6 });
    await page.mouse.up();
    await pageCalls(page).answered();
    const still = segmentsOf(await bootstrap()).find((s) => s.id === door.id);
    assert.equal(still.revision, moved.revision, "nothing was sent");
    await closeEditor();
    assert.deepEqual(consoleErrors, []);
  });

  it("opens with the whole world in view; the pointer on a box's square names the box", async () => {
    const b = await bootstrap();
    await openEditor();
    const plan = await page.locator("svg.vt-plan").boundingBox();
    const viewport = await page.locator(".vt-plan-editor svg.vt-plan").evaluate((svg) => {
      const r = svg.parentElement.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    // All four outer walls inside the map's viewport.
    assert.ok(plan.x >= viewport.x - 1 && plan.y >= viewport.y - 1, `the north and west walls are in view`);
    assert.ok(
      plan.x + plan.width <= viewport.x + viewport.width + 1 &&
        plan.y + plan.height <= viewport.y + viewport.height + 1,
      "the south and east walls are in view",
    );
    assert.ok(plan.width > viewport.width * 0.8 || plan.height > viewport.height * 0.8, "the world fills the map");

    const box = b.boxes.find((candidate) => candidate.gridY === 0);
    const centre = await pagePoint({ x: box.gridX + 0.5, z: box.gridZ + 0.5 });
    await page.mouse.move(centre.x, centre.y);
    const tip = page.locator(".vt-plan-hover[role=tooltip]");
    await tip.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await tip.innerText(), box.name);
    writeFileSync(join(artifacts, "plan-fitted-box-named.png"), await page.screenshot());
    const corner = await pagePoint({ x: 0.2, z: 0.2 });
    await page.mouse.move(corner.x, corner.y);
    await waitFor(async () => (await tip.count()) === 0, STATE_WAIT_MS, "the name to go with the pointer");
    await closeEditor();
  });

  it("Tab reaches a box on the plan, Space selects it and Enter takes it into the room", async () => {
    const folders = new Set(
      (await bootstrap()).boxes.filter((box) => box.sourceKind === "directory").map((box) => box.name),
    );
    assert.ok(folders.size > 0, "the world has a folder box");
    await openEditor();
    // A click on empty plan space with the pan tool only gives the plan the keyboard focus.
    const corner = await pagePoint({ x: 0.5, z: 0.5 });
    await page.mouse.click(corner.x, corner.y);
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute("data-box") ?? null);
    for (let step = 0; step < 40 && !folders.has(await focused()); step += 1) await page.keyboard.press("Tab");
    const name = await focused();
    assert.ok(folders.has(name), `a folder box has the focus (${name})`);
    const footer = page.locator(".vt-plan-status");
    assert.doesNotMatch(await footer.innerText(), new RegExp(name));

    await page.keyboard.press("Space");
    const box = page.locator(`.vt-plan-box[data-box="${name}"]`);
    await waitFor(
      async () => /vt-selected/.test(await box.getAttribute("class")),
      STATE_WAIT_MS,
      "the box to be selected",
    );
    assert.match(await footer.innerText(), new RegExp(name));
    assert.equal(await page.locator(".vt-plan-editor").count(), 1, "Space only selects");
    writeFileSync(join(artifacts, "plan-box-selected.png"), await page.screenshot());

    // Enter on the box closes the editor with the box chosen in the room.
    await page.keyboard.press("Enter");
    await waitFor(
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      STATE_WAIT_MS,
      "the editor to close",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-box-opened.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });

  it("a double-click on free floor of the plan moves the player there, closes the editor and gives the room the look", async () => {
    const b = await bootstrap();
    const { room } = b;
    const run = freeRun(b, 1);
    const target = { x: run.start.x + 0.5, z: run.start.z + 0.5 };
    await openEditor();
    // Again within the one budget while the busy page has not taken it, at the place as the plan lies now.
    await doubleClickUntilShown(
      page,
      () => pagePoint(target),
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      { taken: planTookDoubleClick(page) },
    );
    const moved = await waitFor(
      async () => {
        const now = (await bootstrap()).room;
        const gone = Math.hypot(
          now.playerX - (target.x - room.gridWidth / 2),
          now.playerZ - (target.z - room.gridDepth / 2),
        );
        return gone < 0.6 ? now : null;
      },
      STATE_WAIT_MS,
      "the player at the double-clicked place",
    );
    assert.ok(moved);
    await waitFor(
      () => page.evaluate(() => document.pointerLockElement !== null),
      STATE_WAIT_MS,
      "the room to take the look back",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-teleported.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    assert.deepEqual(consoleErrors, []);
  });

  it("offers the program's undo step when it opens, and a double-click beside the floor moves no one", async () => {
    // A step the page did not make itself (another window's, say): the editor offers it all the same.
    const b = await bootstrap();
    const box = b.boxes.find((candidate) => candidate.gridY === 0);
    await program.ipc("update_box_appearance", {
      id: box.id,
      name: box.name,
      color: "#336699",
      size: box.size,
      revision: box.revision,
    });
    await openEditor();
    const undo = page.getByRole("button", { name: "Undo", exact: true });
    await waitFor(async () => !(await undo.isDisabled()), STATE_WAIT_MS, "Undo to be offered");
    writeFileSync(join(artifacts, "plan-undo-offered.png"), await page.screenshot());

    // The map's margin beside the plan is not the floor: a double-click there leaves the player.
    const before = (await bootstrap()).room;
    const drawn = await page.locator("svg.vt-plan").boundingBox();
    const viewport = await page.locator(".vt-plan-viewport").boundingBox();
    const beside =
      drawn.x + drawn.width + 8 < viewport.x + viewport.width
        ? { x: drawn.x + drawn.width + 6, y: drawn.y + drawn.height / 2 }
        : { x: drawn.x + drawn.width / 2, y: drawn.y + drawn.height + 6 };
    assert.ok(beside.y < viewport.y + viewport.height, "the map has a margin beside the plan");
    await page.mouse.dblclick(beside.x, beside.y);
    await page
      .locator(".vt-plan-status", { hasText: "Choose a free position outside objects, walls, and windows." })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await page.locator(".vt-plan-editor").count(), 1, "the map stays open");
    const after = (await bootstrap()).room;
    assert.deepEqual([after.playerX, after.playerZ], [before.playerX, before.playerZ]);
    await closeEditor();
    assert.deepEqual(consoleErrors, []);
  });

  // Last in this part: it leaves a document open in the room (the next part starts the page again).
  it("a double-click on a source's square opens it, as Enter on it in the room does", async () => {
    const box = (await bootstrap()).boxes.find((candidate) => candidate.name === "Import help");
    assert.ok(box, 'the default world holds "Import help"');
    await openEditor();
    const reader = page.locator(".vt-reader[role=dialog]");
    await doubleClickUntilShown(page, () => pagePoint({ x: box.gridX + 0.5, z: box.gridZ + 0.5 }), reader, {
      taken: openingSince(page),
    });
    assert.equal(await page.locator(".vt-plan-editor").count(), 0, "the map closed");
    await reader.locator(".vt-reader-markdown h1").first().waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-source-opened.png"), await page.screenshot());
    // Closed from the open items (the room took the look back, which the user lets go first; Escape would
    // close the reader itself): its item goes with it, also from the session the next page load restores.
    await letLookGo(page);
    await page.locator(".vt-open-items-button").click();
    const list = page.locator('[role=dialog][aria-label="Open items"]');
    await list.waitFor({ timeout: STATE_WAIT_MS });
    await list.locator(".vt-open-item button", { hasText: /^Close$/ }).click();
    await waitFor(
      async () => (await page.locator(".vt-open-items-button").innerText()) === "Open items (0)",
      STATE_WAIT_MS,
      "the item to close",
    );
    const worldId = (await bootstrap()).room.id;
    await waitFor(
      async () => (await program.ipc("load_workspace_session", { worldId })).items.length === 0,
      STATE_WAIT_MS,
      "the session to hold no open item",
    );
    await page.keyboard.press("Escape");
    await waitFor(async () => (await list.count()) === 0, STATE_WAIT_MS, "the list to close");
    assert.deepEqual(consoleErrors, []);
  });
  it("keeps the zoom chosen in this world when it opens again, the player in the middle", async () => {
    await openEditor();
    const hint = async () => Number(/(\d+)%\s*$/.exec(await page.locator(".vt-plan-hint").innerText())?.[1]);
    const fitted = await hint();
    await page.keyboard.press("Equal");
    await waitFor(async () => (await hint()) > fitted, STATE_WAIT_MS, "= to zoom in");
    const chosen = await hint();
    await closeEditor();
    await openEditor();
    await drawnFrame(page);
    assert.equal(await hint(), chosen, "the zoom chosen before, not the fitted one");
    // The player stands in the middle of the map.
    const { room } = await bootstrap();
    const player = await pagePoint({ x: room.playerX + room.gridWidth / 2, z: room.playerZ + room.gridDepth / 2 });
    const viewport = await page.locator(".vt-plan-viewport").boundingBox();
    const drawn = await page.locator("svg.vt-plan").boundingBox();
    if (drawn.width > viewport.width)
      assert.ok(Math.abs(player.x - (viewport.x + viewport.width / 2)) < 20, `player at ${player.x}`);
    writeFileSync(join(artifacts, "plan-zoom-kept.png"), await page.screenshot());
    await closeEditor();
    assert.deepEqual(consoleErrors, []);
  });
});

// The tools the toolbar offers besides wall, door and pan, each used as a user uses it on a free block of
// the plan near the player: the block holds a wall of three sections (for the window and colour tools), a
// door (for the portal tool) and the Incoming landing place, put there before the page opens; the map is
// zoomed in over the block with the wheel, as a hand does to reach small things.
describe("the floor plan editor's other tools", () => {
  const BLOCK = { width: 12, depth: 9 };
  let block;
  let wall;
  let door;
  let second;
  let vault;
  const VAULT_PASSWORD = "vault-pass-1";
  // What each tool made, by the tool's name.
  const made = {};
  const at = (dx, dz) => ({ x: block.x + dx, z: block.z + dz });
  const plan = () => page.locator(".vt-plan-editor svg.vt-plan");
  const notices = () => page.locator(".vt-notices");
  const footer = () => page.locator(".vt-plan-status");
  const hintZoom = async () => Number(/(\d+)%\s*$/.exec(await page.locator(".vt-plan-hint").innerText())?.[1]);
  const tool = (name) => page.locator(`button[data-tool="${name}"]`).click();
  const clickAt = async (point) => {
    const p = await pagePoint(point);
    await page.mouse.click(p.x, p.y);
  };
  const segmentAt = (b, x, z) =>
    segmentsOf(b).find(
      (s) => s.orientation === "horizontal" && s.gridZ === z && s.gridX <= x && x < s.gridX + (s.span ?? 1),
    );

  // A free block of the plan near the player: no wall, box, cabinet, light, arrival point, Incoming place
  // or player on it or a cell around it.
  function freeBlock(b) {
    const { room } = b;
    const w = room.gridWidth;
    const d = room.gridDepth;
    const px = Math.round(room.playerX + w / 2);
    const pz = Math.round(room.playerZ + d / 2);
    const inside = (x, z, r) => r.x - 1 <= x && x <= r.x + r.w + 1 && r.z - 1 <= z && z <= r.z + r.d + 1;
    const busyPoints = [
      { x: px, z: pz },
      { x: room.entryX + w / 2, z: room.entryZ + d / 2 },
      ...(b.floorPlan.lights ?? []).map((l) => ({ x: l.gridX, z: l.gridZ })),
      ...(b.managedSync ? [{ x: b.managedSync.landingGridX, z: b.managedSync.landingGridZ }] : []),
    ];
    const rects = [
      ...b.boxes.map((box) => {
        const [fx, fz] = FOOTPRINT[box.size] ?? [1, 1];
        const [x, z] = box.rotationQuarterTurns % 2 === 1 ? [fz, fx] : [fx, fz];
        return { x: box.gridX, z: box.gridZ, w: x, d: z };
      }),
      ...(b.floorPlan.cabinets ?? []).map((c) => ({ x: c.gridX, z: c.gridZ, w: 4, d: 4 })),
      ...segmentsOf(b).map((s) =>
        s.orientation === "horizontal"
          ? { x: s.gridX, z: s.gridZ, w: s.span ?? 1, d: 0 }
          : { x: s.gridX, z: s.gridZ, w: 0, d: s.span ?? 1 },
      ),
      ...(b.floorPlan.floorLines ?? []).map((l) => ({
        x: Math.min(l.startGridX, l.endGridX),
        z: Math.min(l.startGridZ, l.endGridZ),
        w: Math.abs(l.endGridX - l.startGridX),
        d: Math.abs(l.endGridZ - l.startGridZ),
      })),
      ...busyPoints.map((p) => ({ x: Math.floor(p.x), z: Math.floor(p.z), w: 1, d: 1 })),
    ];
    const clear = (x0, z0) =>
      x0 >= 2 &&
      z0 >= 2 &&
      x0 + BLOCK.width <= w - 2 &&
      z0 + BLOCK.depth <= d - 2 &&
      !rects.some(
        (r) => r.x <= x0 + BLOCK.width + 1 && x0 - 1 <= r.x + r.w && r.z <= z0 + BLOCK.depth + 1 && z0 - 1 <= r.z + r.d,
      );
    for (let ring = 2; ring < 40; ring += 1)
      for (let dz = -ring; dz <= ring; dz += 1)
        for (let dx = -ring; dx <= ring; dx += 1) {
          if (Math.max(Math.abs(dx), Math.abs(dz)) !== ring) continue;
          const x0 = px + dx - BLOCK.width / 2;
          const z0 = pz + dz - Math.floor(BLOCK.depth / 2);
          if (clear(x0, z0) && !inside(px, pz, { x: x0, z: z0, w: BLOCK.width, d: BLOCK.depth }))
            return { x: x0, z: z0 };
        }
    throw new Error("no free block near the player");
  }

  before(async () => {
    // Two more worlds, one of them protected; the core shows the first one again.
    const first = (await bootstrap()).room.id;
    second = (await program.ipc("create_world", { name: "Second room", gridWidth: 30, gridDepth: 20 })).bootstrap.room;
    vault = (await program.ipc("create_world", { name: "Vault room", gridWidth: 24, gridDepth: 16 })).bootstrap.room;
    await program.ipc("set_world_password", {
      roomId: vault.id,
      currentPassword: null,
      newPassword: VAULT_PASSWORD,
      revision: vault.revision,
    });
    await program.ipc("get_world", { roomId: first, password: null });

    const b = await bootstrap();
    block = freeBlock(b);
    const horizontal = (x, z, length) =>
      Array.from({ length }, (_, i) => ({ gridX: x + i, gridZ: z, orientation: "horizontal", span: 1 }));
    const walls = await program.ipc("add_wall_segments", {
      roomId: b.room.id,
      segments: [...horizontal(block.x + 1, block.z + 1, 3), ...horizontal(block.x + 1, block.z + 4, 2)],
    });
    wall = walls.slice(0, 3).map((s) => s.id);
    const doorSection = walls[3];
    await program.ipc("convert_wall_to_door", { id: doorSection.id, revision: doorSection.revision });
    door = segmentAt(await bootstrap(), block.x + 1, block.z + 4);
    assert.equal(door?.kind, "door", "the door was made");
    const sync = (await bootstrap()).managedSync;
    await program.ipc("set_managed_sync_config", {
      homeRoomId: b.room.id,
      landingGridX: block.x + 6,
      landingGridZ: block.z + 7,
      revision: sync.revision,
    });
    await page.goto(program.url);
    await openWorld(page);
  });

  it("the wheel over the map zooms in about the pointer, and = and - step the zoom by 25 %", async () => {
    await openEditor();
    const fitted = await hintZoom();
    const centre = () => pagePoint(at(BLOCK.width / 2, BLOCK.depth / 2));
    const viewport = await page.locator(".vt-plan-viewport").boundingBox();
    const widthBefore = (await plan().boundingBox()).width;
    const cellWidth = async () => (await plan().boundingBox()).width / (await bootstrap()).room.gridWidth;
    // The wheel zooms in on the block until one cell is about 24 px wide; the block stays under the
    // pointer, also while the plan is still smaller than the map. Pointer events carry whole pixels: the
    // point held is the one under the pointer's pixel.
    const near = await centre();
    const point = { x: Math.round(near.x), y: Math.round(near.y) };
    const held = await planPointUnder(point);
    await page.mouse.move(point.x, point.y);
    for (let notch = 0; notch < 12 && (await cellWidth()) < 24; notch += 1) {
      const zoom = await hintZoom();
      await page.mouse.wheel(0, -100);
      await waitFor(async () => (await hintZoom()) > zoom, STATE_WAIT_MS, "the wheel to zoom in");
      await drawnFrame(page);
      const now = await pagePoint(held);
      assert.ok(
        Math.hypot(now.x - point.x, now.y - point.y) < 3,
        `the block stays under the pointer at ${zoom} %: (${point.x}, ${point.y}) → (${now.x}, ${now.y})`,
      );
    }
    const zoomed = await hintZoom();
    assert.ok(zoomed >= fitted * 4, `zoomed in from ${fitted} % to ${zoomed} %`);
    const widthAfter = (await plan().boundingBox()).width;
    assert.ok(Math.abs(widthAfter / widthBefore - zoomed / fitted) < 0.05, "the plan grew with the zoom");
    const corners = [await pagePoint(at(0, 0)), await pagePoint(at(BLOCK.width, BLOCK.depth))];
    assert.ok(
      corners.every(
        (c) =>
          c.x > viewport.x &&
          c.y > viewport.y &&
          c.x < viewport.x + viewport.width &&
          c.y < viewport.y + viewport.height,
      ),
      "the whole block is in view",
    );
    await page.keyboard.press("Equal");
    await waitFor(async () => (await hintZoom()) === zoomed + 25, STATE_WAIT_MS, "= to zoom in by 25 %");
    await page.keyboard.press("Minus");
    await waitFor(async () => (await hintZoom()) === zoomed, STATE_WAIT_MS, "- to zoom out by 25 %");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-tool-zoom.png"), await page.screenshot());
  });

  it("the wheel zooms out and in again about a pointer that holds still, the plan smaller than the map or not", async () => {
    const viewport = await page.locator(".vt-plan-viewport").boundingBox();
    const centre = await pagePoint(at(BLOCK.width / 2, BLOCK.depth / 2));
    const pointer = { x: Math.round(centre.x), y: Math.round(centre.y) };
    const held = await planPointUnder(pointer);
    await page.mouse.move(pointer.x, pointer.y);
    const notch = async (deltaY) => {
      const zoom = await hintZoom();
      await page.mouse.wheel(0, deltaY);
      await waitFor(async () => (await hintZoom()) !== zoom, STATE_WAIT_MS, "the wheel to change the zoom");
      await drawnFrame(page);
      const now = await pagePoint(held);
      assert.ok(
        Math.hypot(now.x - pointer.x, now.y - pointer.y) < 3,
        `${deltaY < 0 ? "in" : "out"} from ${zoom} %: the world point under the pointer moved from ` +
          `(${pointer.x}, ${pointer.y}) to (${now.x}, ${now.y})`,
      );
    };
    // Out until the plan is inside the map and a little further (above the lowest zoom), then in again by
    // as many notches.
    const small = async () => {
      const box = await plan().boundingBox();
      return box.width < viewport.width && box.height < viewport.height;
    };
    let out = 0;
    while (out < 24 && !(await small())) {
      await notch(100);
      out += 1;
    }
    for (let extra = 0; extra < 2 && (await hintZoom()) > 8; extra += 1, out += 1) await notch(100);
    assert.ok(await small(), "the plan ended smaller than the map");
    writeFileSync(join(artifacts, "plan-wheel-zoom-small.png"), await page.screenshot());
    for (let i = 0; i < out; i += 1) await notch(-100);
    writeFileSync(join(artifacts, "plan-wheel-zoom-back.png"), await page.screenshot());
  });

  // Each tool: what the hand does, what the core then keeps, what the notice or the footer says, and what
  // the plan shows.
  const cases = [
    {
      name: "light",
      act: async () => {
        await tool("light");
        await clickAt(at(7, 1));
      },
      stored: (b) => (b.floorPlan.lights ?? []).find((l) => l.gridX === block.x + 7 && l.gridZ === block.z + 1),
      says: "The light was placed.",
      shown: (light) => `circle.vt-plan-light[data-light="${light.id}"]`,
    },
    {
      name: "window",
      act: async () => {
        await tool("window");
        await clickAt(at(1.5, 1));
      },
      stored: (b) => segmentsOf(b).find((s) => s.id === wall[0] && s.kind === "window"),
      says: "The wall section was converted into a window.",
      shown: (s) => `.vt-plan-segment[data-segment="${s.id}"][data-kind="window"]`,
    },
    {
      name: "colour",
      act: async () => {
        // Choosing the colour and the side picks the colour tool.
        const field = page.getByRole("textbox", { name: "Choose wall color", exact: true });
        await field.fill("#AA3355");
        await field.press("Tab");
        // The two sides read as the two sides of a wall, never as a diagonal.
        const side = page.getByRole("combobox", { name: "Wall side" });
        assert.deepEqual(await side.locator("option").allInnerTexts(), ["North / west", "South / east"]);
        await side.selectOption("negative");
        assert.equal(await page.locator('button[data-tool="color"]').getAttribute("aria-pressed"), "true");
        await clickAt(at(3.5, 1));
      },
      stored: (b) => segmentsOf(b).find((s) => s.id === wall[2] && s.negativeColor === "#AA3355"),
      says: "The color of this side of the straight wall was saved.",
      shown: (s) => `.vt-plan-segment[data-segment="${s.id}"] line.vt-plan-side[stroke="#AA3355"]`,
    },
    {
      name: "floor line",
      act: async () => {
        const field = page.getByRole("textbox", { name: "Choose floor line color", exact: true });
        await field.fill("#2255AA");
        await field.press("Tab");
        assert.equal(await page.locator('button[data-tool="floorLine"]').getAttribute("aria-pressed"), "true");
        await (
          await drag(at(6, 5), at(10, 5))
        )();
      },
      stored: (b) =>
        (b.floorPlan.floorLines ?? []).find(
          (l) =>
            Math.min(l.startGridX, l.endGridX) === block.x + 6 &&
            Math.max(l.startGridX, l.endGridX) === block.x + 10 &&
            l.startGridZ === block.z + 5 &&
            l.endGridZ === block.z + 5 &&
            l.color.toUpperCase() === "#2255AA",
        ),
      says: "The floor line was saved.",
      shown: () => `line.vt-plan-floorline[stroke="#2255AA"]`,
    },
    {
      name: "portal",
      act: async () => {
        await tool("portal");
        await clickAt(at(2, 4));
        const form = page.getByRole("form", { name: "Portal destination" });
        await form.waitFor({ timeout: STATE_WAIT_MS });
        await form.getByRole("combobox").selectOption(second.id);
        await form.getByRole("button", { name: "Save" }).click();
      },
      stored: (b) => segmentsOf(b).find((s) => s.id === door.id && s.portalTargetRoomId === second.id),
      says: "This door is now a portal to Second room.",
      shown: (s) => `.vt-plan-segment.vt-plan-portal[data-segment="${s.id}"]`,
    },
    {
      name: "arrival",
      act: async () => {
        await tool("arrival");
        await clickAt(at(10, 2));
      },
      stored: (b) => {
        const x = block.x + 10 - b.room.gridWidth / 2;
        const z = block.z + 2 - b.room.gridDepth / 2;
        return Math.abs(b.room.entryX - x) < 0.01 && Math.abs(b.room.entryZ - z) < 0.01 ? b.room : null;
      },
      says: "The portal arrival point has been saved.",
      inFooter: true,
      shown: () => ".vt-plan-arrival",
      onPlan: async () => {
        const where = await page.locator(".vt-plan-arrival").getAttribute("transform");
        assert.match(where, new RegExp(`translate\\(${block.x + 10} ${block.z + 2}\\)`));
      },
    },
    {
      name: "Incoming",
      act: async () => {
        // A drag of 2.7 cells moves the marker three cells.
        await tool("pan");
        await (
          await drag(at(6.5, 7.5), at(9.2, 7.5))
        )();
      },
      stored: (b) =>
        b.managedSync.landingGridX === block.x + 9 && b.managedSync.landingGridZ === block.z + 7 ? b.managedSync : null,
      says: "The Incoming landing place has been moved.",
      inFooter: true,
      shown: () => ".vt-plan-incoming",
      onPlan: async () => {
        const where = await page.locator(".vt-plan-incoming").getAttribute("transform");
        assert.equal(where, `translate(${block.x + 9.5} ${block.z + 7.5})`);
      },
    },
    ...[
      {
        what: "the light",
        point: () => at(7, 1),
        gone: (b) => !(b.floorPlan.lights ?? []).some((l) => l.gridX === block.x + 7 && l.gridZ === block.z + 1),
        says: "The light was removed from the floor plan.",
        hidden: () => `circle.vt-plan-light[data-light="${made.light.id}"]`,
      },
      {
        what: "the floor line",
        point: () => at(8, 5),
        gone: (b) => (b.floorPlan.floorLines ?? []).length === 0,
        says: "The floor line was removed.",
        hidden: () => `line.vt-plan-floorline[stroke="#2255AA"]`,
      },
      {
        what: "the window",
        point: () => at(1.5, 1),
        gone: (b) => !segmentsOf(b).some((s) => s.id === wall[0]),
        says: "The element was removed from the floor plan.",
        hidden: () => `.vt-plan-segment[data-segment="${wall[0]}"]`,
      },
    ].map((erased) => ({
      name: `eraser on ${erased.what}`,
      title: `the eraser tool on ${erased.what}`,
      act: async () => {
        await tool("erase");
        await clickAt(erased.point());
      },
      stored: (b) => (erased.gone(b) ? b : null),
      says: erased.says,
      onPlan: async () =>
        waitFor(async () => (await page.locator(erased.hidden()).count()) === 0, STATE_WAIT_MS, `${erased.what} to go`),
    })),
  ];

  for (const step of cases) {
    it(step.title ?? `the ${step.name} tool`, async () => {
      await step.act();
      const stored = await waitFor(async () => step.stored(await bootstrap()), STATE_WAIT_MS, `${step.name}'s change`);
      made[step.name] = stored;
      const said = step.inFooter ? footer() : notices();
      await said.filter({ hasText: step.says }).waitFor({ timeout: STATE_WAIT_MS });
      if (step.shown)
        await page.locator(step.shown(stored)).first().waitFor({ state: "attached", timeout: STATE_WAIT_MS });
      await step.onPlan?.(await bootstrap());
      await drawnFrame(page);
      writeFileSync(
        join(artifacts, `plan-tool-${step.name.replaceAll(" ", "-").toLowerCase()}.png`),
        await page.screenshot(),
      );
    });
  }

  it("Clear drawing asks first; Cancel keeps everything, OK clears it, and Undo brings it back", async () => {
    await tool("erase");
    const before = await bootstrap();
    const drawn =
      segmentsOf(before).length + (before.floorPlan.lights ?? []).length + (before.floorPlan.floorLines ?? []).length;
    const clear = page.getByRole("button", { name: `Clear drawing (${drawn})` });
    let asked = "";
    page.once("dialog", (dialog) => {
      asked = dialog.message();
      void dialog.dismiss();
    });
    const calls = pageCalls(page);
    await clear.click();
    await waitFor(() => asked, STATE_WAIT_MS, "the question");
    assert.match(asked, /^Clear the floor-plan drawing\?/);
    await calls.answered();
    assert.equal(segmentsOf(await bootstrap()).length, segmentsOf(before).length, "Cancel clears nothing");

    page.once("dialog", (dialog) => void dialog.accept());
    await clear.click();
    await waitFor(
      async () => {
        const b = await bootstrap();
        return segmentsOf(b).length + (b.floorPlan.lights ?? []).length + (b.floorPlan.floorLines ?? []).length === 0;
      },
      STATE_WAIT_MS,
      "the drawing to be cleared",
    );
    await notices()
      .filter({ hasText: "All walls, doors, windows, floor lines, and lights were cleared." })
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await page.locator(".vt-plan-segment").count()) === 0,
      STATE_WAIT_MS,
      "the plan to empty",
    );
    const remaining = (await bootstrap()).boxes.length;
    assert.equal(remaining, before.boxes.length, "the boxes stay");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-tool-cleared.png"), await page.screenshot());

    await page.getByRole("button", { name: "Undo", exact: true }).click();
    await waitFor(
      async () => segmentsOf(await bootstrap()).length === segmentsOf(before).length,
      STATE_WAIT_MS,
      "Undo to bring the drawing back",
    );
    await waitFor(
      async () => (await page.locator(".vt-plan-segment").count()) === segmentsOf(before).length,
      STATE_WAIT_MS,
      "the plan to show it again",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-tool-clear-undone.png"), await page.screenshot());
  });

  it("the other worlds are listed beside the plan; a protected one asks its password, which takes the typing", async () => {
    const list = page.getByRole("complementary", { name: "Other worlds" });
    const worlds = list.locator("button.vt-plan-world");
    await waitFor(async () => (await worlds.count()) === 2, STATE_WAIT_MS, "the two other worlds");
    const open = worlds.filter({ hasText: "Second room" });
    const locked = worlds.filter({ hasText: "Vault room" });
    assert.match(await open.innerText(), /Open[\s\S]*30 × 20 m · Open directly/);
    assert.match(await locked.innerText(), /Locked[\s\S]*24 × 16 m · Password required/);
    writeFileSync(join(artifacts, "plan-other-worlds.png"), await page.screenshot());

    await locked.click();
    const dialog = page.getByRole("dialog", { name: "Unlock Vault room" });
    await dialog.waitFor({ timeout: STATE_WAIT_MS });
    const field = dialog.getByLabel("World password");
    // Drawn over the editor, not under it.
    const onTop = await dialog.evaluate((element) => {
      const r = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
    });
    assert.ok(onTop, "the password dialog lies above the floor plan");
    await waitFor(
      () => page.evaluate(() => document.activeElement?.getAttribute("type") === "password"),
      STATE_WAIT_MS,
      "the password field's focus",
    );
    await page.keyboard.type("wrong-password");
    assert.equal(await field.inputValue(), "wrong-password");
    await page.keyboard.press("Enter");
    await dialog.getByRole("alert").filter({ hasText: "That password did not unlock this world." }).waitFor({
      timeout: STATE_WAIT_MS,
    });
    const refused = await program.ipc("get_bootstrap");
    assert.notEqual(refused.activeRoomId, vault.id, "the wrong password opens nothing");
    assert.equal(refused.bootstrap.room.name, "My room");
    writeFileSync(join(artifacts, "plan-world-password-wrong.png"), await page.screenshot());

    await field.fill("");
    await page.keyboard.type(VAULT_PASSWORD);
    await page.keyboard.press("Enter");
    await waitFor(async () => (await dialog.count()) === 0, STATE_WAIT_MS, "the dialog to close");
    // The core shows the vault now, and keeps its contents from a read that does not name the password.
    const state = await waitFor(
      async () => {
        const now = await program.ipc("get_bootstrap");
        return now.activeRoomId === vault.id ? now : null;
      },
      STATE_WAIT_MS,
      "the vault to open",
    );
    assert.equal(state.bootstrap, null);
    await page.locator(".vt-notices", { hasText: "You are now in Vault room." }).waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "plan-world-password-opened.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
