// A world switch as a user makes it in the browser host, against the `get_world` of the same world alone.
// A Documents folder of 30 files in 10 folders becomes a world through "Choose folder and build world";
// then, round by round, the page switches between it and the first world from the world selector (Enter on
// the world's button, timed from the key press until the room has drawn its first frame of the new world),
// and the harness asks the loopback host for `get_world` of the same world with no page open (the anchor).
// Default graphics at the page's full scale, as a user's window draws them.
//   VANTAREL_BINARY=build/release/src/vantarel taskset -c 4-14 node bench/world_switch_bench.mjs
// VANTAREL_SWITCH_ROUNDS (5) changes the number of rounds.
import { mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../e2e/support/browser.js";
import { startProgram } from "../e2e/support/program.js";
import { STATE_WAIT_MS, firstRoomFrame, openPanelByKey, openWorld, releaseLook, waitFor } from "../e2e/support/room.js";

const ROUNDS = Number(process.env.VANTAREL_SWITCH_ROUNDS ?? 5);
// VANTAREL_SWITCH_PROFILE=<path prefix>: a JavaScript profile of every timed switch, for the browser's tools.
const PROFILE = process.env.VANTAREL_SWITCH_PROFILE;

function writeDocuments(documents) {
  for (let folder = 1; folder <= 10; folder += 1) {
    const dir = join(documents, `Folder ${folder}`);
    mkdirSync(dir, { recursive: true });
    for (let file = 1; file <= 3; file += 1)
      writeFileSync(join(dir, `note ${folder}-${file}.txt`), `Note ${file} of folder ${folder}.\n`.repeat(20));
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function buildFolderWorld(page, program) {
  const chooser = page.locator(".vt-page-chooser");
  const selector = page.locator('.vt-worlds[data-panel="worldSelector"]');
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  await selector.locator("button", { hasText: "Choose folder and build world" }).click();
  await chooser.waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(
    async () => (await chooser.locator(".vt-page-chooser-location").innerText()) === program.documentsDir,
    STATE_WAIT_MS,
    "the chooser at Documents",
  );
  await chooser.locator(".vt-actions button", { hasText: "Choose folder" }).click();
  return waitFor(
    async () => {
      const { worlds } = await program.ipc("get_startup_index");
      return worlds.length === 2 ? worlds : null;
    },
    STATE_WAIT_MS,
    "the world built from Documents",
  );
}

// Enter on the world's button in the selector, until the room drew a frame of that world: the notice the
// switch sets is in the page and the scene canvas has drawn since.
async function timedSwitch(page, world, { unlessShown = false } = {}) {
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    const took = await timedSwitchOnce(page, world, unlessShown);
    if (took !== null) return took;
  }
  throw new Error(`no switch to ${world.name}`);
}

async function timedSwitchOnce(page, world, unlessShown) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const button = page.locator(`li[data-world="${world.name}"] button.vt-worlds-open`);
  await button.waitFor({ timeout: STATE_WAIT_MS });
  // The page may still show the world a round starts from (the one built, on the first round).
  if (unlessShown && (await button.innerText()).includes("Current world")) return 0;
  await waitFor(() => button.isEnabled(), STATE_WAIT_MS, "the world's button to be ready");
  await button.focus();
  const drawn = page.evaluate(
    (name) =>
      new Promise((resolve) => {
        let start = null;
        let frames = null;
        addEventListener("keydown", () => (start = performance.now()), {
          capture: true,
          once: true,
        });
        const given = performance.now();
        const look = () => {
          // A press the busy page did not take: the caller presses again.
          if (frames === null && performance.now() - given > 10000) return resolve(null);
          const canvas = document.getElementById("vantarel-scene");
          if (start !== null && frames === null) {
            const notices = document.querySelector(".vt-notices")?.textContent ?? "";
            if (notices.includes(`You are now in ${name}.`) && canvas) frames = canvas.drawnFrames ?? 0;
          } else if (frames !== null && canvas && canvas.drawnFrames > frames) {
            const calls = performance
              .getEntriesByType("resource")
              .filter((entry) => entry.startTime >= start && entry.name.includes("/ipc/"))
              .map(
                (entry) =>
                  `${entry.name.split("/ipc/")[1]} ${(entry.startTime - start).toFixed(0)}+${entry.duration.toFixed(0)}`,
              );
            window.__switchCalls = calls;
            resolve(performance.now() - start);
            return;
          }
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    world.name,
  );
  drawn.catch(() => undefined); // a failure of the press below is the one to report
  const profiler = PROFILE ? await page.context().newCDPSession(page) : null;
  if (profiler) {
    await profiler.send("Profiler.enable");
    await profiler.send("Profiler.setSamplingInterval", { interval: 500 });
    await profiler.send("Profiler.start");
  }
  await page.keyboard.press("Enter");
  const took = await drawn;
  if (profiler) {
    const { profile } = await profiler.send("Profiler.stop");
    writeFileSync(`${PROFILE}-${world.name}-${Date.now()}.cpuprofile`, JSON.stringify(profile));
    await profiler.detach();
  }
  if (took !== null && process.env.VANTAREL_SWITCH_CALLS)
    console.log((await page.evaluate(() => window.__switchCalls)).join("; "));
  return took;
}

async function timedGetWorld(program, world) {
  const start = performance.now();
  await program.ipc("get_world", { roomId: world.id });
  return performance.now() - start;
}

const program = await startProgram({
  fullGraphics: true,
  fullResolution: true,
});
const browser = await openBrowser({ fullResolution: true });
try {
  writeDocuments(program.documentsDir);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("crash", () => console.log("the page crashed"));
  page.on("pageerror", (error) => console.log(`page error: ${error.message}`));
  await page.goto(program.url);
  await openWorld(page);
  await firstRoomFrame(page, STATE_WAIT_MS);
  const worlds = await buildFolderWorld(page, program);
  const first = worlds.find((world) => !world.name.includes("Documents")) ?? worlds[0];
  const folder = worlds.find((world) => world !== first);
  console.log(`worlds: "${first.name}" and "${folder.name}"; load ${loadavg()[0].toFixed(1)}`);

  const switches = [];
  const anchors = [];
  for (let round = 1; round <= ROUNDS; round += 1) {
    await timedSwitch(page, first, { unlessShown: true });
    switches.push(await timedSwitch(page, folder));
    // The anchor with no page open: the same world's answer alone, from the first world.
    await page.goto("about:blank");
    await program.ipc("get_world", { roomId: first.id });
    anchors.push(await timedGetWorld(program, folder));
    await page.goto(program.url);
    await openWorld(page);
    await firstRoomFrame(page, STATE_WAIT_MS);
    console.log(
      `round ${round}: switch ${switches.at(-1).toFixed(0)} ms, get_world ${anchors.at(-1).toFixed(1)} ms` +
        ` (load ${loadavg()[0].toFixed(1)})`,
    );
  }
  const ratio = median(switches) / median(anchors);
  console.log(
    `world switch, key press to first frame: median ${median(switches).toFixed(0)} ms; get_world alone ` +
      `median ${median(anchors).toFixed(1)} ms; ratio ${ratio.toFixed(2)} (goal <= 2)`,
  );
} catch (failure) {
  console.log(failure);
  process.exitCode = 1;
} finally {
  await browser.close();
  await program.stop();
}
