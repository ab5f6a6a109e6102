// The independent anchor page (bench/anchor/room.html: a world drawn by plain three.js from the world's
// answer, importing nothing of the interface) beside the application's room: served from the program's
// origin under /independent-anchor/, three.js from the interface's own packages.
import { existsSync, readFileSync } from "node:fs";
import { extname, join } from "node:path";

import { repositoryRoot } from "./program.js";
import { firstRoomFrame } from "./room.js";
import { STATE_WAIT_MS } from "./waits.js";

const PREFIX = "/independent-anchor/";
const PAGE_DIR = join(repositoryRoot, "bench", "anchor");
const THREE_DIR = join(repositoryRoot, "frontend", "node_modules", "three", "build");
const CONTENT_TYPES = { ".html": "text/html", ".js": "text/javascript" };

function fileFor(path) {
  if (path.includes("..")) return null;
  if (path.startsWith("three/")) return join(THREE_DIR, path.slice("three/".length));
  return join(PAGE_DIR, path);
}

// Opens the page on the world the program shows now (its `get_world` answer), at the walker's stored pose
// unless `pose` is given, on a canvas of `size` CSS pixels; waits for its first drawn frame.
export async function openIndependentAnchor(context, program, { size, pose } = {}) {
  const { bootstrap } = await program.ipc("get_bootstrap");
  const { bootstrap: world } = await program.ipc("get_world", { roomId: bootstrap.room.id });
  const page = await context.newPage();
  await page.route(
    (url) => url.origin === program.origin && url.pathname.startsWith(PREFIX),
    (route) => {
      const file = fileFor(new URL(route.request().url()).pathname.slice(PREFIX.length));
      if (!file || !existsSync(file)) return route.fulfill({ status: 404, body: "" });
      return route.fulfill({
        status: 200,
        contentType: CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
        body: readFileSync(file),
      });
    },
  );
  await page.addInitScript(
    (value) => {
      window.__anchorScene = value;
    },
    { world, size, pose },
  );
  await page.goto(`${program.origin}${PREFIX}room.html`);
  await firstRoomFrame(page, STATE_WAIT_MS);
  return page;
}

// An init script for a page (either one) that counts its WebGL draw calls per frame: `__frameDrawCalls`
// holds the count of the last animation frame that drew anything, `__drawCalls` the total.
export function countDrawCalls() {
  window.__drawCalls = 0;
  window.__frameDrawCalls = 0;
  let inFrame = 0;
  const gl = WebGL2RenderingContext.prototype;
  for (const name of [
    "drawElements",
    "drawArrays",
    "drawElementsInstanced",
    "drawArraysInstanced",
    "drawRangeElements",
  ]) {
    const original = gl[name];
    gl[name] = function (...args) {
      window.__drawCalls += 1;
      inFrame += 1;
      return original.apply(this, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      inFrame = 0;
      try {
        callback(time);
      } finally {
        if (inFrame > 0) window.__frameDrawCalls = inFrame;
      }
    });
}
