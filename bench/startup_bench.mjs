// Start-up time and idle memory of the loopback host against the programs a user would compare it with,
// in the same run:
//   - start to the serving line: `vantarel --serve` on an existing data folder against
//     `python3 -m http.server` (its "Serving HTTP on" line), rounds interleaved, medians;
//   - idle resident memory a few seconds after the serving line: against pcmanfm (a desktop file manager)
//     on a virtual display of its own, where pcmanfm and Xvfb are installed.
// Also prints the shared objects each process maps and the dynamic loader's own share of the start.
// Run with the program to measure (a Release build for figures):
//   VANTAREL_BINARY=build/release/src/vantarel node bench/startup_bench.mjs
// VANTAREL_STARTUP_ROUNDS (default 21) and VANTAREL_IDLE_SECONDS (default 3) change the run.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";

const ROUNDS = Number(process.env.VANTAREL_STARTUP_ROUNDS ?? 21);
const IDLE_SECONDS = Number(process.env.VANTAREL_IDLE_SECONDS ?? 3);
const root = resolve(import.meta.dirname, "..");
const binary = resolve(process.env.VANTAREL_BINARY ?? join(root, "build/release/src/vantarel"));
// The system's interpreter itself: a version manager's shim in front of it would be timed as well.
const python = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

const home = mkdtempSync(join(tmpdir(), "vantarel-startup-"));
const baseEnv = { ...process.env };
delete baseEnv.DISPLAY;
delete baseEnv.WAYLAND_DISPLAY;
const vantarelEnv = {
  ...baseEnv,
  VANTAREL_DATA_DIR: join(home, "data"),
  VANTAREL_DOCUMENTS_DIR: join(home, "documents"),
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// Starts `command`, resolves once a line of its standard output matches `ready`: the child, the time from
// the spawn call to that line in ms, and all it wrote so far.
function startUntil(command, args, env, ready, { cwd = home, timeoutMs = 30000 } = {}) {
  return new Promise((resolveStart, rejectStart) => {
    const started = process.hrtime.bigint();
    const child = spawn(command, args, { env, cwd, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      rejectStart(new Error(`${command}: no ready line within ${timeoutMs} ms\n${out}${err}`));
    }, timeoutMs);
    child.stdout.on("data", (chunk) => {
      out += chunk.toString();
      if (ready.test(out)) {
        clearTimeout(timer);
        child.stdout.removeAllListeners("data");
        resolveStart({ child, ms: Number(process.hrtime.bigint() - started) / 1e6, out, err: () => err });
      }
    });
    child.stderr.on("data", (chunk) => (err += chunk.toString()));
    child.once("error", (e) => {
      clearTimeout(timer);
      rejectStart(e);
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      rejectStart(new Error(`${command} ended (${code}) before its ready line:\n${out}${err}`));
    });
  });
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once("exit", r));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
  await exited;
  clearTimeout(timer);
}

// Resident memory of a running process, in MB (10^6 bytes), and the shared objects it maps.
function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kB = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)?.[1] ?? NaN);
  const objects = new Set();
  for (const line of readFileSync(`/proc/${pid}/maps`, "utf8").split("\n")) {
    const path = line.split(/\s+/)[5];
    if (path && /\.so(\.|$)/.test(path)) objects.add(path);
  }
  return {
    rss: (kB("VmRSS") * 1024) / 1e6,
    anon: (kB("RssAnon") * 1024) / 1e6,
    file: (kB("RssFile") * 1024) / 1e6,
    objects: objects.size,
    objectNames: [...objects],
  };
}

