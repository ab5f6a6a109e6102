// Debian's Chromium, headless, with WebGL through SwiftShader, driven by playwright-core.
import { chromium } from "playwright-core";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { STATE_WAIT_MS } from "./waits.js";

export function chromiumPath() {
  const candidates = [process.env.CHROMIUM_PATH, "/usr/bin/chromium", "/usr/bin/chromium-browser"].filter(Boolean);
  const found = candidates.find((path) => existsSync(path));
  if (!found) throw new Error("Chromium is not installed (scripts/setup installs the Debian package)");
  return found;
}

// The window is 1280×800 CSS pixels. SwiftShader shades every device pixel on the CPU, and the room's
// pixels are most of what the browser tests cost on a small machine, so the browser draws at half the
// device scale (640×400 device pixels: a quarter of the work) unless a test reads what was drawn (its
// screenshots' pixels, the canvas's size) or measures the frame rate: those ask for `fullResolution`.
// Coordinates, layout and every event stay in CSS pixels either way. The reduced scale also keeps the
// frame rate up under load, which matters where a test walks by holding a key for a fixed time: the
// walker advances at most 50 ms a frame, so below 20 frames a second it walks less far. The test graphics
// draw the room at half of this scale again unless the program starts with `fullResolution`
// (support/program.js).
const REDUCED_DEVICE_SCALE = 0.5;

export async function openBrowser({ fullResolution = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "vantarel-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: fullResolution ? 1 : REDUCED_DEVICE_SCALE,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
    ],
  });
  // Actions (a click waiting for its element, a navigation) wait as long as the tests' waits do.
  context.setDefaultTimeout(STATE_WAIT_MS);
  return {
    context,
    // The browser's processes of one type ("--type=gpu-process", "--type=renderer"): its profile folder
    // is on every child's command line. For the benches, which count their CPU time.
    processes(type) {
      return readdirSync("/proc")
        .filter((name) => /^\d+$/.test(name))
        .filter((pid) => {
          try {
            const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
            return command.includes(type) && command.includes(profile);
          } catch {
            return false; // ended while the list was read
          }
        });
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// User and system time of the processes in milliseconds (the kernel counts in ticks of 10 ms).
export function cpuMilliseconds(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      total += (Number(fields[11]) + Number(fields[12])) * 10;
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

// The browser's first page, with every console error and uncaught page error it raises collected into `errors`.
export async function firstPageCollectingErrors(browser, errors) {
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => errors.push(`page: ${error.message}`));
  return page;
}
