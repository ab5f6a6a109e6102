// Shadows in the default world at each graphics preset (and at the coarsest shadow map with shadows on):
// the room, as the browser shows it at the starting pose, has no stair-stepped edge anywhere, and the
// lamp's fixture throws no shadow on the walls. The walker, whose figure is never drawn, sees its shadow.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { decodePng } from "../support/png.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import { GRAPHICS_PRESETS } from "../support/graphics.js";
import { edgesDownColumn, findStairSteppedEdges } from "../support/stairs.js";
import { STATE_WAIT_MS, pageCalls } from "../support/room.js";

const artifacts = join(repositoryRoot, "build", "test-logs", "e2e");
// In the default world at the starting pose, the far wall fills rows 236 to 359 of the 1280 × 800 view
// and the door its middle; these columns run down the wall on either side of the door.
const FAR_WALL_COLUMNS = [520, 560, 720, 760];
const FAR_WALL_ROWS = [238, 356];

const PRESETS = GRAPHICS_PRESETS;
const CASES = [
  ["medium", PRESETS.medium],
  ["high", PRESETS.high],
  ["ultra", PRESETS.ultra],
  ["low", PRESETS.low],
  ["coarse", { ...PRESETS.medium, shadowResolution: 256 }],
];

let program;
let browser;
let page;
const consoleErrors = [];

// Opens the default world from the picker, as the user does after starting the program.
async function openDefaultWorld() {
  pageCalls(page);
  await page.goto(program.url);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  await open.click();
  const canvas = page.locator("canvas").first();
  await canvas.waitFor({ timeout: STATE_WAIT_MS });
  await pageCalls(page).answered();
  return canvas;
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ fullGraphics: true });
  browser = await openBrowser({ fullResolution: true });
  page = await firstPageCollectingErrors(browser, consoleErrors);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("shadows in the room", () => {
  for (const [name, graphics] of CASES) {
    it(`draws smooth shadows and no shadow of the lamp with the ${name} graphics`, async () => {
      await program.ipc("set_graphics_preferences", { graphics });
      const canvas = await openDefaultWorld();
      // The room is drawn with the stored graphics: its canvas has the resolution scale's size.
      assert.equal(
        await canvas.evaluate((element) => element.width),
        Math.round((1280 * graphics.resolutionScalePercent) / 100),
      );
      const png = await canvas.screenshot();
      writeFileSync(join(artifacts, `room-shadows-${name}.png`), png);
      const picture = decodePng(png);
      // Below 100 % the room is drawn at a lower resolution and scaled up to the window.
      const stairs = findStairSteppedEdges(picture, { pixelSize: Math.max(1, 100 / graphics.resolutionScalePercent) });
      const described = stairs.map(
        (edge) =>
          `${edge.direction} from line ${edge.line} at ${edge.at}: ${edge.steps.map((step) => `${step.tread}×${step.rise}`).join(" ")}`,
      );
      assert.deepEqual(described, [], "stair-stepped edges in the room");
      const wallEdges = FAR_WALL_COLUMNS.map((x) => [x, edgesDownColumn(picture, x, ...FAR_WALL_ROWS)]).filter(
        ([, rows]) => rows.length > 0,
      );
      assert.deepEqual(wallEdges, [], "shadow edges (column, rows) on the far wall");
    });
  }

  it("shows the walker's shadow on the floor ahead with the lamp behind", async () => {
    await program.ipc("set_graphics_preferences", { graphics: PRESETS.medium });
    const { room } = (await program.ipc("get_bootstrap")).bootstrap;
    // The lamp hangs over the room's middle; 6 m north of it, facing north, the figure's shadow reaches
    // about 4 m ahead, into the bottom middle of the view.
    await program.ipc("save_player_pose", { roomId: room.id, x: 0, z: -6, yaw: 0 });
    const canvas = await openDefaultWorld();
    const png = await canvas.screenshot();
    writeFileSync(join(artifacts, "room-shadows-walker.png"), png);
    const { width, height, channels, pixels } = decodePng(png);
    const brightness = (x, y) => {
      const at = (y * width + x) * channels;
      return (pixels[at] + pixels[at + 1] + pixels[at + 2]) / 3;
    };
    const row = height - 40;
    const middle = brightness(width / 2, row);
    const sides = [brightness(width / 2 - 300, row), brightness(width / 2 + 300, row)];
    // The lamp's light is softened by the room's ambient light: the shadow is about 20 levels darker.
    for (const side of sides)
      assert.ok(side - middle >= 12, `the floor ahead (${middle}) is not darker than beside it (${sides.join(", ")})`);
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
