// What the room's first frame costs to load, against a minimal lit three.js room page
// (frontend/src/room/bench/minimalRoom.html: one lit box seen from inside, a point light with a shadow
// map, nothing of the application) in the same browser and run, the cache emptied before every page:
//   - the script and style bytes loaded by the first drawn frame (the application: from its page's address
//     to the room's first frame after "Open world"; the minimal page: to its own first frame);
//   - the time to that frame: the application's from the click on "Open world" (and, of it, the time until
//     the room's canvas exists: the world's answer and the room's mounting; the rest is the first frame's
//     shader compilation, shadow maps and drawing), the minimal page's from its navigation.
// Rounds alternate which page goes first; prints each round and the medians with the ratios (goal: the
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
const program = await startProgram({
  binary: process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/release/src/vantarel"),
  fullGraphics: true,
});
const browser = await openBrowser({ fullResolution: true });
const results = { application: [], minimal: [] };
try {
  console.log(`first room frame against a minimal lit three.js room page, ${ROUNDS} rounds, load ${load()}`);
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const which of round % 2 ? ["minimal", "application"] : ["application", "minimal"]) {
      const measured = which === "application" ? await application() : await minimalPage();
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
  const last = results.application.at(-1);
  console.log(`application's files by the first frame: ${last.names.join(", ")}`);
} finally {
  await browser.close();
  await program.stop();
  minimal.remove();
}

// A new page with an empty cache that records every script and style it loads, with when it finished.
async function countingPage() {
  const page = await browser.context.newPage();
  const session = await browser.context.newCDPSession(page);
  await session.send("Network.enable");
  await session.send("Network.clearBrowserCache");
  await session.send("Network.setCacheDisabled", { cacheDisabled: true });
  const loaded = [];
  page.on("requestfinished", (request) => {
    const url = new URL(request.url());
    if (!/\.(js|css|wasm)$/.test(url.pathname)) return;
    const at = Date.now();
    loaded.push(
      request.response().then(async (response) => ({ name: url.pathname, at, size: (await response.body()).length })),
    );
  });
  const until = async (moment) => {
    const files = (await Promise.all(loaded)).filter((file) => file.at <= moment);
    return {
      bytes: files.reduce((sum, file) => sum + file.size, 0),
      files: files.length,
      names: files.map((file) => file.name.split("/").pop()),
    };
  };
  return { page, until };
}

async function application() {
  const { page, until } = await countingPage();
  await page.goto(program.url);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  const clicked = Date.now();
  await open.click();
  await page.locator("#vantarel-scene").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
  const canvas = Date.now();
  await firstRoomFrame(page, STATE_WAIT_MS);
  const drawn = Date.now();
  const counted = await until(drawn);
  await page.close();
  return { ...counted, ms: drawn - clicked, toCanvas: canvas - clicked };
}

async function minimalPage() {
  const { page, until } = await countingPage();
  await routeAnchor(page, program, minimal);
  const started = Date.now();
  await page.goto(`${program.origin}/anchor/${minimal.page}`);
  await firstRoomFrame(page, STATE_WAIT_MS);
  const drawn = Date.now();
  const counted = await until(drawn);
  await page.close();
  return { ...counted, ms: drawn - started };
}
