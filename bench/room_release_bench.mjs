// The release program in the browser host as a new user meets it on a software renderer (headless Chromium,
// SwiftShader, 1280×800 at full scale): the default world with a PDF "invoice.pdf" among its boxes.
// - The level the program chooses: a first start (the graphics not chosen), the room turned with PageUp until
//   the fitted record has stayed the same for FIT_QUIET_FRAMES drawn frames and FIT_QUIET_S seconds; then, per round, the median frame time
//   while turning (goal ≤ 33.3 ms).
// - Medium: the same program with Medium chosen, against a reference build (REFERENCE=<name>=<program>, e.g.
//   d6afd03d's) at its default Medium, turning in the same rounds (goal ≥ 2× the reference's frames a second).
// - Quick search's go and open at the chosen level (and at Medium): F3, "invoice", Enter, timed from Enter
//   until the PDF's first page shows its text (goal ≤ 3 s); each round from the world's starting pose in a
//   page opened anew.
// A frame's time is the distance between the starts of two drawn frames (the colour clear of the room's
// canvas); each program runs on its own data. Run the whole bench on three cores:
//   REFERENCE=d6afd03d=<program> VANTAREL_BINARY=build/release/src/vantarel \
//     taskset -c 12-14 node bench/room_release_bench.mjs [rounds (5)] [turn seconds (5)]
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../e2e/support/browser.js";
import { tinyPdf } from "../e2e/support/pdf.js";
import { repositoryRoot, startProgram } from "../e2e/support/program.js";
import {
  STATE_WAIT_MS,
  createFileBoxOnFreeCell,
  entriesNamed,
  firstRoomFrame,
  openWorldAt,
  roomAtRest,
  waitFor,
} from "../e2e/support/room.js";

const ROUNDS = Number(process.argv[2] ?? 5);
const SECONDS = Number(process.argv[3] ?? 5);
const FIT_QUIET_S = 5;
// A level is decided after 11 frames; a change of level is stored and drawn a few frames later.
const FIT_QUIET_FRAMES = 40;
const FIT_LIMIT_S = 180;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const binary = process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/release/src/vantarel");
const [referenceName, referenceBinary] = (process.env.REFERENCE ?? "").split("=");

// The starts of the room's drawn frames: its canvas's colour clear on the screen, once a frame.
function recordFrameStarts() {
  window.vtFrameStarts = [];
  const clear = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function (mask) {
    const canvas = this.canvas;
    if (canvas.id === "vantarel-scene" && mask & this.COLOR_BUFFER_BIT && this.getParameter(this.FRAMEBUFFER_BINDING) === null) {
      const frame = canvas.drawnFrames;
      if (window.vtFrameStarts.at(-1)?.frame !== frame) window.vtFrameStarts.push({ frame, at: performance.now() });
    }
    return clear.call(this, mask);
  };
}

// A program on fresh data with the PDF's box in its default world; `graphics` "fitted" leaves the first
// start's graphics to the program, "medium" chooses Medium as a user does, "default" sets nothing.
async function start(name, programBinary, graphics) {
  const program = await startProgram({
    binary: programBinary,
    fullGraphics: true,
    unchosenGraphics: graphics !== "medium",
  });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  const box = await createFileBoxOnFreeCell(program, "invoice.pdf", room.id, 4, 4);
  const [file] = entriesNamed(program.documentsDir, "invoice.pdf");
  if (!box || !file) throw new Error(`${name}: the PDF's box was not made`);
  writeFileSync(file, tinyPdf(3));
  const pose = { roomId: room.id, x: room.playerX, z: room.playerZ, yaw: room.playerYaw };
  return { name, program, box, pose };
}

const entries = [await start("fitted", binary, "fitted"), await start("medium", binary, "medium")];
if (referenceBinary) entries.push(await start(referenceName, referenceBinary, "default"));
const browser = await openBrowser({ fullResolution: true });
await browser.context.addInitScript(recordFrameStarts);

