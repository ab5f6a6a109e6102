// Starts the program's loopback host on fresh data and Documents folders and talks to it the way the
// interface does: POST /ipc/<command> with the run's token.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const ADDRESS_LINE = /Vantarel is serving on (http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]+)/;

// How long a close of the window may take before the run is ended by signal: its workspace steps have a
// deadline of their own, and the sanitized program's leak check runs at its exit.
const CLOSE_TIMEOUT_MS = 30000;
// The first line of a report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
const SANITIZER_REPORT = /^==\d+==ERROR: \w+Sanitizer|^.*runtime error: |^SUMMARY: \w+Sanitizer/m;

export const repositoryRoot = resolve(import.meta.dirname, "..", "..");

const defaultBinary = () => process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/ci/src/vantarel");

// The program's version as `vantarel --version` prints it ("vantarel 0.1.207+1a2b3c4d" gives
// "0.1.207+1a2b3c4d").
export function programVersion(binary = defaultBinary()) {
  const line = execFileSync(binary, ["--version"], { encoding: "utf8" }).trim();
  const match = /^vantarel (\S+)$/.exec(line);
  if (!match) throw new Error(`vantarel --version printed ${JSON.stringify(line)}`);
  return match[1];
}

// The interface's waits before it asks a busy core again, loaded at the first busy answer.
let busyRetryDelaysLoaded;
const busyRetryDelays = () =>
  (busyRetryDelaysLoaded ??= import("./interfaceModules.js")
    .then(({ loadInterfaceModule }) => loadInterfaceModule("src/client/busyRetry.ts"))
    .then(({ BUSY_RETRY_DELAYS_MS }) => BUSY_RETRY_DELAYS_MS));

