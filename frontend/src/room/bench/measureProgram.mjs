// Interleaved frame-cost rounds of the real program's room (the `--serve --test-hooks` program on fresh
// data, the embedded interface or another build of it), for telling two versions apart on a shared machine.
// Usage: VARIANTS='[{"name":"before","dist":"/tmp/dist-before"},{"name":"after","dist":"frontend/dist"}]'
//   [ROUNDS=4] [SECONDS=4] [WORLD=500] [COUNT=1] [BINARY=build/ci/src/vantarel] node src/room/bench/measureProgram.mjs
// Each variant may name `dist` (a built interface served in place of the embedded one, so that one program
// serves both versions), `css` (a style sheet added to the page) and `warm` (turn one full circle before
// counting, so that every material has been drawn once). Every round measures an empty anti-aliased canvas
// and then each variant (in reverse order on odd rounds), turning with PageUp as the end-to-end test does,
// and prints the frame rate, the CPU time of the browser's GPU process (SwiftShader) and of its renderers
// per frame, and with COUNT=1 the page's WebGL draw calls, framebuffer binds and texture uploads.
// WORLD=500 adds the end-to-end test's 500-box folder and faces it.

import { existsSync, readFileSync } from 'node:fs';
import { extname, join, resolve } from 'node:path';

const repository = resolve(import.meta.dirname, '../../../..');
const { openBrowser, cpuMilliseconds: cpu } = await import(join(repository, 'e2e/support/browser.js'));
const { startProgram } = await import(join(repository, 'e2e/support/program.js'));
const { addUnpackedFolderOfFiles } = await import(join(repository, 'e2e/support/room.js'));

const variants = JSON.parse(process.env.VARIANTS ?? '[{"name":"embedded"}]');
const rounds = Number(process.env.ROUNDS ?? 4);
const seconds = Number(process.env.SECONDS ?? 4);
const program = await startProgram({
  binary: process.env.BINARY ?? join(repository, 'build/ci/src/vantarel'),
  args: ['--test-hooks'],
});
if (process.env.WORLD === '500') await addFiveHundredBoxes();
const browser = await openBrowser();
const { context } = browser;

const CONTENT_TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.json': 'application/json' };
// Counts the page's WebGL calls that show what a frame does (draws, render-target switches, uploads).
const COUNT_CALLS = `(() => {
  const calls = { draws: 0, framebufferBinds: 0, textureUploads: 0 };
  window.__glCalls = calls;
  const prototype = WebGL2RenderingContext.prototype;
  const count = (name, member) => {
    const original = prototype[name];
    prototype[name] = function (...args) { calls[member] += 1; return original.apply(this, args); };
  };
  for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) count(name, 'draws');
  count('bindFramebuffer', 'framebufferBinds');
  count('texImage2D', 'textureUploads');
  count('texSubImage2D', 'textureUploads');
})()`;

const results = new Map([['empty canvas', []], ...variants.map((v) => [v.name, []])]);
for (let round = 0; round < rounds; round += 1) {
  report(round, 'empty canvas', await emptyCanvas());
  for (const variant of round % 2 ? [...variants].reverse() : variants) {
    const page = await openRoom(variant);
    report(round, variant.name, await turning(page, variant.warm));
    await page.close();
  }
}
for (const [name, list] of results) {
  const median = (pick) => {
    const sorted = list.map(pick).sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
  };
  console.log(
    `median ${name}: ${median((m) => m.fps).toFixed(1)} fps, GPU process ${median((m) => m.gpuMs).toFixed(0)} ms per frame ` +
      `[${list.map((m) => m.gpuMs.toFixed(0)).join(', ')}]` +
      (name === 'empty canvas' ? '' : `, renderers ${median((m) => m.rendererMs).toFixed(1)} ms per frame`),
  );
}
await browser.close();
await program.stop();

function report(round, name, measured) {
  results.get(name).push(measured);
  const calls = measured.calls ? ` ${JSON.stringify(measured.calls)} in ${measured.frames} frames` : '';
  console.log(
    `round ${round} ${name}: ${measured.fps.toFixed(1)} fps, GPU process ${measured.gpuMs.toFixed(0)} ms per frame` +
      (measured.rendererMs === undefined ? '' : `, renderers ${measured.rendererMs.toFixed(1)} ms`) +
      `${calls}, load ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`,
  );
}

