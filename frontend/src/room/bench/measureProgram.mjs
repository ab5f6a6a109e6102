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

import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';

const repository = resolve(import.meta.dirname, '../../../..');
const require = createRequire(join(repository, 'e2e/package.json'));
const { chromium } = require('playwright-core');
const { startProgram } = await import(join(repository, 'e2e/support/program.js'));
const { entriesNamed } = await import(join(repository, 'e2e/support/room.js'));

const variants = JSON.parse(process.env.VARIANTS ?? '[{"name":"embedded"}]');
const rounds = Number(process.env.ROUNDS ?? 4);
const seconds = Number(process.env.SECONDS ?? 4);
const program = await startProgram({
  binary: process.env.BINARY ?? join(repository, 'build/ci/src/vantarel'),
  args: ['--test-hooks'],
});
if (process.env.WORLD === '500') await addFiveHundredBoxes();
const profile = mkdtempSync(join(tmpdir(), 'room-program-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 800 },
  args: [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ],
});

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
await context.close();
rmSync(profile, { recursive: true, force: true });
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

// Counts animation frames for `ms` milliseconds (run in the page).
function framesFor(ms) {
  return new Promise((done) => {
    let frames = 0;
    const start = performance.now();
    const tick = (now) => {
      frames += 1;
      if (now - start < ms) requestAnimationFrame(tick);
      else done(frames);
    };
    requestAnimationFrame(tick);
  });
}

async function turning(page, warm) {
  await page.mouse.click(640, 400);
  await page.keyboard.down('PageUp');
  await page.waitForTimeout(500);
  if (warm) await page.evaluate(framesFor, 3600);
  const gpu = processes('--type=gpu-process');
  const renderers = processes('--type=renderer');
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
  const gpu = processes('--type=gpu-process');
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

// The browser's processes of one type (its profile folder is on every child's command line).
function processes(type) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        return command.includes(type) && command.includes(profile);
      } catch {
        return false; // ended while the list was read
      }
    });
}

// User and system time of the processes in milliseconds (the kernel counts in ticks of 10 ms).
function cpu(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) * 10;
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

// The end-to-end test's 500-box world: a folder box of 500 files unpacked one layer, the player facing it.
async function addFiveHundredBoxes() {
  const { room } = (await program.ipc('get_bootstrap')).bootstrap;
  const gridX = 40;
  const gridZ = 40;
  const box = await program.ipc('create_managed_folder_box', { name: 'Five hundred', roomId: room.id, gridX, gridY: 0, gridZ });
  const [folder] = entriesNamed(program.documentsDir, 'Five hundred', { foldersOnly: true });
  for (let i = 0; i < 500; i += 1) writeFileSync(join(folder, `file-${String(i).padStart(3, '0')}.txt`), `${i}\n`);
  const current = (await program.ipc('get_bootstrap')).bootstrap.boxes.find((b) => b.id === box.id);
  await program.ipc('unpack_box_permanently', { id: box.id, revision: current.revision });
  await program.ipc('save_player_pose', { roomId: room.id, x: gridX - room.gridWidth / 2 + 0.5, z: gridZ - room.gridDepth / 2 + 18, yaw: 0 });
}