// A new page on the world, the player at the world's starting pose (a page left before saves its pose as it
// unloads, which can come after this one's: openWorldAt looks again).
async function openRoom(entry) {
  const page = await browser.context.newPage();
  page.on("pageerror", (error) => console.log(`${entry.name}: page error: ${error.message}`));
  await openWorldAt(page, entry.program, entry.pose);
  await firstRoomFrame(page, STATE_WAIT_MS);
  return page;
}

// Leaves the page the way a user's reload does, so that its last pose is saved before the next page opens.
async function leave(page) {
  await page.goto("about:blank");
  await page.close();
}

// The members the fitting changes, in short.
const level = (g) =>
  `${g.resolutionScalePercent} %${g.maxShadowLights ? " shadows" : ""}${g.antiAliasing ? " AA" : ""}${g.labelsEnabled ? " labels" : ""}`;
const graphicsOf = async (entry) => (await entry.program.ipc("get_bootstrap")).bootstrap.preferences.graphics;

// Holds PageUp in the room's look; answers the frames' median time and the frames a second over `seconds`.
async function turn(page, seconds) {
  await page.mouse.click(640, 400);
  await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: STATE_WAIT_MS });
  await page.keyboard.down("PageUp");
  try {
    await page.waitForFunction(() => window.vtFrameStarts.length >= 3, null, { timeout: STATE_WAIT_MS });
    // Two frames into the turn, then counted.
    const from = await page.evaluate(() => window.vtFrameStarts.length + 2);
    await page.waitForFunction((n) => window.vtFrameStarts.length >= n, from, { timeout: STATE_WAIT_MS });
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const starts = await page.evaluate((n) => window.vtFrameStarts.slice(n - 1).map((s) => s.at), from);
    const gaps = starts.slice(1).map((at, i) => at - starts[i]);
    return { frameMs: median(gaps), fps: (1000 * gaps.length) / (starts.at(-1) - starts[0]), frames: gaps.length };
  } finally {
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
  }
}

// The first start's fitting: turning until the record the program keeps has not changed for FIT_QUIET_S.
async function settleFit(entry) {
  const page = await openRoom(entry);
  const started = Date.now();
  let record = JSON.stringify(await graphicsOf(entry));
  let since = Date.now();
  // (0 while a level that changes the anti-aliasing makes the canvas anew.)
  const drawn = () => page.evaluate(() => document.getElementById("vantarel-scene")?.drawnFrames ?? 0);
  let sinceFrame = await drawn();
  const steps = [record];
  try {
    while (Date.now() - since < FIT_QUIET_S * 1000 || (await drawn()) - sinceFrame < FIT_QUIET_FRAMES) {
      if (Date.now() - started > FIT_LIMIT_S * 1000) throw new Error(`the fitting went on past ${FIT_LIMIT_S} s`);
      // A level that changes the anti-aliasing or the shadows makes the room's canvas anew, which ends the
      // mouse look: the user clicks into the room again and turns on.
      if (!(await page.evaluate(() => document.pointerLockElement !== null))) {
        await page.keyboard.up("PageUp");
        await firstRoomFrame(page, STATE_WAIT_MS);
        await page.mouse.click(640, 400);
        await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: STATE_WAIT_MS });
        await page.keyboard.down("PageUp");
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
      const now = JSON.stringify(await graphicsOf(entry));
      if (process.env.VANTAREL_BENCH_TRACE)
        console.log(`  ${((Date.now() - started) / 1000).toFixed(1)} s, frame ${await drawn()}: ${level(JSON.parse(now))}`);
      if (now !== record) {
        record = now;
        since = Date.now();
        sinceFrame = await drawn();
        steps.push(now);
      }
    }
  } finally {
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
    await leave(page);
  }
  const { preferences } = (await entry.program.ipc("get_bootstrap")).bootstrap;
  console.log(
    `fitting: ${steps.length - 1} steps in ${((since - started) / 1000).toFixed(1)} s; chosen by the user: ` +
      `${preferences.graphicsChosen}; the level: ${record}`,
  );
}

