// A world left gives back what the room held for it: switching between two worlds from the world selector,
// again and again, ends each visit with the same WebGL textures, buffers, renderbuffers and framebuffers
// (counted at the context's own calls, with their bytes) as its visit before, and the page's JavaScript heap
// after a collection no larger than then by more than a little.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { trackGlMemory } from "../support/glMemory.js";
import { startProgram } from "../support/program.js";
import { artifacts, releaseLook, roomAtRest, waitFor } from "../support/room.js";
import { STATE_WAIT_MS } from "../support/waits.js";
import { fillDocuments, openFirstAndBuiltWorlds, switchFromSelector } from "../support/worldSwitch.js";

// Round trips after the two that set each world's level.
const ROUND_TRIPS = 3;
// What the heap may hold more after them: the page's own records of the calls and notices it has shown.
const HEAP_SLACK_BYTES = 3 * 1024 * 1024;
// Far enough down the built world that other lamps are the nearest.
const WALKED_M = 10;
// And the WebGL objects: a few drawn for what is in view at the arrival.
const SLACK = 1.05;

let program;
let browser;
let page;
let first;
let built;
const consoleErrors = [];

const switchTo = (name) => switchFromSelector(page, program, name, { atRest: true });

// One of the four corners of `room`, by `round`, two cells in from its walls.
function corner(room, round) {
  const x = (round % 2 === 0 ? -1 : 1) * (room.gridWidth / 2 - 2);
  const z = (round % 4 < 2 ? -1 : 1) * (room.gridDepth / 2 - 2);
  return { x, z, yaw: 0 };
}

// The world is entered at `pose` next time, as a walk there before leaving it would have left it.
async function standAt(room, pose) {
  await program.ipc("save_player_pose", { roomId: room.id, ...pose });
}

// Whether what the page holds now is its level again. What is drawn follows what is in view as the room
// settles (a label more or less), a world's own would be all of it; the lamps casting shadows follow the
// player, as many as the budget allows (two cube maps each, colour and depth, and one empty cube map of
// the engine's own); the heap may have grown a little.
function withinLevel(now, level, budget) {
  const near = (kind) => {
    const { count, bytes } = level.gl[kind];
    return now.gl[kind].count <= count * SLACK + 2 && now.gl[kind].bytes <= bytes * SLACK;
  };
  return (
    ["flatTextures", "buffers", "renderbuffers"].every(near) &&
    now.gl.cubeTextures.count <= 2 * budget + 1 &&
    now.heap <= level.heap + HEAP_SLACK_BYTES
  );
}

// What the page holds: its WebGL objects, and its JavaScript heap once collected.
async function held() {
  const gl = await page.evaluate(() => window.__glMemory());
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  await cdp.detach();
  return { gl, heap: usedSize };
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ fullGraphics: true });
  fillDocuments(program);
  browser = await openBrowser();
  await browser.context.addInitScript(trackGlMemory);
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(program.url);
  ({ first, built } = await openFirstAndBuiltWorlds(page, program));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("leaving a world", () => {
  it("gives back its textures, geometry and render targets, and the heap holds its level", async () => {
    // The first round makes what the page keeps for every world (a few shared buffers); the second sets
    // each world's level, the built one's where its player stands then.
    for (const name of [first, built]) await switchTo(name);
    const budget = (await program.ipc("get_bootstrap")).bootstrap.preferences.graphics.maxShadowLights;
    const level = {};
    for (const name of [first, built]) {
      await switchTo(name);
      level[name] = await waitFor(
        async () => {
          const now = await held();
          return now.gl.cubeTextures.count <= 2 * budget + 1 ? now : null;
        },
        STATE_WAIT_MS,
        `the shadow maps of ${name}'s lamps alone`,
      );
    }
    const room = (await program.ipc("get_bootstrap")).bootstrap.room;
    const arrival = { x: room.playerX, z: room.playerZ, yaw: room.playerYaw ?? 0 };
    // Both worlds draw something of their own: the counts compared below are the room's, not nothing.
    assert.ok(level[first].gl.textures.count > 0 && level[built].gl.buffers.count > 0, JSON.stringify(level));
    for (let trip = 1; trip <= ROUND_TRIPS; trip += 1) {
      // Between two visits to the level's spot the built world is entered in a corner of its own each
      // round, where other lamps cast its shadows and other labels are near.
      await switchTo(first);
      await standAt(room, corner(room, trip));
      await switchTo(built);
      for (const name of [first, built]) {
        if (name === built) await standAt(room, arrival);
        await switchTo(name);
        // The engine lets the objects of what it took out of the scene go when the page is idle: the
        // world left may take a moment more to be gone.
        let now = null;
        await waitFor(
          async () => withinLevel((now = await held()), level[name], budget),
          STATE_WAIT_MS,
          "the memory back to its level",
        ).catch((error) => {
          error.message += `: round ${trip}, ${name}: ${JSON.stringify(now)} against ${JSON.stringify(level[name])}`;
          throw error;
        });
      }
    }
    writeFileSync(join(artifacts, "world-switch-memory.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });

  it("keeps shadow maps only for the lamps that cast them while the player walks past others", async () => {
    const { room, floorPlan, preferences } = (await program.ipc("get_bootstrap")).bootstrap;
    assert.equal(room.name, built);
    const budget = preferences.graphics.maxShadowLights;
    assert.ok(floorPlan.lights.length > budget, `${floorPlan.lights.length} lamps, ${budget} of them cast shadows`);
    const cubeMaps = () => page.evaluate(() => window.__glMemory().cubeTextures);
    const pose = () => page.evaluate(() => document.getElementById("vantarel-scene").drawnPose);
    await roomAtRest(page);
    // The lamps of the budget cast (two cube maps each and the engine's empty one), once the maps of the
    // world left before are gone.
    const atRest = await waitFor(
      async () => {
        const now = await cubeMaps();
        return now.count >= 3 && now.count <= 2 * budget + 1 ? now : null;
      },
      STATE_WAIT_MS,
      "the shadow maps of the budget's lamps alone",
    );
    const start = await pose();
    // W held, as a user walks down the room past its lamps; then the room at rest where the walk ended.
    await page.mouse.click(1200, 780);
    await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), STATE_WAIT_MS, "the mouse look");
    await page.keyboard.down("KeyW");
    await waitFor(
      async () => {
        const now = await pose();
        return Math.hypot(now.x - start.x, now.z - start.z) > WALKED_M;
      },
      STATE_WAIT_MS,
      `a walk of ${WALKED_M} m`,
    );
    await page.keyboard.up("KeyW");
    await releaseLook(page);
    await roomAtRest(page);
    const walked = await cubeMaps();
    assert.deepEqual(
      walked,
      atRest,
      `after the walk: cube maps ${JSON.stringify(walked)} against ${JSON.stringify(atRest)}`,
    );
    writeFileSync(join(artifacts, "world-switch-memory-walked.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
