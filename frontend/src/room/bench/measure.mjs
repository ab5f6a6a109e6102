// Frame-rate bench of the room in headless Chromium with SwiftShader at 1280 × 800.
// Usage: [BENCH_KEYS=KeyW,PageUp] node src/room/bench/measure.mjs <page address> [seconds]
// The page is served by the Vite dev server (npx vite), e.g.
// http://localhost:5174/src/room/bench/index.html?preset=medium
// The figure counts animation frames while keys are held, which keeps the room drawing every frame; a slow
// frame delays the next animation frame, so the count is the frame rate the room sustains. The baseline
// page emptyBench.html draws one plane with the same renderer options, to tell the host's cost apart.

import { createRequire } from 'node:module';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../../../../e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const address = process.argv[2];
const seconds = Number(process.argv[3] ?? 5);
const browser = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'room-bench-')), {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 800 },
  args: [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ],
});
const page = browser.pages()[0] ?? (await browser.newPage());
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
const before = await page.evaluate(() => window.__roomBench.count);
const start = Date.now();
await page.waitForTimeout(seconds * 1000);
const after = await page.evaluate(() => window.__roomBench.count);
const fps = ((after - before) * 1000) / (Date.now() - start);
for (const key of keys) await page.keyboard.up(key);
await page.screenshot({ path: process.env.BENCH_SCREENSHOT ?? join(tmpdir(), 'room-bench.png') });
console.log(JSON.stringify({ address, fps: Math.round(fps * 10) / 10, console: messages.slice(0, 20) }));
await browser.close();
