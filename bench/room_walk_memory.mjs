// The desktop window bench's walk (W and S held in turn, PageUp to turn) in headless Chromium against the
// loopback host, with what the page holds sampled as it goes: the JavaScript heap after a full collection,
// the document's nodes and listeners, the live WebGL objects (buffers, textures, programs, vertex arrays,
// counted by wrapping their create and delete calls), the 2D canvases made and still alive, and the
// resident memory of the browser's renderer and GPU processes. Default graphics at the page's full scale,
// as the desktop window draws them. With VANTAREL_WALK_SNAPSHOTS=<folder> it saves heap snapshots after
// the first sample and at the end, to compare in the browser's tools.
//   VANTAREL_BINARY=build/release/src/vantarel taskset -c 6-14 node bench/room_walk_memory.mjs
// VANTAREL_WALK_MINUTES (10) and VANTAREL_WALK_SAMPLE_SECONDS (60) change the run.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";

import { openBrowser } from "../e2e/support/browser.js";
import { startProgram } from "../e2e/support/program.js";
import { openWorld, waitFor } from "../e2e/support/room.js";

const MINUTES = Number(process.env.VANTAREL_WALK_MINUTES ?? 10);
const SAMPLE_SECONDS = Number(process.env.VANTAREL_WALK_SAMPLE_SECONDS ?? 60);
const SNAPSHOTS = process.env.VANTAREL_WALK_SNAPSHOTS;

// Runs in the page before its own scripts.
function countPageObjects() {
  const counts = {};
  window.__walkCounts = counts;
  const add = (kind, delta) => (counts[kind] = (counts[kind] ?? 0) + delta);
  for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
    for (const kind of ["Buffer", "Texture", "Program", "Framebuffer", "Renderbuffer", "VertexArray"]) {
      const create = proto[`create${kind}`];
      const remove = proto[`delete${kind}`];
      if (!create) continue;
      proto[`create${kind}`] = function (...args) {
        add(kind, 1);
        return create.apply(this, args);
      };
      proto[`delete${kind}`] = function (object, ...args) {
        if (object) add(kind, -1);
        return remove.call(this, object, ...args);
      };
    }
  }
  const collected = new FinalizationRegistry(() => add("canvasesAlive", -1));
  const getContext = HTMLCanvasElement.prototype.getContext;
  const seen = new WeakSet();
  HTMLCanvasElement.prototype.getContext = function (kind, ...args) {
    if (kind === "2d" && !seen.has(this)) {
      seen.add(this);
      add("canvasesMade", 1);
      add("canvasesAlive", 1);
      collected.register(this, null);
    }
    return getContext.call(this, kind, ...args);
  };
}

function residentMB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8")
      .split("\n")
      .find((l) => l.startsWith("VmRSS:"));
    return Math.round(Number(line.split(/\s+/)[1]) / 1000);
  } catch {
    return 0;
  }
}

const program = await startProgram({ fullGraphics: true, fullResolution: true, timeoutMs: 120000 });
const browser = await openBrowser({ fullResolution: true });
try {
  await browser.context.addInitScript(countPageObjects);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("HeapProfiler.enable");
  await page.goto(program.url);
  await openWorld(page);
  await page.mouse.click(640, 400);
  await waitFor(() => page.evaluate(() => document.pointerLockElement !== null), 120000, "the mouse look");

  const started = Date.now();
  const sample = async (label) => {
    await cdp.send("HeapProfiler.collectGarbage");
    const heap = await cdp.send("Runtime.getHeapUsage");
    const dom = await cdp.send("Memory.getDOMCounters");
    const objects = await page.evaluate(() => ({ ...window.__walkCounts }));
    const frames = await page.evaluate(() => document.getElementById("vantarel-scene")?.drawnFrames);
    const renderers = browser.processes("--type=renderer").map(residentMB);
    const gpu = browser.processes("--type=gpu-process").map(residentMB);
    console.log(
      `${label}: JS heap ${(heap.usedSize / 1048576).toFixed(1)} MiB, nodes ${dom.nodes}, listeners ` +
        `${dom.jsEventListeners}, WebGL ${JSON.stringify(objects)}, frames ${frames}, renderers ${renderers} MB, ` +
        `GPU process ${gpu} MB`,
    );
  };
  const snapshot = async (name) => {
    if (!SNAPSHOTS) return;
    mkdirSync(SNAPSHOTS, { recursive: true });
    const chunks = [];
    const onChunk = (event) => chunks.push(event.chunk);
    cdp.on("HeapProfiler.addHeapSnapshotChunk", onChunk);
    await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
    cdp.off("HeapProfiler.addHeapSnapshotChunk", onChunk);
    writeFileSync(`${SNAPSHOTS}/${name}.heapsnapshot`, chunks.join(""));
  };

  await sample("walk 0 s");
  const keys = ["KeyW", "KeyS", "PageUp"];
  const end = started + MINUTES * 60000;
  let next = started + SAMPLE_SECONDS * 1000;
  let snapshotTaken = false;
  for (let step = 0; Date.now() < end; step += 1) {
    const key = keys[step % 3];
    await page.keyboard.down(key);
    // The hand holds a walking key 1.5 s and the turning key 0.6 s, as in the desktop bench.
    await page.waitForTimeout(step % 3 < 2 ? 1500 : 600);
    await page.keyboard.up(key);
    if (Date.now() < next) continue;
    await sample(`walk ${Math.round((Date.now() - started) / 1000)} s`);
    if (!snapshotTaken) await snapshot("first");
    snapshotTaken = true;
    next += SAMPLE_SECONDS * 1000;
  }
  await sample("walk end");
  await snapshot("last");
} finally {
  await browser.close();
  await program.stop();
}
