// What a drawn frame of the room costs against the independent anchor page (bench/anchor/room.html: the
// same world drawn by plain three.js from its `get_world` answer, nothing of the interface). One headless
// Chromium at 1280×800 (SwiftShader), the medium preset with shadows and anti-aliasing, turning with PageUp;
// the default world "My room", then the same world with a folder box of 500 files unpacked one layer (the
// player 3 m before their nearest row). Per page and round:
// - the browser's CPU time per drawn frame over the turn (SwiftShader draws on the CPU: the work of a frame);
//   beside it the renderer process's share (the page's own script and its WebGL calls; the rest is the GPU process);
// - the WebGL draw calls of the turn's first 5 drawn frames, per frame, in all (shadow maps included) and
//   into the view alone. Both pages turn by the look speed × the frame time held to at most 0.05 s, so
//   below 20 frames a second those frames look through the same angles (about 26° from the stored pose).
//   Over the whole turn: how many frames drew the shadow maps, and the maps' calls a frame.
// REFERENCES="name=binary,…" measures other builds of the program (an older commit's) in the same rounds,
// each on its own data. Rounds rotate which page goes first.
// Goals: CPU per drawn frame ≤ 1.1× the anchor's; draw calls ≤ 1.1× the anchor's in the 500-box world.
//   [REFERENCES=…] VANTAREL_BINARY=build/ci/src/vantarel node bench/room_draw_bench.mjs [rounds (3)] [seconds (4)]
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { cpuMilliseconds, openBrowser } from "../e2e/support/browser.js";
import { countDrawCalls, openIndependentAnchor } from "../e2e/support/independentAnchor.js";
import { repositoryRoot, startProgram } from "../e2e/support/program.js";
import { openApplicationRoom, standBeforeFiveHundredBoxes, turningFrames } from "../e2e/support/roomAnchor.js";
import { STATE_WAIT_MS } from "../e2e/support/waits.js";

const ROUNDS = Number(process.argv[2] ?? 3);
const SECONDS = Number(process.argv[3] ?? 4);
const COUNTED_FRAMES = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const start = (binary) => startProgram({ binary, args: ["--test-hooks"], fullGraphics: true });

const programs = new Map([
  ["application", await start(process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/ci/src/vantarel"))],
]);
for (const entry of (process.env.REFERENCES ?? "").split(",").filter(Boolean)) {
  const [name, binary] = entry.split("=");
  programs.set(name, await start(binary));
}
const program = programs.get("application");
// Each page starts from the world's pose as the round began: the room stores the walker's pose as it turns.
const startPoses = new Map();
const browser = await openBrowser({ fullResolution: true });
await browser.context.addInitScript(countDrawCalls);
const pages = [...programs.keys(), "anchor"];
try {
  console.log(`room draw cost against the independent anchor, ${ROUNDS} rounds of ${SECONDS} s, load ${load()}`);
  await measureWorld("default world");
  for (const each of programs.values()) await standBeforeFiveHundredBoxes(each);
  startPoses.clear();
  await measureWorld("500 boxes");
} finally {
  await browser.close();
  for (const [name, each] of programs)
    // An older program may end with a fault of its own at exit (d6afd03d's signal stack at thread exit):
    // said, not taken for a failure of the measurement.
    await each.stop().catch((error) => console.log(`${name}'s exit: ${error.message.split("\n")[0]}`));
}

async function resetPose(each) {
  const { room } = (await each.ipc("get_bootstrap")).bootstrap;
  if (!startPoses.has(each)) startPoses.set(each, { x: room.playerX, z: room.playerZ, yaw: room.playerYaw });
  await each.ipc("save_player_pose", { roomId: room.id, ...startPoses.get(each) });
}

async function open(which) {
  const each = programs.get(which) ?? program;
  await resetPose(each);
  if (which === "anchor")
    return openIndependentAnchor(browser.context, program, {
      size: { width: 1280, height: 800 },
      pose: startPoses.get(program),
    });
  const page = await openApplicationRoom(browser.context, each);
  // The room turns only in its look, which a click enters; the frame that entering draws is not counted.
  await page.mouse.click(640, 400);
  await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: STATE_WAIT_MS });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page;
}

