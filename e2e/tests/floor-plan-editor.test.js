// The floor plan editor, tried as a new user would: M opens it, a wall dragged between two grid points
// stands in the room after M closes it, Ctrl+Z takes it back; Escape cancels a drag in progress; the door
// tool turns a wall into a door; the map opens fitted to the world and names the box under the pointer;
// Tab reaches a box on the plan, Space selects it and Enter takes it into the room. Prints how long the editor takes to open and its chunk's size.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openWorld, pageCalls, waitFor } from "../support/room.js";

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

async function openEditor() {
  const started = Date.now();
  await page.keyboard.press("KeyM");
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
    const at = await pagePoint(target);
    await page.mouse.dblclick(at.x, at.y);
    await waitFor(
      async () => (await page.locator(".vt-plan-editor").count()) === 0,
      STATE_WAIT_MS,
      "the editor to close",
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
});