// F3, "invoice", Enter: milliseconds from Enter until the PDF's first page shows its text, and the frames
// the room drew meanwhile.
async function goAndOpen(entry) {
  const page = await openRoom(entry);
  try {
    await roomAtRest(page);
    await page.keyboard.press("F3");
    await page.locator('[data-panel="quickSearch"]').waitFor({ timeout: STATE_WAIT_MS });
    await page.getByRole("searchbox", { name: "Search the current Vantarel context" }).pressSequentially("invoice");
    const chosen = page.locator('.vt-search-result[aria-selected="true"]');
    await waitFor(
      async () => (await chosen.getAttribute("data-result-id").catch(() => null)) === `box:${entry.box.id}`,
      STATE_WAIT_MS,
      "the PDF's box chosen among the results",
    );
    const before = await page.evaluate(() => {
      const canvas = document.getElementById("vantarel-scene");
      return [performance.now(), canvas.drawnFrames, canvas.drawnPose];
    });
    const away = Math.hypot(before[2].x - entry.pose.x, before[2].z - entry.pose.z);
    if (away > 0.5) throw new Error(`the go started ${away.toFixed(1)} m from the world's starting pose`);
    await page.keyboard.press("Enter");
    const [shownAt, frames] = await (
      await page.waitForFunction(
        () =>
          document.querySelector('.vt-pdf-page[data-page="1"] .vt-pdf-text span') && [
            performance.now(),
            document.getElementById("vantarel-scene").drawnFrames,
          ],
        null,
        { timeout: 120000, polling: "raf" },
      )
    ).jsonValue();
    return { ms: shownAt - before[0], frames: frames - before[1] };
  } finally {
    await leave(page);
  }
}

const figures = Object.fromEntries(entries.map((e) => [e.name, { frameMs: [], fps: [] }]));
const opens = { fitted: [], medium: [] };
try {
  console.log(`release rooms at 1280×800, ${ROUNDS} rounds of ${SECONDS} s turns; load ${load()}`);
  await settleFit(entries[0]);
  for (let round = 0; round < ROUNDS; round += 1) {
    const order = entries.map((_, i) => entries[(i + round) % entries.length]);
    const line = [];
    for (const entry of order) {
      const page = await openRoom(entry);
      await roomAtRest(page);
      const { frameMs, fps, frames } = await turn(page, SECONDS);
      await leave(page);
      figures[entry.name].frameMs.push(frameMs);
      figures[entry.name].fps.push(fps);
      line.push(`${entry.name} ${frameMs.toFixed(1)} ms ${fps.toFixed(1)} fps (${frames} frames, ${level(await graphicsOf(entry))})`);
    }
    for (const entry of entries.slice(0, 2)) {
      const opened = await goAndOpen(entry);
      opens[entry.name].push(opened.ms);
      line.push(`${entry.name} go and open ${opened.ms.toFixed(0)} ms (${opened.frames} frames)`);
    }
    console.log(`round ${round + 1}: ${line.join("; ")}; load ${load()}`);
  }
  for (const [name, { frameMs, fps }] of Object.entries(figures))
    console.log(
      `${name}: median frame ${median(frameMs).toFixed(1)} ms [${frameMs.map((v) => v.toFixed(1)).join(", ")}], ` +
        `${median(fps).toFixed(1)} frames a second [${fps.map((v) => v.toFixed(1)).join(", ")}]`,
    );
  console.log(`fitted level: median frame ${median(figures.fitted.frameMs).toFixed(1)} ms (goal <= 33.3)`);
  if (referenceBinary)
    console.log(
      `Medium: ${(median(figures.medium.fps) / median(figures[referenceName].fps)).toFixed(2)}× ${referenceName}'s ` +
        `frames a second (goal >= 2)`,
    );
  for (const [name, times] of Object.entries(opens))
    console.log(
      `${name} go and open, Enter to the PDF's first page: median ${median(times).toFixed(0)} ms ` +
        `[${times.map((v) => v.toFixed(0)).join(", ")}] (goal <= 3000)`,
    );
} finally {
  await browser.close();
  for (const { name, program } of entries)
    await program.stop().catch((error) => console.log(`${name}'s exit: ${error.message.split("\n")[0]}`));
}