async function measureWorld(name) {
  const figures = Object.fromEntries(
    pages.map((which) => [which, { fps: [], cpu: [], page: [], calls: [], view: [] }]),
  );
  for (let round = 0; round < ROUNDS; round += 1) {
    const order = pages.map((_, i) => pages[(i + round) % pages.length]);
    const line = [];
    for (const which of order) {
      const page = await open(which);
      const renderers = browser.processes("--type=renderer");
      const processes = [...browser.processes("--type=gpu-process"), ...renderers];
      const drawn = () => page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames);
      const counted = () => page.evaluate(() => window.__drawnFrameCalls.length);
      const before = {
        cpu: cpuMilliseconds(processes),
        page: cpuMilliseconds(renderers),
        frames: await drawn(),
        counted: await counted(),
      };
      const fps = await turningFrames(page, SECONDS, { look: false });
      const frames = Math.max(1, (await drawn()) - before.frames);
      const cpu = (cpuMilliseconds(processes) - before.cpu) / frames;
      // The page's own share: its script, the three.js calls and their encoding, in the renderer process.
      const pageCpu = (cpuMilliseconds(renderers) - before.page) / frames;
      const calls = await page.evaluate(
        ({ from, count }) => {
          const frames = window.__drawnFrameCalls.slice(from, from + count);
          const sum = (pick) => frames.reduce((total, frame) => total + pick(frame), 0) / Math.max(1, frames.length);
          return {
            all: sum((frame) => frame.view + frame.maps),
            view: sum((frame) => frame.view),
            frames: frames.length,
            // Over the whole turn: the frames that drew shadow maps, and the maps' calls a frame.
            turnFrames: window.__drawnFrameCalls.length - from,
            withMaps: window.__drawnFrameCalls.slice(from).filter((frame) => frame.maps > 0).length,
            turnMaps:
              window.__drawnFrameCalls.slice(from).reduce((total, frame) => total + frame.maps, 0) /
              Math.max(1, window.__drawnFrameCalls.length - from),
          };
        },
        { from: before.counted, count: COUNTED_FRAMES },
      );
      if (which !== "anchor") await page.keyboard.press("Escape");
      figures[which].fps.push(fps);
      figures[which].cpu.push(cpu);
      figures[which].page.push(pageCpu);
      figures[which].calls.push(calls.all);
      figures[which].view.push(calls.view);
      line.push(
        `${which} ${fps.toFixed(1)} fps ${cpu.toFixed(0)} ms (renderer ${pageCpu.toFixed(1)}) ${calls.all.toFixed(1)} calls ` +
          `(${calls.view.toFixed(1)} view, ${calls.frames} frames; turn: maps in ${calls.withMaps}/${calls.turnFrames} frames, ` +
          `${calls.turnMaps.toFixed(1)} map calls a frame)`,
      );
      await page.close();
    }
    console.log(`  ${name} round ${round}: ${line.join("; ")}; load ${load()}`);
  }
  const anchor = figures.anchor;
  for (const which of pages) {
    const { fps, cpu, page, calls, view } = figures[which];
    const ratios =
      which === "anchor"
        ? ""
        : `; ÷ anchor: CPU ${(median(cpu) / median(anchor.cpu)).toFixed(2)} ` +
          `(renderer ${(median(page) / median(anchor.page)).toFixed(2)}), ` +
          `draw calls ${(median(calls) / median(anchor.calls)).toFixed(2)} (view ${(median(view) / median(anchor.view)).toFixed(2)})`;
    console.log(
      `${name} ${which}: ${median(fps).toFixed(1)} fps, browser CPU ${median(cpu).toFixed(0)} ms per drawn frame ` +
        `[${cpu.map((v) => v.toFixed(0)).join(", ")}] (renderer ${median(page).toFixed(1)} ms ` +
        `[${page.map((v) => v.toFixed(1)).join(", ")}]), ${median(calls).toFixed(1)} draw calls per frame, ` +
        `${median(view).toFixed(1)} into the view${ratios}`,
    );
  }
}
