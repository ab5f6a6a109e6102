// What each drawn frame of the room allocates, in headless Chromium against the loopback host: the sampling
// heap profiler (every 1 KiB, objects the collector took counted too) runs while the hand turns in place
// (PageUp held) and then while it walks (W and S held in turn, PageUp between, as the desktop window bench
// does), and the bench prints the KiB a drawn frame allocates in each, with the functions that allocate
// the most. Default graphics at the page's full scale, as the desktop window draws them.
//   VANTAREL_BINARY=build/release/src/vantarel taskset -c 6-14 node bench/room_frame_garbage.mjs
// VANTAREL_GARBAGE_BINARIES=<a>,<b> measures several programs in the same run, one after the other in
// rounds whose order alternates (VANTAREL_GARBAGE_ROUNDS, 2); VANTAREL_GARBAGE_SECONDS (20) is each
// phase's length and VANTAREL_GARBAGE_SITES (12) how many allocating functions to list.
// VANTAREL_GARBAGE_INTERFACE=<a built interface folder> serves that build's files in place of the
// program's own (an unminified `vite build --minify false` names three.js's and the room's functions);
// VANTAREL_GARBAGE_PROFILES=<folder> keeps each phase's profile there (.heapprofile, for the browser's tools).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { extname, join } from "node:path";

import { openBrowser } from "../e2e/support/browser.js";
import { startProgram } from "../e2e/support/program.js";
import { openWorld, waitFor } from "../e2e/support/room.js";

const BINARIES = (process.env.VANTAREL_GARBAGE_BINARIES ?? process.env.VANTAREL_BINARY ?? "build/release/src/vantarel")
  .split(",")
  .filter(Boolean);
const ROUNDS = Number(process.env.VANTAREL_GARBAGE_ROUNDS ?? 2);
const SECONDS = Number(process.env.VANTAREL_GARBAGE_SECONDS ?? 20);
const SITES = Number(process.env.VANTAREL_GARBAGE_SITES ?? 12);
const INTERFACE = process.env.VANTAREL_GARBAGE_INTERFACE;
const PROFILES = process.env.VANTAREL_GARBAGE_PROFILES;

const CONTENT_TYPES = { ".js": "text/javascript", ".css": "text/css", ".html": "text/html", ".svg": "image/svg+xml" };

// The profile's self sizes summed by function (name and place in its script), largest first.
function allocatingSites(profile) {
  const sites = new Map();
  let total = 0;
  const visit = (node) => {
    const frame = node.callFrame;
    const script = frame.url.split("/").pop() || "(native)";
    const key = `${frame.functionName || "(anonymous)"} ${script}:${frame.lineNumber + 1}:${frame.columnNumber + 1}`;
    sites.set(key, (sites.get(key) ?? 0) + node.selfSize);
    total += node.selfSize;
    for (const child of node.children) visit(child);
  };
  visit(profile.head);
  return { total, sites: [...sites].sort((a, b) => b[1] - a[1]) };
}

let runs = 0;
async function measureProgram(binary) {
  runs += 1;
  const program = await startProgram({ binary, fullGraphics: true, fullResolution: true, timeoutMs: 120000 });
  const browser = await openBrowser({ fullResolution: true });
  try {
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    if (INTERFACE) {
      await page.route(`${program.origin}/**`, async (route) => {
        const path = new URL(route.request().url()).pathname;
        const file = join(INTERFACE, path === "/" ? "index.html" : path);
        if (path.startsWith("/ipc") || !existsSync(file)) return route.continue();
        const headers = { ...(await route.fetch()).headers(), "content-type": CONTENT_TYPES[extname(file)] ?? "" };
        return route.fulfill({ status: 200, headers, body: readFileSync(file) });
      });
    }
    const cdp = await browser.context.newCDPSession(page);
    await page.goto(program.url);
    await openWorld(page);
    await page.mouse.click(640, 400);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), 120000, "the mouse look");
    const frames = () => page.evaluate(() => document.getElementById("vantarel-scene")?.drawnFrames ?? 0);

    // Let the room settle (its first programs, textures and plates) before measuring.
    await page.keyboard.down("PageUp");
    await page.waitForTimeout(3000);
    await page.keyboard.up("PageUp");

    const phase = async (name, act) => {
      await cdp.send("HeapProfiler.collectGarbage");
      await cdp.send("HeapProfiler.startSampling", {
        samplingInterval: 1024,
        includeObjectsCollectedByMajorGC: true,
        includeObjectsCollectedByMinorGC: true,
      });
      const before = await frames();
      await act();
      const drawn = (await frames()) - before;
      const { profile } = await cdp.send("HeapProfiler.stopSampling");
      const { total, sites } = allocatingSites(profile);
      if (PROFILES) {
        mkdirSync(PROFILES, { recursive: true });
        writeFileSync(join(PROFILES, `${runs}-${name}.heapprofile`), JSON.stringify(profile));
      }
      console.log(
        `${binary} ${name}: ${drawn} frames in ${SECONDS} s, ${(total / 1048576).toFixed(1)} MiB, ` +
          `**${(total / 1024 / Math.max(drawn, 1)).toFixed(1)} KiB a frame**`,
      );
      for (const [site, bytes] of sites.slice(0, SITES))
        console.log(`  ${((100 * bytes) / total).toFixed(1).padStart(5)} %  ${(bytes / 1024 / Math.max(drawn, 1)).toFixed(1).padStart(6)} KiB/frame  ${site}`);
    };

    await phase("turning", async () => {
      await page.keyboard.down("PageUp");
      await page.waitForTimeout(SECONDS * 1000);
      await page.keyboard.up("PageUp");
    });
    await phase("walking", async () => {
      const keys = ["KeyW", "KeyS", "PageUp"];
      const end = Date.now() + SECONDS * 1000;
      for (let step = 0; Date.now() < end; step += 1) {
        const key = keys[step % 3];
        await page.keyboard.down(key);
        await page.waitForTimeout(step % 3 < 2 ? 1500 : 600);
        await page.keyboard.up(key);
      }
    });
  } finally {
    await browser.close();
    await program.stop();
  }
}

for (let round = 0; round < ROUNDS; round += 1) {
  const order = round % 2 === 0 ? BINARIES : [...BINARIES].reverse();
  for (const binary of order) await measureProgram(binary);
}
