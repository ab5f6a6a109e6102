// How fast the interface is as a user meets it: from starting the program to the world picker, from
// "Open world" to the first frame of the room, and the frame rate while turning in the default world and
// in a world of 500 boxes (a new folder box in the workspace filled with 500 files and unpacked one layer),
// each beside an empty canvas in the same browser, and what each graphics preset costs in the default world.
// The figures are printed; bench/README.md keeps them.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { GRAPHICS_PRESETS } from "../support/graphics.js";
import { startProgram } from "../support/program.js";
import {
  addUnpackedFolderOfFiles,
  artifacts,
  drawnFramesPerSecond,
  firstRoomFrame,
  roomAtRest,
  STATE_WAIT_MS,
} from "../support/room.js";

const FILES = 500;
let program;
let browser;
let page;
let startedAt;

// Frames per second the room draws while the player turns on the spot. PageUp turns left; the arrow keys
// walk, which would measure walking instead.
async function framesWhileTurning(seconds) {
  await page.mouse.click(640, 400);
  await page.keyboard.down("PageUp");
  try {
    return await drawnFramesPerSecond(page, seconds);
  } finally {
    await page.keyboard.up("PageUp");
    await page.keyboard.press("Escape");
  }
}

const MEDIUM = GRAPHICS_PRESETS.medium;
// The four presets, and the default one without each of its two costliest members.
const GRAPHICS_CASES = [
  ["low", GRAPHICS_PRESETS.low],
  ["medium", MEDIUM],
  ["medium without anti-aliasing", { ...MEDIUM, antiAliasing: false }],
  ["medium without shadows", { ...MEDIUM, maxShadowLights: 0 }],
  ["high", GRAPHICS_PRESETS.high],
  ["ultra", GRAPHICS_PRESETS.ultra],
];

// The same browser drawing nothing but a cleared 1280×800 WebGL canvas every frame: its ceiling here.
async function emptyCanvasFrames(seconds) {
  const blank = await browser.context.newPage();
  try {
    await blank.setContent('<canvas id="c" width="1280" height="800" style="width:100vw;height:100vh"></canvas>');
    return await blank.evaluate((ms) => {
      const gl = document.getElementById("c").getContext("webgl2", { antialias: true });
      return new Promise((resolve) => {
        let frames = 0;
        let start = 0;
        const tick = (now) => {
          gl.clearColor((frames % 255) / 255, 0.5, 0.5, 1);
          gl.clear(gl.COLOR_BUFFER_BIT);
          if (start === 0) start = now;
          else frames += 1;
          if (now - start < ms) requestAnimationFrame(tick);
          else resolve((frames * 1000) / (now - start));
        };
        requestAnimationFrame(tick);
      });
    }, seconds * 1000);
  } finally {
    await blank.close();
  }
}

// "Open world" on the picker, then the milliseconds until the room's canvas has drawn its first frame
// (within the one budget: on a loaded machine a world of 500 boxes can take a good part of it).
async function openWorldTimed() {
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  const clicked = Date.now();
  await open.click();
  await firstRoomFrame(page, STATE_WAIT_MS);
  return Date.now() - clicked;
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  browser = await openBrowser({ fullResolution: true });
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("interface performance", () => {
  it("reaches the picker and the first frame of the default world", async () => {
    startedAt = Date.now();
    program = await startProgram({ args: ["--test-hooks"], fullGraphics: true });
    await page.goto(program.url);
    await page.locator(".vt-picker button.vt-primary").waitFor({ timeout: 30000 });
    const toPicker = Date.now() - startedAt;
    const toFrame = await openWorldTimed();
    console.log(
      `start-up: process start → picker ${toPicker} ms; "Open world" → first frame (default world) ${toFrame} ms`,
    );
    assert.ok(toPicker > 0 && toFrame > 0);
    await roomAtRest(page);
  });

  it("turns in the default world, beside an empty canvas", async () => {
    const room = await framesWhileTurning(3);
    const empty = await emptyCanvasFrames(3);
    console.log(
      `frames per second (default world, default preset, turning): ${room.toFixed(1)}; empty canvas ${empty.toFixed(1)}; ratio ${(room / empty).toFixed(2)}`,
    );
    assert.ok(Number.isFinite(room) && Number.isFinite(empty));
  });

  it("turns in the default world under each graphics preset", async () => {
    const empty = await emptyCanvasFrames(3);
    const lines = [];
    try {
      for (const [name, graphics] of GRAPHICS_CASES) {
        await program.ipc("set_graphics_preferences", { graphics });
        await page.goto(program.url);
        await openWorldTimed();
        await roomAtRest(page);
        const rate = await framesWhileTurning(3);
        lines.push(`${name} ${rate.toFixed(1)} (${(rate / empty).toFixed(2)})`);
        assert.ok(Number.isFinite(rate), name);
      }
    } finally {
      await program.ipc("set_graphics_preferences", { graphics: MEDIUM });
    }
    console.log(
      `frames per second by preset (default world, turning; ratio to the empty canvas ${empty.toFixed(1)}): ${lines.join("; ")}`,
    );
  });

  it("opens and turns in a world of 500 boxes", async () => {
    // The folder stands in the open hall, away from the inner room, and the player faces it.
    const gridX = 40;
    const gridZ = 40;
    const { room, boxes } = await addUnpackedFolderOfFiles(program, {
      name: "Five hundred",
      files: FILES,
      gridX,
      gridZ,
    });
    const x = gridX - room.gridWidth / 2;
    const z = gridZ - room.gridDepth / 2;
    await program.ipc("save_player_pose", {
      roomId: room.id,
      x: x + 0.5,
      z: z + 18,
      yaw: 0,
    });

    await page.goto(program.url);
    const toFrame = await openWorldTimed();
    await roomAtRest(page);
    writeFileSync(join(artifacts, "world-500-boxes.png"), await page.screenshot());
    const rate = await framesWhileTurning(3);
    const empty = await emptyCanvasFrames(3);
    console.log(
      `500-box world (${boxes.length} boxes): "Open world" → first frame ${toFrame} ms; frames per second turning ${rate.toFixed(1)}; empty canvas ${empty.toFixed(1)}; ratio ${(rate / empty).toFixed(2)}`,
    );
    assert.ok(Number.isFinite(rate));
  });
});
