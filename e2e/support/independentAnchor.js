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

// An init script for a page (either one) that counts its WebGL draw calls: `__drawCalls` in all, and per
// animation frame that drew anything, in `__drawnFrameCalls`, those into the canvas (`view`) and those into
// other targets (`maps`: the lamps' shadow maps).
export function countDrawCalls() {
  window.__drawCalls = 0;
  const frames = (window.__drawnFrameCalls = []);
  let frame = null;
  let target = null;
  const gl = WebGL2RenderingContext.prototype;
  const bind = gl.bindFramebuffer;
  gl.bindFramebuffer = function (kind, framebuffer) {
    target = framebuffer;
    return bind.call(this, kind, framebuffer);
  };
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
      if (frame) frame[target ? "maps" : "view"] += 1;
      return original.apply(this, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const counts = { view: 0, maps: 0 };
      frame = counts;
      try {
        callback(time);
      } finally {
        frame = null;
        if (counts.view + counts.maps > 0) frames.push(counts);
      }
    });
}
