// The room's anchor page (frontend/src/room/bench/anchor.html: the same room drawn by plain three.js) beside
// the application's room in one browser: building the page, opening it on the application's own world,
// the frames each draws while turning, and screenshots of the two canvases compared pixel by pixel.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { pathToFileURL } from "node:url";

import { repositoryRoot } from "./program.js";
import { addUnpackedFolderOfFiles, drawnFramesPerSecond, firstRoomFrame } from "./room.js";
import { STATE_WAIT_MS } from "./waits.js";

const frontend = join(repositoryRoot, "frontend");
const ANCHOR_PAGE = "src/room/bench/anchor.html";
const CONTENT_TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

// Builds a bench page of the interface (the anchor unless named) with the interface's own bundler into a
// temporary folder; `remove` deletes it. `interfaceConfig` builds it as the interface is built (its chunks,
// and the room's scene binding with only the three.js classes the room names).
export async function buildAnchor(page = ANCHOR_PAGE, { interfaceConfig = false } = {}) {
  const { build } = await import(pathToFileURL(join(frontend, "node_modules/vite/dist/node/index.js")).href);
  const outDir = mkdtempSync(join(tmpdir(), "vantarel-anchor-"));
  await build({
    configFile: interfaceConfig ? join(frontend, "vite.config.ts") : false,
    root: frontend,
    base: "/anchor/",
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: true,
      target: "es2022",
      // The 3D engine alone is larger than the default warning size, as in the interface's own build.
      chunkSizeWarningLimit: 1200,
      rolldownOptions: { input: join(frontend, page) },
    },
  });
  return { dir: outDir, page, remove: () => rmSync(outDir, { recursive: true, force: true }) };
}

// What the application shows now: its world, preferences and the walker's pose, as the anchor takes them.
export async function applicationScene(program) {
  const { bootstrap } = await program.ipc("get_bootstrap");
  const { room, boxes, floorPlan, preferences } = bootstrap;
  return {
    world: { room, boxes, floorPlan },
    preferences,
    pose: { x: room.playerX, z: room.playerZ, yaw: room.playerYaw },
  };
}

// Stores the walker's pose `cells` beyond the row of the unpacked files' boxes farthest south, facing them (north), on free
// floor: the application would move a pose inside a box to a free place, which the anchor does not.
export async function standBefore(program, room, allBoxes, cells) {
  const boxes = allBoxes.filter((box) => /^file-\d+\.txt$/.test(box.name));
  const south = Math.max(...boxes.map((box) => box.gridZ));
  const middle = [...boxes].sort((a, b) => a.gridX - b.gridX)[Math.floor(boxes.length / 2)].gridX;
  await program.ipc("save_player_pose", {
    roomId: room.id,
    x: middle - room.gridWidth / 2 + 0.5,
    z: south + 1 + cells - room.gridDepth / 2,
    yaw: 0,
  });
}

// The anchors' second world: a folder box of 500 files unpacked one layer, the walker 3 m before their
// nearest row (close enough that the nearest boxes' labels show).
export async function standBeforeFiveHundredBoxes(program) {
  const { room, boxes } = await addUnpackedFolderOfFiles(program, {
    name: "Five hundred",
    files: 500,
    gridX: 40,
    gridZ: 40,
  });
  await standBefore(program, room, boxes, 3);
}

// Serves a built bench page from the program's origin under /anchor/.
export async function routeAnchor(page, program, anchor) {
  await page.route(
    (url) => url.origin === program.origin && url.pathname.startsWith("/anchor/"),
    (route) => {
      const path = new URL(route.request().url()).pathname.slice("/anchor/".length);
      const file = join(anchor.dir, path);
      if (!existsSync(file)) return route.fulfill({ status: 404, body: "" });
      return route.fulfill({
        status: 200,
        contentType: CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
        body: readFileSync(file),
      });
    },
  );
}

// Opens the anchor page on `scene`, served from the program's origin, and waits for its first drawn frame.
export async function openAnchor(context, program, anchor, scene) {
  const page = await context.newPage();
  await routeAnchor(page, program, anchor);
  await page.addInitScript((value) => {
    window.__anchorScene = value;
  }, scene);
  await page.goto(`${program.origin}/anchor/${anchor.page}`);
  await firstRoomFrame(page, STATE_WAIT_MS);
  return page;
}

// Opens the application's room in a new page and waits for its first drawn frame.
export async function openApplicationRoom(context, program) {
  const page = await context.newPage();
  await page.goto(program.url);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  // As a user who reads the picker first: the room then draws in the context the page made behind it.
  await page.waitForFunction(() => performance.getEntriesByName("vantarel:room-renderer-ready").length > 0, null, {
    timeout: STATE_WAIT_MS,
  });
  await open.click();
  await firstRoomFrame(page, STATE_WAIT_MS);
  return page;
}

// Frames per second a page's room draws while PageUp turns the view. The application's room turns only
// in its look, which a click enters; Escape leaves it again.
export async function turningFrames(page, seconds, { look }) {
  if (look) {
    await page.mouse.click(640, 400);
    await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: STATE_WAIT_MS });
  }
  const drawn = () => page.evaluate(() => document.getElementById("vantarel-scene").drawnFrames);
  const before = await drawn();
  await page.keyboard.down("PageUp");
  try {
    // Counted once the turn is being drawn: two frames drawn since the key went down.
    await page.waitForFunction((count) => document.getElementById("vantarel-scene").drawnFrames >= count + 2, before, {
      timeout: STATE_WAIT_MS,
      polling: "raf",
    });
    return await drawnFramesPerSecond(page, seconds);
  } finally {
    await page.keyboard.up("PageUp");
    if (look) await page.keyboard.press("Escape");
  }
}

// A screenshot of the room's canvas alone: everything the page lays over it is hidden for the shot.
export async function canvasShot(page) {
  const hide = await page.addStyleTag({
    content: "* { visibility: hidden !important; } #vantarel-scene { visibility: visible !important; }",
  });
  try {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return await page.locator("#vantarel-scene").screenshot();
  } finally {
    await hide.evaluate((element) => element.remove());
  }
}

// How far two screenshots of the same size differ: the mean difference per colour channel (0–255) and the
// share of pixels whose largest channel difference is above `tolerance`. Compared in `page`.
export async function compareShots(page, first, second, tolerance = 24) {
  return page.evaluate(
    async ({ a, b, tolerance }) => {
      const pixels = async (base64) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        return {
          width: image.width,
          height: image.height,
          data: context.getImageData(0, 0, image.width, image.height).data,
        };
      };
      const [x, y] = [await pixels(a), await pixels(b)];
      if (x.width !== y.width || x.height !== y.height)
        return { sameSize: false, meanDifference: 255, differingShare: 1 };
      let sum = 0;
      let differing = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let largest = 0;
        for (let c = 0; c < 3; c += 1) {
          const d = Math.abs(x.data[i + c] - y.data[i + c]);
          sum += d;
          if (d > largest) largest = d;
        }
        if (largest > tolerance) differing += 1;
      }
      const count = x.data.length / 4;
      return { sameSize: true, meanDifference: sum / (count * 3), differingShare: differing / count };
    },
    { a: first.toString("base64"), b: second.toString("base64"), tolerance },
  );
}