const SERVING = /Vantarel is serving on http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+\n/;
const PYTHON_SERVING = /Serving HTTP on \S+ port \d+/;
const startVantarel = (env = vantarelEnv) => startUntil(binary, ["--serve"], env, SERVING);
const startPython = () =>
  startUntil(python, ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"], baseEnv, PYTHON_SERVING);

// pcmanfm on an X server of its own; null when either is missing.
async function pcmanfmIdle() {
  const which = (name) => spawnSync("sh", ["-c", `command -v ${name}`]).status === 0;
  if (!which("pcmanfm") || !which("Xvfb")) return null;
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const display = await new Promise((r) => xvfb.stdout.once("data", (d) => r(d.toString().trim())));
  const fmHome = join(home, "pcmanfm");
  mkdirSync(join(fmHome, "config"), { recursive: true });
  const env = {
    ...baseEnv,
    DISPLAY: `:${display}`,
    HOME: fmHome,
    XDG_CONFIG_HOME: join(fmHome, "config"),
    XDG_CACHE_HOME: join(fmHome, "cache"),
    XDG_DATA_HOME: join(fmHome, "data"),
    NO_AT_BRIDGE: "1",
  };
  const fm = spawn("pcmanfm", [fmHome], { env, cwd: fmHome, stdio: "ignore" });
  try {
    await sleep((IDLE_SECONDS + 2) * 1000);
    return memoryOf(fm.pid);
  } finally {
    await stop(fm);
    await stop(xvfb);
  }
}

// The dynamic loader's statistics of one start (glibc prints them to standard error).
async function loaderShare() {
  const run = await startVantarel({ ...vantarelEnv, LD_DEBUG: "statistics" });
  await stop(run.child);
  await sleep(50);
  const text = run.err();
  const number = (pattern) => Number(pattern.exec(text)?.[1].replaceAll(",", ""));
  const total = number(/total startup time in dynamic loader:\s*([\d,]+) cycles/);
  const relocations = number(/number of relocations:\s*([\d,]+)/);
  const relative = number(/number of relative relocations:\s*([\d,]+)/);
  return { total, relocations, relative };
}

try {
  if (!existsSync(binary)) throw new Error(`the program is not built: ${binary}`);
  const before = loadavg();
  // The first start creates the workspace; the measured starts find it.
  await stop((await startVantarel()).child);
  await stop((await startPython()).child);

  const ours = [];
  const theirs = [];
  for (let i = 0; i < ROUNDS; i += 1) {
    const a = await startVantarel();
    ours.push(a.ms);
    await stop(a.child);
    const b = await startPython();
    theirs.push(b.ms);
    await stop(b.child);
  }

  const idle = await startVantarel();
  const py = await startPython();
  await sleep(IDLE_SECONDS * 1000);
  const ourMemory = memoryOf(idle.child.pid);
  const pyMemory = memoryOf(py.child.pid);
  await stop(idle.child);
  await stop(py.child);
  const fmMemory = await pcmanfmIdle();
  const loader = await loaderShare();
  const after = loadavg();

  const f = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : "n/a");
  const desktopLibraries = ourMemory.objectNames.filter((p) => /lib(gtk-3|webkit2gtk|javascriptcoregtk)/.test(p));
  console.log(`program: ${binary}`);
  console.log(`load average before ${before.map((x) => x.toFixed(2)).join(" ")}, after ${after.map((x) => x.toFixed(2)).join(" ")}`);
  console.log(`\nstart to the serving line, median of ${ROUNDS} interleaved rounds (min–max):`);
  console.log(`  vantarel --serve        ${f(median(ours))} ms (${f(Math.min(...ours))}–${f(Math.max(...ours))})`);
  console.log(`  python3 -m http.server  ${f(median(theirs))} ms (${f(Math.min(...theirs))}–${f(Math.max(...theirs))})`);
  console.log(`  ratio ours/python       ${f(median(ours) / median(theirs), 2)}x (goal <= 1.0x)`);
  console.log(
    `  dynamic loader: ${loader.total} cycles, ${loader.relocations} symbol and ${loader.relative} relative relocations`,
  );
  console.log(`\nidle resident memory ${IDLE_SECONDS} s after the ready line (MB = 10^6 bytes):`);
  const row = (name, m) =>
    console.log(`  ${name.padEnd(22)} ${f(m.rss)} MB (anonymous ${f(m.anon)}, file-backed ${f(m.file)}), ${m.objects} shared objects`);
  row("vantarel --serve", ourMemory);
  row("python3 -m http.server", pyMemory);
  if (fmMemory) {
    row("pcmanfm (Xvfb)", fmMemory);
    console.log(`  ratio ours/pcmanfm      ${f(ourMemory.rss / fmMemory.rss, 2)}x (goal <= 1.5x)`);
  } else {
    console.log("  pcmanfm or Xvfb is not installed: no file-manager anchor in this run");
  }
  console.log(`  desktop libraries mapped by --serve: ${desktopLibraries.length ? desktopLibraries.join(", ") : "none"}`);
} finally {
  rmSync(home, { recursive: true, force: true });
}
