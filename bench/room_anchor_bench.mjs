// Frames the application's room draws against its anchor: the same room drawn by plain three.js
// (frontend/src/room/bench/anchor.html, built from the room's own modules; no React, no application), both
// in one headless Chromium (SwiftShader) at 1280×800, at the medium preset with shadows and anti-aliasing,
// turning with PageUp. Rounds alternate which page goes first. First the default world "My room", then the
// same world with a folder box of 500 files unpacked one layer (the player 3 m in front of their nearest row,
// where their labels show). Before the rounds of each world the two canvases are compared pixel by pixel at the same pose
// (both screenshots are kept in build/test-logs/bench).
// Prints per round and then the median of frames drawn by the application ÷ frames drawn by the anchor
// (goals: default world ≥ 0.95, 500 boxes ≥ 0.9).
//   VANTAREL_BINARY=build/ci/src/vantarel node bench/room_anchor_bench.mjs [rounds (3)] [seconds (4)]
// VANTAREL_BINARY defaults to the sanitized `ci` program: the frames are drawn in the browser, which is the
// same for either build; a Release program only answers the page's calls faster.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { cpuMilliseconds, openBrowser } from "../e2e/support/browser.js";
import { repositoryRoot, startProgram } from "../e2e/support/program.js";
import {
  applicationScene,
  buildAnchor,
  canvasShot,
  compareShots,
  openAnchor,
  openApplicationRoom,
  standBeforeFiveHundredBoxes,
  turningFrames,
} from "../e2e/support/roomAnchor.js";

const ROUNDS = Number(process.argv[2] ?? 3);
const SECONDS = Number(process.argv[3] ?? 4);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
let canvasSize = null;
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const anchor = await buildAnchor();
const program = await startProgram({
  binary: process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/ci/src/vantarel"),
  args: ["--test-hooks"],
  fullGraphics: true,
});
const browser = await openBrowser({ fullResolution: true });
try {
  console.log(`room against its anchor, ${ROUNDS} interleaved pairs of ${SECONDS} s, load ${load()}`);
  await measureWorld("default world", 0.95);
  await standBeforeFiveHundredBoxes(program);
  await measureWorld("500 boxes", 0.9);
} finally {
  await browser.close();
  await program.stop();
  anchor.remove();
}

async function measureWorld(name, goal) {
  const scene = await applicationScene(program);
  await comparePixels(name, scene);
  const ratios = [];
  const rates = { application: [], anchor: [] };
  const cpu = { application: [], anchor: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    const order = round % 2 ? ["anchor", "application"] : ["application", "anchor"];
    const measured = {};
    for (const which of order) {
      const page = await openPage(which, scene);
      const processes = [...browser.processes("--type=gpu-process"), ...browser.processes("--type=renderer")];
      const before = cpuMilliseconds(processes);
      const fps = await turningFrames(page, SECONDS, { look: which === "application" });
      measured[which] = fps;
      // The browser's CPU time per drawn frame (SwiftShader draws on the CPU): the work of a frame, which a
      // loaded machine stretches less than the frame rate.
      cpu[which].push((cpuMilliseconds(processes) - before) / Math.max(1, fps * SECONDS));
      await page.close();
    }
    rates.application.push(measured.application);
    rates.anchor.push(measured.anchor);
    ratios.push(measured.application / measured.anchor);
    console.log(
      `  ${name} round ${round}: application ${measured.application.toFixed(1)} fps, anchor ${measured.anchor.toFixed(1)} fps, ` +
        `ratio ${(measured.application / measured.anchor).toFixed(2)}, load ${load()}`,
    );
  }
  console.log(
    `${name}: application ${median(rates.application).toFixed(1)} fps, anchor ${median(rates.anchor).toFixed(1)} fps; ` +
      `application ÷ anchor ${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)}; goal ≥ ${goal})`,
  );
  const application = median(cpu.application);
  const anchorCpu = median(cpu.anchor);
  console.log(
    `${name}: browser CPU per drawn frame, application ${application.toFixed(0)} ms, anchor ${anchorCpu.toFixed(0)} ms; ` +
      `anchor ÷ application ${(anchorCpu / application).toFixed(2)} (frames per CPU second, application ÷ anchor)`,
  );
}

async function openPage(which, scene) {
  if (which === "application") return openApplicationRoom(browser.context, program);
  return openAnchor(browser.context, program, anchor, { ...scene, size: await applicationCanvasSize() });
}

async function applicationCanvasSize() {
  if (canvasSize) return canvasSize;
  const page = await openApplicationRoom(browser.context, program);
  const box = await page.locator("#vantarel-scene").boundingBox();
  canvasSize = { width: Math.round(box.width), height: Math.round(box.height) };
  await page.close();
  return canvasSize;
}

// Both pages at the stored pose, before any turn: how closely the anchor draws the application's pixels.
async function comparePixels(name, scene) {
  const application = await openApplicationRoom(browser.context, program);
  const first = await canvasShot(application);
  const page = await openAnchor(browser.context, program, anchor, { ...scene, size: await applicationCanvasSize() });
  const second = await canvasShot(page);
  const difference = await compareShots(page, first, second);
  const shots = join(repositoryRoot, "build", "test-logs", "bench");
  mkdirSync(shots, { recursive: true });
  const file = name.replace(/\W+/g, "-");
  writeFileSync(join(shots, `room-${file}-application.png`), first);
  writeFileSync(join(shots, `room-${file}-anchor.png`), second);
  console.log(
    `  ${name} pixels: mean difference ${difference.meanDifference.toFixed(2)} of 255 per channel, ` +
      `${(difference.differingShare * 100).toFixed(2)} % of pixels differ by more than 24`,
  );
  await application.close();
  await page.close();
}
