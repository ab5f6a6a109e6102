// Frame-rate bench of the room in headless Chromium with SwiftShader at 1280 × 800.
// Usage: [BENCH_KEYS=KeyW,PageUp] node src/room/bench/measure.mjs <page address> [seconds]
// The page is served by the Vite dev server (npx vite), e.g.
// http://localhost:5174/src/room/bench/index.html?preset=medium
// The figure counts the frames the room drew while keys are held (the canvas's own count: the room draws on
// demand, so animation frames may pass undrawn), the frame rate the room sustains. Beside it the
// bench prints the CPU time the browser's GPU process (where SwiftShader draws, on several threads) spent
// per counted frame: the work a frame takes, which a busy machine stretches less than the frame rate.
// The baseline page emptyBench.html draws one plane with the same renderer options, to tell the host's
// cost apart. BENCH_KEYS=KeyS with ?x=0&z=14.5&yaw=0 backs the walker into the south wall: the room is then
// drawn every frame from one fixed view across it, without the shadow maps being drawn again.

import { tmpdir } from 'node:os';
import { join } from 'node:path';

const { openBrowser, cpuMilliseconds } = await import(new URL('../../../../e2e/support/browser.js', import.meta.url));

const address = process.argv[2];
const seconds = Number(process.argv[3] ?? 5);
// With BENCH_FRAMES the bench counts that many frames instead of seconds (at most two minutes), so that a
// slow run still covers the same views: the turn per frame is capped (see WalkerController).
const frames = Number(process.env.BENCH_FRAMES ?? 0);
const browser = await openBrowser();
const page = browser.context.pages()[0] ?? (await browser.context.newPage());
const messages = [];
page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
page.on('pageerror', (e) => messages.push(`pageerror: ${e.message}`));
await page.goto(address);
await page.waitForSelector('#vantarel-scene', { timeout: 30000 });
await page.waitForTimeout(1500);
// Enter look mode and keep walking and turning, so that every frame is drawn.
await page.mouse.click(640, 400);
const keys = (process.env.BENCH_KEYS ?? 'KeyW,PageUp').split(',').filter(Boolean);
for (const key of keys) await page.keyboard.down(key);
await page.waitForTimeout(500);
const gpu = browser.processes('--type=gpu-process');
const cpuBefore = cpuMilliseconds(gpu);
const before = await page.evaluate(() => window.__roomBench.count);
const start = Date.now();
let after = before;
if (frames > 0) {
  while (after - before < frames && Date.now() - start < 120_000) {
    await page.waitForTimeout(20);
    after = await page.evaluate(() => window.__roomBench.count);
  }
} else {
  await page.waitForTimeout(seconds * 1000);
  after = await page.evaluate(() => window.__roomBench.count);
}
const fps = ((after - before) * 1000) / (Date.now() - start);
const gpuMsPerFrame = (cpuMilliseconds(gpu) - cpuBefore) / Math.max(1, after - before);
for (const key of keys) await page.keyboard.up(key);
await page.screenshot({ path: process.env.BENCH_SCREENSHOT ?? join(tmpdir(), 'room-bench.png') });
console.log(
  JSON.stringify({
    address,
    fps: Math.round(fps * 10) / 10,
    gpuMsPerFrame: Math.round(gpuMsPerFrame),
    console: messages.slice(0, 20),
  }),
);
await browser.close();
