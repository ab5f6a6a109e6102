// The room's anchor page draws what the application's room draws: the same world, lights, shadows,
// anti-aliasing, materials, boxes and labels, compared pixel by pixel at the same pose, in the default world
// and in a world of 500 file boxes seen from close enough for their labels. The frame-rate comparison of the
// two lives in bench/room_anchor_bench.mjs; this test holds the anchor to the same pixels, and the room to
// the shader programs the anchor compiles for them (each program costs the first frame its compile). Turning
// among the 500 boxes, the room's frames upload no label and link no program again: a label is made ready
// when it comes within its distance, not in the frame that first turns it into view.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { STATE_WAIT_MS } from "../support/waits.js";
import { startProgram } from "../support/program.js";
import { artifacts } from "../support/room.js";
import {
  applicationScene,
  buildAnchor,
  canvasShot,
  compareShots,
  openAnchor,
  openApplicationRoom,
  standBeforeFiveHundredBoxes,
  turningFrames,
} from "../support/roomAnchor.js";

let program;
let browser;
let anchor;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  anchor = await buildAnchor();
  program = await startProgram({ args: ["--test-hooks"], fullGraphics: true });
  browser = await openBrowser({ fullResolution: true });
  await browser.context.addInitScript(recordLinkedPrograms);
});

// Runs in every page: keeps the shader sources of each program the page links, in order, and counts the
// canvases (labels) uploaded as textures inside a frame callback, that is while a frame is drawn.
function recordLinkedPrograms() {
  const linked = (window.__linkedPrograms = []);
  window.__canvasUploadsInFrames = 0;
  let inFrame = false;
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    requestFrame((time) => {
      inFrame = true;
      try {
        callback(time);
      } finally {
        inFrame = false;
      }
    });
  const sources = new WeakMap();
  const attached = new WeakMap();
  const gl = WebGL2RenderingContext.prototype;
  const { shaderSource, attachShader, linkProgram } = gl;
  gl.shaderSource = function (shader, source) {
    sources.set(shader, source);
    return shaderSource.call(this, shader, source);
  };
  gl.attachShader = function (program, shader) {
    attached.set(program, [...(attached.get(program) ?? []), sources.get(shader)]);
    return attachShader.call(this, program, shader);
  };
  gl.linkProgram = function (program) {
    linked.push((attached.get(program) ?? []).join("\n"));
    return linkProgram.call(this, program);
  };
  for (const name of ["texImage2D", "texSubImage2D"]) {
    const upload = gl[name];
    gl[name] = function (...args) {
      if (inFrame && args.some((arg) => arg instanceof HTMLCanvasElement)) window.__canvasUploadsInFrames += 1;
      return upload.apply(this, args);
    };
  }
}

const linkedPrograms = (page) => page.evaluate(() => window.__linkedPrograms);
const programName = (source) => /#define SHADER_TYPE (\S+)/.exec(source)?.[1] ?? "a custom shader";

after(async () => {
  await browser?.close();
  await program?.stop();
  anchor?.remove();
});

// Both canvases at the stored pose; the screenshots are kept as artifacts.
async function compareWithAnchor(name) {
  const application = await openApplicationRoom(browser.context, program);
  const box = await application.locator("#vantarel-scene").boundingBox();
  const applicationShot = await canvasShot(application);
  const scene = await applicationScene(program);
  const page = await openAnchor(browser.context, program, anchor, {
    ...scene,
    size: { width: Math.round(box.width), height: Math.round(box.height) },
  });
  const anchorShot = await canvasShot(page);
  writeFileSync(join(artifacts, `room-anchor-${name}-application.png`), applicationShot);
  writeFileSync(join(artifacts, `room-anchor-${name}-anchor.png`), anchorShot);
  const difference = await compareShots(page, applicationShot, anchorShot);
  const programs = {
    application: await linkedPrograms(application),
    anchor: await linkedPrograms(page),
  };
  await application.close();
  await page.close();
  return { ...difference, programs };
}

describe("the room's anchor page", () => {
  it("draws the default world as the application does", async () => {
    const difference = await compareWithAnchor("default-world");
    assert.ok(difference.sameSize, "both canvases have one size");
    assert.ok(difference.differingShare < 0.02, `${(difference.differingShare * 100).toFixed(2)} % of pixels differ`);
    assert.ok(difference.meanDifference < 2, `mean difference ${difference.meanDifference.toFixed(2)}`);
    // The room compiles no program the same pixels do not need, and none twice.
    const { application, anchor: anchored } = difference.programs;
    const extra = application.filter((source) => !anchored.includes(source)).map(programName);
    assert.deepEqual(extra, [], `programs the anchor does not compile: ${extra.join(", ")}`);
    assert.equal(new Set(application).size, application.length, "each program is compiled once");
  });

  it("has the desktop host's shader warm-up draw every program the default world's first frame links", async () => {
    // The page the desktop host draws in a hidden view while the window starts (src/shell/gtk): the
    // graphics driver keeps what it compiles there, so the room's first frame finds its programs ready.
    const warmup = await browser.context.newPage();
    await warmup.goto(`${program.origin}/shader-warmup.html?token=${program.token}`);
    await warmup.waitForFunction(() => document.title === "shader warm-up done", null, { timeout: STATE_WAIT_MS });
    const warmed = await linkedPrograms(warmup);
    await warmup.close();
    const application = await openApplicationRoom(browser.context, program);
    writeFileSync(join(artifacts, "room-anchor-warmup-application.png"), await canvasShot(application));
    const drawn = await linkedPrograms(application);
    await application.close();
    const missing = drawn.filter((source) => !warmed.includes(source)).map(programName);
    assert.deepEqual(missing, [], `programs the warm-up does not draw: ${missing.join(", ")}`);
  });

  it("draws 500 file boxes and their labels as the application does", async () => {
    await standBeforeFiveHundredBoxes(program);
    const difference = await compareWithAnchor("500-boxes");
    assert.ok(difference.sameSize, "both canvases have one size");
    assert.ok(difference.differingShare < 0.02, `${(difference.differingShare * 100).toFixed(2)} % of pixels differ`);
    assert.ok(difference.meanDifference < 2, `mean difference ${difference.meanDifference.toFixed(2)}`);
  });

  it("turns among the 500 boxes with every label ready and no program linked again", async () => {
    // The world and pose of the test before: the nearest rows' labels within their distance, some out of view.
    const page = await openApplicationRoom(browser.context, program);
    const uploads = () => page.evaluate(() => window.__canvasUploadsInFrames);
    const before = await uploads();
    const fps = await turningFrames(page, 4, { look: true });
    assert.ok(fps > 0, "the turn is drawn");
    assert.equal((await uploads()) - before, 0, "label canvases uploaded inside the turn's frames");
    const linked = await linkedPrograms(page);
    const again = linked.filter((source, i) => linked.indexOf(source) !== i).map(programName);
    assert.deepEqual(again, [], `programs linked again: ${again.join(", ")}`);
    writeFileSync(join(artifacts, "room-anchor-500-boxes-turned.png"), await canvasShot(page));
    await page.close();
  });
});
