// The independent anchor (bench/anchor/room.html: plain three.js, nothing of the interface, the world
// built from its `get_world` answer) draws the picture the application draws: at the walker's stored pose
// in the default world and in a world of 500 file boxes seen from close enough for their labels, at most
// 1 % of the pixels differ by more than 16 of 255 in a channel. The room's benchmarks measure the
// application's CPU per frame and draw calls against this page, so it must draw the same picture.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { openIndependentAnchor } from "../support/independentAnchor.js";
import { artifacts } from "../support/room.js";
import { canvasShot, compareShots, openApplicationRoom, standBeforeFiveHundredBoxes } from "../support/roomAnchor.js";

const TOLERANCE = 16;
const MOST_DIFFERING = 0.01;

let program;
let browser;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"], fullGraphics: true });
  browser = await openBrowser({ fullResolution: true });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// Both canvases at the stored pose; both screenshots are kept.
async function compare(name) {
  const application = await openApplicationRoom(browser.context, program);
  const box = await application.locator("#vantarel-scene").boundingBox();
  const applicationShot = await canvasShot(application);
  const anchor = await openIndependentAnchor(browser.context, program, {
    size: { width: Math.round(box.width), height: Math.round(box.height) },
  });
  const anchorShot = await canvasShot(anchor);
  writeFileSync(join(artifacts, `room-independent-${name}-application.png`), applicationShot);
  writeFileSync(join(artifacts, `room-independent-${name}-anchor.png`), anchorShot);
  const difference = await compareShots(anchor, applicationShot, anchorShot, TOLERANCE);
  await application.close();
  await anchor.close();
  return difference;
}

function assertSamePicture(difference) {
  assert.ok(difference.sameSize, "both canvases have one size");
  assert.ok(
    difference.differingShare <= MOST_DIFFERING,
    `${(difference.differingShare * 100).toFixed(2)} % of pixels differ by more than ${TOLERANCE}`,
  );
}

describe("the independent anchor page", () => {
  it("draws the default world as the application does", async () => {
    assertSamePicture(await compare("default-world"));
  });

  it("draws 500 file boxes and their labels as the application does", async () => {
    await standBeforeFiveHundredBoxes(program);
    assertSamePicture(await compare("500-boxes"));
  });
});
