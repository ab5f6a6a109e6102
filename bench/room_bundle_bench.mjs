// What the room's first frame costs to load, against a minimal lit three.js room page
// (frontend/src/room/bench/minimalRoom.html: one lit box seen from inside, a point light with a shadow
// map, nothing of the application) in the same browser and run, the cache emptied before every page:
//   - the script and style bytes the page asked for before its first drawn frame (the application: from its
//     page's address to the room's first frame after "Open world"; the minimal page: to its own first frame);
//   - the time to that frame: the application's from the click on "Open world" (and, of it, the time until
//     the room's canvas exists: the world's answer and the room's mounting; the rest is the first frame's
//     shader compilation, shadow maps and drawing), the minimal page's from its navigation.
// The floor beside them: the room's own scene page (frontend/src/room/bench/index.html: the room's scene
// mounted on a default-shaped world, nothing else of the interface), built as the interface is built: the
// libraries and the least of the interface that draws the room.
// Rounds alternate the pages' order; prints each round and the medians with the ratios (goal: the
// application's bytes ≤ 2× the minimal page's; the click to the first frame within 1 s).
//   VANTAREL_BINARY=build/release/src/vantarel node bench/room_bundle_bench.mjs [rounds (5)]
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../e2e/support/browser.js";
import { repositoryRoot, startProgram } from "../e2e/support/program.js";
import { firstRoomFrame } from "../e2e/support/room.js";
import { buildAnchor, routeAnchor } from "../e2e/support/roomAnchor.js";
import { STATE_WAIT_MS } from "../e2e/support/waits.js";

const ROUNDS = Number(process.argv[2] ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const minimal = await buildAnchor("src/room/bench/minimalRoom.html");
const scene = await buildAnchor("src/room/bench/index.html", { interfaceConfig: true });
const program = await startProgram({
  binary: process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/release/src/vantarel"),
  fullGraphics: true,
});
const browser = await openBrowser({ fullResolution: true });
const results = { application: [], minimal: [], scene: [] };
try {
  console.log(`first room frame against a minimal lit three.js room page, ${ROUNDS} rounds, load ${load()}`);
  for (let round = 0; round < ROUNDS; round += 1) {
    const order = ["application", "minimal", "scene"];
    for (const which of round % 2 ? order.reverse() : order) {
      const measured =
        which === "application" ? await application() : await benchPage(which === "minimal" ? minimal : scene);
      results[which].push(measured);
      console.log(
        `  round ${round} ${which}: ${measured.bytes} bytes in ${measured.files} files by the first frame, ` +
          `${measured.ms} ms to it${measured.toCanvas === undefined ? "" : ` (${measured.toCanvas} ms to the room's canvas)`}, load ${load()}`,
      );
    }
  }
  const bytes = (which) => median(results[which].map((m) => m.bytes));
  const ms = (which) => median(results[which].map((m) => m.ms));
  console.log(
    `application: ${bytes("application")} bytes, "Open world" → first frame ${ms("application")} ms (goal ≤ 1000 ms); ` +
      `minimal page: ${bytes("minimal")} bytes, navigation → first frame ${ms("minimal")} ms; ` +
      `bytes ${(bytes("application") / bytes("minimal")).toFixed(2)}× (goal ≤ 2), time ${(ms("application") / ms("minimal")).toFixed(2)}×`,
  );
  console.log(
    `floor, the room's scene alone: ${bytes("scene")} bytes, ${(bytes("scene") / bytes("minimal")).toFixed(2)}× the minimal page; ` +
      `the application ${(bytes("application") / bytes("scene")).toFixed(2)}× the floor`,
  );
  console.log(`the scene page's files by its first frame: ${results.scene.at(-1).names.join(", ")}`);
  const last = results.application.at(-1);
  console.log(`application's files by the first frame: ${last.names.join(", ")}`);
} finally {
  await browser.close();
  await program.stop();
  minimal.remove();
  scene.remove();
}

// A new page with an empty cache that records every script and style it loads. The page notes when its
// first drawn frame was seen (the first animation frame in which the canvas counts a drawn frame) on its
// own clock, so that what counts is what the page asked for before that frame, whatever it loads after it
// and however late this process hears of the frame.
async function countingPage() {
  const page = await browser.context.newPage();
  const session = await browser.context.newCDPSession(page);
  await session.send("Network.enable");
  await session.send("Network.clearBrowserCache");
  await session.send("Network.setCacheDisabled", { cacheDisabled: true });
  await page.addInitScript(() => {
    const watch = () => {
      if (document.getElementById("vantarel-scene")?.drawnFrames > 0) window.firstDrawnFrameAt = performance.now();
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  const loaded = new Map();
  page.on("requestfinished", (request) => {
    const url = new URL(request.url());
    if (!/\.(js|css|wasm)$/.test(url.pathname)) return;
    // A file that finishes as the page closes has no body to read; only a file counted needs one.
    loaded.set(
      request.url(),
      request
        .response()
        .then(async (response) => ({ name: url.pathname, size: (await response.body()).length }))
        .catch((error) => ({ name: url.pathname, error })),
    );
  });
  const untilFirstFrame = async () => {
    await page.waitForFunction(() => window.firstDrawnFrameAt !== undefined, null, { timeout: STATE_WAIT_MS });
    const asked = await page.evaluate(() =>
      performance
        .getEntriesByType("resource")
        .filter((entry) => entry.startTime <= window.firstDrawnFrameAt)
        .map((entry) => entry.name),
    );
    const wanted = asked.filter((url) => /\.(js|css|wasm)$/.test(new URL(url).pathname));
    const deadline = Date.now() + STATE_WAIT_MS;
    const files = await Promise.all(
      wanted.map(async (url) => {
        while (!loaded.has(url)) {
          if (Date.now() > deadline) throw new Error(`no response recorded for ${url}`);
          await new Promise((resolve) => setTimeout(resolve, 10));
        }
        const file = await loaded.get(url);
        if (file.error) throw file.error;
        return file;
      }),
    );
    return {
      bytes: files.reduce((sum, file) => sum + file.size, 0),
      files: files.length,
      names: files.map((file) => file.name.split("/").pop()),
    };
  };
  return { page, untilFirstFrame };
}

async function application() {
  const { page, untilFirstFrame } = await countingPage();
  await page.goto(program.url);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  const clicked = Date.now();
  await open.click();
  await page.locator("#vantarel-scene").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
  const canvas = Date.now();
  await firstRoomFrame(page, STATE_WAIT_MS);
  const drawn = Date.now();
  const counted = await untilFirstFrame();
  await page.close();
  return { ...counted, ms: drawn - clicked, toCanvas: canvas - clicked };
}

async function benchPage(built) {
  const { page, untilFirstFrame } = await countingPage();
  await routeAnchor(page, program, built);
  const started = Date.now();
  await page.goto(`${program.origin}/anchor/${built.page}`);
  await firstRoomFrame(page, STATE_WAIT_MS);
  const drawn = Date.now();
  const counted = await untilFirstFrame();
  await page.close();
  return { ...counted, ms: drawn - started };
}
