// How fast the floor plan editor is as a user meets it: milliseconds from M to the drawn plan in a world
// of 500 boxes, and the frame times of a one-second pan across the 200 × 200 world with 2,000 wall
// sections. The figures are printed; bench/README.md keeps them.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { addUnpackedFolderOfFiles, artifacts, openWorld, STATE_WAIT_MS, waitFor } from "../support/room.js";

const FILES = 500;
const WALLS = 2000;
let program;
let browser;
let page;

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;

async function openEditorTimed() {
  const started = await page.evaluate(() => performance.now());
  await page.keyboard.press("KeyM");
  await page.locator(".vt-plan-editor svg.vt-plan").waitFor({ timeout: 20000 });
  // Two frames: the plan is on the screen.
  const shown = await page.evaluate(
    () =>
      new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))),
  );
  return shown - started;
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"], fullGraphics: true });
  browser = await openBrowser({ fullResolution: true });
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("floor plan editor performance", () => {
  it("opens on a world of 500 boxes", async () => {
    const boxes = (
      await addUnpackedFolderOfFiles(program, { name: "Five hundred", files: FILES, gridX: 40, gridZ: 40 })
    ).boxes.length;

    await page.goto(program.url);
    await openWorld(page);
    const ms = await openEditorTimed();
    console.log(`floor plan editor: M → plan drawn in ${ms.toFixed(0)} ms (${boxes} boxes)`);
    writeFileSync(join(artifacts, "plan-500-boxes.png"), await page.screenshot());
    assert.ok(ms > 0);
  });

  it("pans for one second across 2,000 wall sections", async () => {
    const { room, floorPlan } = await bootstrap();
    const taken = new Set((floorPlan.segments ?? []).map((s) => `${s.gridX}:${s.gridZ}:${s.orientation}`));
    // Rows of horizontal sections in the south half, every other row, skipping any edge already used.
    let placed = 0;
    for (let z = 110; z < room.gridDepth && placed < WALLS; z += 2) {
      const segments = [];
      for (let x = 0; x < room.gridWidth && placed + segments.length < WALLS; x += 1)
        if (!taken.has(`${x}:${z}:horizontal`)) segments.push({ gridX: x, gridZ: z, orientation: "horizontal" });
      try {
        const added = await program.ipc("add_wall_segments", { roomId: room.id, segments });
        placed += added.length;
      } catch {
        // A row crossing an object is refused whole; the next row takes its place.
      }
    }
    assert.ok(placed >= WALLS, `${placed} wall sections placed`);

    await page.goto(program.url);
    await openWorld(page);
    const openMs = await openEditorTimed();
    const viewport = await page.locator(".vt-plan-viewport").boundingBox();
    const y = viewport.y + viewport.height / 2;
    // The editor opens with the whole world in view: zoom in (the wheel, as a user would) until the plan
    // is wider than the viewport, so that there is something to pan across.
    await page.mouse.move(viewport.x + viewport.width / 2, y);
    await waitFor(
      async () => {
        await page.mouse.wheel(0, -300);
        return page.locator(".vt-plan-viewport").evaluate((el) => el.scrollWidth > el.clientWidth * 2);
      },
      STATE_WAIT_MS,
      "the plan zoomed in past the viewport",
    );
    // The zoom leaves the view scrolled to one side; the pan drags the plan towards the other, so that
    // each move shows more of it.
    const before = await page
      .locator(".vt-plan-viewport")
      .evaluate((el) => ({ left: el.scrollLeft, room: el.scrollWidth - el.clientWidth }));
    const rightwards = before.left > before.room / 2;
    assert.ok(before.room > 0, "the zoomed plan is wider than the viewport");
    // Only the frames that showed the plan moved are counted, from the first such frame until the pan ends:
    // an animation frame in which the pan did not move the view drew nothing new.
    await page.evaluate(() => {
      const viewport = document.querySelector(".vt-plan-viewport");
      const pan = { times: [], shown: viewport.scrollLeft, done: false };
      window.vantarelPanFrames = pan;
      const tick = (now) => {
        if (viewport.scrollLeft !== pan.shown) {
          pan.shown = viewport.scrollLeft;
          pan.times.push(now);
        }
        if (!pan.done) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    // A pan with the pan tool: press on empty floor (a wall section's press takes the section) near the
    // side the plan is dragged from, and drag across the viewport for a second (at least a few moves,
    // however slow each is here).
    const x0 = rightwards ? viewport.x + 40 : viewport.x + viewport.width - 40;
    const step = rightwards ? 12 : -12;
    const pressY = await page.evaluate(
      ({ x, top, bottom }) => {
        // The floor, or the grid drawn on it.
        for (let y = top; y < bottom; y += 2) {
          const shown = document.elementFromPoint(x, y)?.classList;
          if (shown?.contains("vt-plan-floor") || shown?.contains("vt-plan-grid")) return y;
        }
        return null;
      },
      { x: x0, top: viewport.y + 20, bottom: viewport.y + viewport.height - 20 },
    );
    assert.ok(pressY !== null, "empty floor to press on in the view");
    await page.mouse.move(x0, pressY);
    await page.mouse.down();
    const started = Date.now();
    for (let i = 1; Date.now() - started < 1000 || i <= 4; i += 1) await page.mouse.move(x0 + i * step, pressY);
    await page.mouse.up();
    // The last move's frame.
    const moved = await waitFor(
      () =>
        page.evaluate(() => {
          const pan = window.vantarelPanFrames;
          const viewport = document.querySelector(".vt-plan-viewport");
          return pan.shown === viewport.scrollLeft && pan.times.length >= 2 ? pan.times.length : false;
        }),
      STATE_WAIT_MS,
      "the pan's frames",
    );
    const times = await page.evaluate(() => {
      window.vantarelPanFrames.done = true;
      return window.vantarelPanFrames.times;
    });
    const intervals = times.slice(1).map((t, i) => t - times[i]);
    const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
    const worst = Math.max(...intervals);
    const scrolled = await page.locator(".vt-plan-viewport").evaluate((el) => el.scrollLeft);
    console.log(
      `floor plan editor: ${placed} wall sections, opened in ${openMs.toFixed(0)} ms; one-second pan: ${moved} frames, mean frame ${mean.toFixed(1)} ms, worst ${worst.toFixed(1)} ms`,
    );
    writeFileSync(join(artifacts, "plan-2000-walls.png"), await page.screenshot());
    assert.ok(rightwards ? scrolled < before.left : scrolled > before.left, "the view moved with the pan");
  });
});