async function openRoom(variant) {
  const page = await context.newPage();
  if (process.env.COUNT) await page.addInitScript(COUNT_CALLS);
  if (variant.dist) {
    const dist = resolve(variant.dist);
    await page.route(
      (url) => url.origin === program.origin && (url.pathname === '/' || url.pathname.startsWith('/assets/')),
      async (route) => {
        const { pathname } = new URL(route.request().url());
        // The page itself comes from the program (its token cookie and content policy), with the build's text.
        if (pathname === '/') return route.fulfill({ response: await route.fetch(), body: readFileSync(join(dist, 'index.html'), 'utf8') });
        const file = join(dist, pathname);
        if (!existsSync(file)) return route.fulfill({ status: 404, body: '' });
        return route.fulfill({ status: 200, contentType: CONTENT_TYPES[extname(file)] ?? 'application/octet-stream', body: readFileSync(file) });
      },
    );
  }
  await page.goto(program.url);
  const open = page.locator('.vt-picker button.vt-primary');
  await open.waitFor({ timeout: 120000 });
  await open.click();
  await page.waitForSelector('#vantarel-scene', { timeout: 120000 });
  if (variant.css) await page.addStyleTag({ content: variant.css });
  await page.waitForTimeout(1500);
  return page;
}

// Counts the frames the room drew in `ms` milliseconds (run in the page): the scene canvas's own count, since
// the room draws on demand and an animation frame may pass without a drawing.
function framesFor(ms) {
  return new Promise((done) => {
    const canvas = document.getElementById('vantarel-scene');
    const first = canvas.drawnFrames;
    setTimeout(() => done(canvas.drawnFrames - first), ms);
  });
}

async function turning(page, warm) {
  await page.mouse.click(640, 400);
  await page.keyboard.down('PageUp');
  await page.waitForTimeout(500);
  if (warm) await page.evaluate(framesFor, 3600);
  const gpu = browser.processes('--type=gpu-process');
  const renderers = browser.processes('--type=renderer');
  const calls = () => page.evaluate(() => (window.__glCalls ? { ...window.__glCalls } : null));
  const callsBefore = await calls();
  const gpuBefore = cpu(gpu);
  const renderersBefore = cpu(renderers);
  const start = Date.now();
  const frames = await page.evaluate(framesFor, seconds * 1000);
  const elapsed = Date.now() - start;
  const gpuMs = (cpu(gpu) - gpuBefore) / frames;
  const rendererMs = (cpu(renderers) - renderersBefore) / frames;
  const callsAfter = await calls();
  await page.keyboard.up('PageUp');
  await page.keyboard.press('Escape');
  const counted = callsAfter && Object.fromEntries(Object.keys(callsAfter).map((k) => [k, callsAfter[k] - callsBefore[k]]));
  return { fps: (frames * 1000) / elapsed, gpuMs, rendererMs, frames, calls: counted };
}

async function emptyCanvas() {
  const page = await context.newPage();
  await page.setContent('<canvas id="c" width="1280" height="800" style="width:100vw;height:100vh"></canvas>');
  const gpu = browser.processes('--type=gpu-process');
  const before = cpu(gpu);
  const start = Date.now();
  const frames = await page.evaluate((ms) => {
    const gl = document.getElementById('c').getContext('webgl2', { antialias: true });
    return new Promise((done) => {
      let frames = 0;
      const begun = performance.now();
      const tick = (now) => {
        gl.clearColor((frames % 255) / 255, 0.5, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        frames += 1;
        if (now - begun < ms) requestAnimationFrame(tick);
        else done(frames);
      };
      requestAnimationFrame(tick);
    });
  }, seconds * 1000);
  const fps = (frames * 1000) / (Date.now() - start);
  const gpuMs = (cpu(gpu) - before) / frames;
  await page.close();
  return { fps, gpuMs };
}

// The end-to-end test's 500-box world: a folder box of 500 files unpacked one layer, the player facing it.
async function addFiveHundredBoxes() {
  const gridX = 40;
  const gridZ = 40;
  const { room } = await addUnpackedFolderOfFiles(program, { name: 'Five hundred', files: 500, gridX, gridZ });
  await program.ipc('save_player_pose', { roomId: room.id, x: gridX - room.gridWidth / 2 + 0.5, z: gridZ - room.gridDepth / 2 + 18, yaw: 0 });
}