export async function startProgram({
  binary = defaultBinary(),
  timeoutMs = 30000,
  // More switches after --serve (e.g. "--test-hooks").
  args = [],
  // False: no --serve, as the program starts from a menu (without a display it serves all the same).
  serve = true,
  // An existing folder whose data and Documents folders to start on again (kept when the program stops).
  home: givenHome,
  // More environment for the program (test hooks read theirs from it).
  env: extraEnv = {},
  // The default graphics (shadows and anti-aliasing on) for a test that looks at them or measures them;
  // otherwise the test graphics below.
  fullGraphics = false,
  // The test graphics with the room drawn at the page's full scale, for a test that reads the room's pixels
  // in its screenshots (pixel counts and brightness hold at that scale only).
  fullResolution = false,
  // The graphics as a first start leaves them (the default, not chosen by the user), which the program
  // fits to the renderer; with `fullGraphics` alone, the default graphics are set as the user's choice,
  // so that the program keeps them.
  unchosenGraphics = false,
  // A soft limit of open descriptors to start the program with (a login session's usual 1,024, say),
  // the hard one left as it is.
  softDescriptorLimit,
} = {}) {
  const home = givenHome ?? mkdtempSync(join(tmpdir(), "vantarel-e2e-"));
  const dataDir = join(home, "data");
  const documentsDir = join(home, "documents");
  const env = { ...process.env, ...extraEnv, VANTAREL_DATA_DIR: dataDir, VANTAREL_DOCUMENTS_DIR: documentsDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const programArgs = serve ? ["--serve", ...args] : args;
  // prlimit sets the limit and then runs the program in its own process.
  const child = softDescriptorLimit
    ? spawn("prlimit", [`--nofile=${softDescriptorLimit}:`, binary, ...programArgs], {
        env,
        stdio: ["ignore", "pipe", "pipe"],
      })
    : spawn(binary, programArgs, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const exited = new Promise((resolveExit) => child.once("exit", (code, signal) => resolveExit({ code, signal })));

  const address = await new Promise((resolveAddress, rejectAddress) => {
    const timer = setTimeout(
      () => rejectAddress(new Error(`no address line within ${timeoutMs} ms:\n${output}`)),
      timeoutMs,
    );
    const onData = (chunk) => {
      output += chunk.toString();
      const match = ADDRESS_LINE.exec(output);
      if (match) {
        clearTimeout(timer);
        resolveAddress({ origin: match[1], token: match[2], url: match[0].slice("Vantarel is serving on ".length) });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => (output += chunk.toString()));
    child.once("exit", (code) => {
      clearTimeout(timer);
      rejectAddress(new Error(`the program ended (${code}) before serving:\n${output}`));
    });
  });

  // A command as the interface's call routine sends it: an answer that the core is busy (its one
  // connection held by other work past a caller's wait) is asked again after the interface's own waits.
  async function ipc(command, args = {}) {
    for (let attempt = 0; ; attempt += 1) {
      const response = await fetch(`${handle.origin}/ipc/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Vantarel-Token": handle.token },
        body: JSON.stringify(args),
      });
      if (!response.ok) throw new Error(`${command}: HTTP ${response.status}`);
      const envelope = await response.json();
      if (!("err" in envelope)) return envelope.ok;
      const delay = envelope.err?.code === "busy" ? (await busyRetryDelays())[attempt] : undefined;
      if (delay === undefined)
        throw Object.assign(new Error(`${command}: ${envelope.err?.message}`), { record: envelope.err });
      await new Promise((resolveWait) => setTimeout(resolveWait, delay));
    }
  }

  // Queues answers for the dialogs the program shows next (test hooks only), in order.
  async function scriptDialogs(answers) {
    const response = await fetch(`${handle.origin}/test/dialogs`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Vantarel-Token": handle.token },
      body: JSON.stringify(answers),
    });
    if (response.status !== 200) throw new Error(`/test/dialogs answered ${response.status}: ${await response.text()}`);
  }

  const running = () => child.exitCode === null && child.signalCode === null;
  // The timer is cleared once the race is decided: a pending 30-second timer kept every test file's
  // process alive that long after its last program had exited.
  const exitWithin = (ms) => {
    let timer;
    return Promise.race([
      exited.then(() => true),
      new Promise((resolveWait) => {
        timer = setTimeout(() => resolveWait(false), ms);
      }),
    ]).finally(() => clearTimeout(timer));
  };

  // Ends the run as the user's close of the window does, so that the sanitized program's exit checks
  // (LeakSanitizer's among them) run; a run that will not close that way is ended by signal. Throws
  // when the program reported a sanitizer finding or an orderly close did not end in a clean exit.
  async function stop() {
    let closedInOrder = false;
    if (running()) {
      try {
        const response = await fetch(`${handle.origin}/ipc/close_application_window`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Vantarel-Token": handle.token },
          body: "{}",
          signal: AbortSignal.timeout(CLOSE_TIMEOUT_MS),
        });
        closedInOrder = response.ok && "ok" in (await response.json());
      } catch {
        // Not answering (a fault the test left in place): the signal below ends it.
      }
      if (!closedInOrder || !(await exitWithin(CLOSE_TIMEOUT_MS))) {
        closedInOrder = false;
        if (running()) child.kill("SIGTERM");
        if (!(await exitWithin(5000))) child.kill("SIGKILL");
      }
    }
    const { code, signal } = await exited;
    if (!givenHome) rmSync(home, { recursive: true, force: true });
    const report = SANITIZER_REPORT.exec(output);
    if (report || (closedInOrder && code !== 0))
      throw new Error(
        `the program did not end cleanly (exit ${code ?? signal}):\n${output.slice(report ? report.index : -4000)}`,
      );
  }

  // Ends the process at once, as a crash or a power cut would; the folders stay.
  async function kill() {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    return exited;
  }

  // After the program restarted itself in place (the same process, serving on a new port with a new
  // token): waits for that run's address line and talks to it from then on. The runs are counted from the
  // last one followed, not from the call: a restart can print its line before the click that asked for it
  // has returned to the test.
  let runsFollowed = 1;
  async function followRestart(restartTimeoutMs = timeoutMs) {
    const runs = () => [...output.matchAll(new RegExp(ADDRESS_LINE, "g"))];
    const deadline = Date.now() + restartTimeoutMs;
    while (runs().length <= runsFollowed) {
      if (child.exitCode !== null || child.signalCode !== null)
        throw new Error(`the program ended instead of restarting:\n${output}`);
      if (Date.now() > deadline) throw new Error(`no new address line within ${restartTimeoutMs} ms:\n${output}`);
      await new Promise((resolveWait) => setTimeout(resolveWait, 100));
    }
    const all = runs();
    runsFollowed = all.length;
    const match = all.at(-1);
    Object.assign(handle, { origin: match[1], token: match[2], url: match[0].slice("Vantarel is serving on ".length) });
    return handle;
  }

  const handle = {
    ...address,
    pid: child.pid,
    home,
    dataDir,
    documentsDir,
    ipc,
    scriptDialogs,
    stop,
    kill,
    followRestart,
    output: () => output,
    // Settles with the program's { code, signal } once its process has ended, however it ended.
    exited,
    // Every chunk the program writes to its stdout or stderr from now on, as it comes.
    onOutput: (listener) => {
      child.stdout.on("data", listener);
      child.stderr.on("data", listener);
    },
  };
  if (!fullGraphics) await ipc("set_graphics_preferences", { graphics: await testGraphics(fullResolution) });
  else if (!unchosenGraphics) await ipc("set_graphics_preferences", { graphics: await defaultGraphics() });
  return handle;
}

// The default graphics without shadows and anti-aliasing, at 30 frames a second, with the room drawn at
// half the page's scale. SwiftShader draws on the CPU, and every point light that casts a shadow draws the
// scene six more times a frame: the files that run side by side took 406 s with them and 344 s without,
// two at a time on two vCPUs. A frame of the room still costs the browser about 50 ms of processor time at
// the tests' scale (640 × 400 device pixels), 30 ms at half of it, and the room draws at its limit for half
// a second after every press, move or key, which is most of what a test file costs: room-drags.test.js took
// 52.5 s of processor time at full scale and 31.8 s at half. The walker advances up to 50 ms a frame, so at
// 30 frames a second it walks as far in the same time; pointing and picking go by the page's coordinates,
// whatever the room's scale. The graphics are the device's own setting, so this changes nothing else the
// program stores or sends.
const testGraphicsRecords = new Map();
const defaultGraphics = () =>
  import("./interfaceModules.js")
    .then(({ loadInterfaceModule }) => loadInterfaceModule("src/room/graphicsPresets.ts"))
    .then(({ DEFAULT_GRAPHICS }) => ({ ...DEFAULT_GRAPHICS }));
async function testGraphics(fullResolution) {
  // Loaded when first needed: the loader takes the checkout's root from this module.
  if (!testGraphicsRecords.has(fullResolution)) {
    testGraphicsRecords.set(
      fullResolution,
      import("./interfaceModules.js")
        .then(({ loadInterfaceModule }) => loadInterfaceModule("src/room/graphicsPresets.ts"))
        .then(({ DEFAULT_GRAPHICS }) => ({
          ...DEFAULT_GRAPHICS,
          maxShadowLights: 0,
          antiAliasing: false,
          frameRateLimit: 30,
          resolutionScalePercent: fullResolution ? 100 : 50,
        })),
    );
  }
  return testGraphicsRecords.get(fullResolution);
}
