#!/usr/bin/env node
// Runs every test ctest knows (ctest --show-only=json-v1), as ctest would, in fewer processes: the
// GoogleTest tests of one program that may run beside others go to that program in a few processes of up to
// SHARD_TESTS tests each instead of one a test (a sanitized test program of 200 MB takes a tenth of a second
// or more to start and end, paid 2,400 times), `jobs` processes side by side. Each test still counts, and
// fails, by its own name: a failed test's output is shown under its name; a test that crashes or outlives its
// time limit fails, and the tests after it go on in a new process; a process that fails after all of its
// tests passed (LeakSanitizer's report at exit) has its tests run again one process each, to name the test.
// A test that failed beside the others runs again in a process of its own, as ctest would have run it, and
// fails only if it fails there too (each such test is listed). What must run alone or is not a GoogleTest
// test of a program (the desktop flows, the script tests, a program that did not build) goes to ctest itself
// afterwards. Under CI (the CI variable set, as CI services set it and .ci/run does) a skipped test fails,
// by its name: a test that cannot run there is a fault to mend, not a pass.
//
// node scripts/unit-suites.mjs [--shared RESULTS | --rest RESULTS] <jobs> <log folder> [ctest arguments...]
// runs them all; the last line reads "unit suites: N passed, N failed". The test command runs the shared
// part (`--shared`, the processes of many tests, which may run beside other work) as soon as the programs
// are built, and the rest (`--rest`: the tests that failed there, again alone, then ctest's part) after.
import { spawn, spawnSync } from "node:child_process";
import { closeSync, createWriteStream, existsSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";

const SHARD_TESTS = 40;
const IN_CI = !["", "0", "false"].includes((process.env.CI ?? "").toLowerCase());
const DEFAULT_TIMEOUT_S = 1500;
const argv = process.argv.slice(2);
const part = argv[0] === "--shared" || argv[0] === "--rest" ? argv.shift().slice(2) : "all";
const resultsFile = part === "all" ? null : argv.shift();
const [jobsArgument, logDir, ...ctestArguments] = argv;
const jobs = Math.max(1, Number(jobsArgument) || 1);
const shardLogs = join(logDir, part === "rest" ? "unit-shards-alone" : "unit-shards");
rmSync(shardLogs, { recursive: true, force: true });
mkdirSync(shardLogs, { recursive: true });

const listed = spawnSync("ctest", [...ctestArguments, "--show-only=json-v1"], { encoding: "utf8", maxBuffer: 1 << 28 });
if (listed.status !== 0) {
  console.log(listed.stdout, listed.stderr);
  console.log("unit suites: 0 passed, 1 failed");
  process.exit(1);
}
const tests = JSON.parse(listed.stdout).tests;

const property = (test, name) => test.properties?.find((p) => p.name === name)?.value;
// The properties gtest_discover_tests gives every test; a test with any other runs under ctest.
const PLAIN_PROPERTIES = new Set(["SKIP_REGULAR_EXPRESSION", "TIMEOUT", "WORKING_DIRECTORY"]);
function gtestName(test) {
  const c = test.command;
  if (!c || c.length !== 3 || c[2] !== "--gtest_also_run_disabled_tests" || !c[1].startsWith("--gtest_filter=")) return null;
  // The filter names the test as GoogleTest does (a parameterized test by its index, which ctest's name
  // replaces by the parameter's value).
  const name = c[1].slice("--gtest_filter=".length);
  if (/[:*?-]/.test(name)) return null;
  if (!(test.properties ?? []).every((p) => PLAIN_PROPERTIES.has(p.name))) return null;
  return name;
}

const programs = new Map();
const alone = [];
for (const test of tests) {
  const name = gtestName(test);
  if (name === null) {
    alone.push(test.name);
    continue;
  }
  const key = `${test.command[0]}\n${property(test, "WORKING_DIRECTORY") ?? ""}`;
  if (!programs.has(key))
    programs.set(key, { program: test.command[0], cwd: property(test, "WORKING_DIRECTORY"), tests: [] });
  const timeout = Number(property(test, "TIMEOUT")) || DEFAULT_TIMEOUT_S;
  programs.get(key).tests.push({ name, label: test.name, timeout, program: test.command[0], cwd: property(test, "WORKING_DIRECTORY") });
}

// Each program's tests in shards of at most SHARD_TESTS, in the program's order; the largest programs first.
const queue = [];
for (const entry of [...programs.values()].sort((a, b) => b.tests.length - a.tests.length)) {
  const count = Math.ceil(entry.tests.length / SHARD_TESTS);
  const size = Math.ceil(entry.tests.length / count);
  for (let i = 0; i < entry.tests.length; i += size)
    queue.push({ ...entry, tests: entry.tests.slice(i, i + size), alone: false });
}

let passed = 0;
let processes = 0;
const failures = [];
const skipped = [];
let shardNumber = 0;

// GoogleTest's lines for a test's start and end (a test's own output may stand before them on the line).
const RUN = /\[ RUN {6}\] (\S+)/;
const END = /\[(?: {7}(OK) | {2}(FAILED) {2}| {2}(SKIPPED) )\] (\S+)/;

function fail(label, why, output, test) {
  failures.push({ label, why, output, test });
}
function show({ label, why, output }, heading = "FAILED") {
  const lines = output.split("\n");
  const shown = lines.length > 80 ? [...lines.slice(0, 20), "…", ...lines.slice(-60)] : lines;
  console.log(`${heading}: ${label} (${why})\n${shown.join("\n")}`);
}

function runShard(shard) {
  return new Promise((resolve) => {
    processes += 1;
    const number = (shardNumber += 1);
    const log = createWriteStream(join(shardLogs, `${basename(shard.program)}-${number}.log`));
    const filter = `--gtest_filter=${shard.tests.map((t) => t.name).join(":")}`;
    const child = spawn(shard.program, [filter, "--gtest_also_run_disabled_tests"], {
      cwd: shard.cwd,
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
    });
    const byName = new Map(shard.tests.map((t) => [t.name, t]));
    const ended = new Map();
    let current = null;
    let output = "";
    let timedOut = false;
    let timer = null;
    const arm = (test) => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        timedOut = true;
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {
          // Already gone.
        }
      }, (test?.timeout ?? DEFAULT_TIMEOUT_S) * 1000);
    };
    arm(null);
    const take = (stream) => {
      let rest = "";
      stream.on("data", (chunk) => {
        log.write(chunk);
        const lines = (rest + chunk.toString()).split("\n");
        rest = lines.pop();
        for (const line of lines) {
          output += `${line}\n`;
          const run = RUN.exec(line);
          if (run && byName.has(run[1])) {
            current = run[1];
            output = `${line}\n`;
            arm(byName.get(current));
            continue;
          }
          const end = END.exec(line);
          if (end && end[4] === current) {
            ended.set(current, { result: end[1] ?? end[2] ?? end[3], output });
            current = null;
          }
        }
      });
    };
    take(child.stdout);
    take(child.stderr);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      log.end();
      const status = signal ?? code;
      // Each test's outcome, counted once the process's own status is known.
      const outcomes = [];
      const left = [];
      for (const test of shard.tests) {
        const seen = ended.get(test.name);
        if (seen?.result === "OK" || seen?.result === "SKIPPED") outcomes.push({ test, result: seen.result });
        else if (seen) outcomes.push({ test, why: basename(shard.program), output: seen.output });
        else if (test.name === current)
          outcomes.push({ test, why: timedOut ? `over its ${test.timeout} s` : `the program ended: ${status}`, output });
        else left.push(test);
      }
      // GoogleTest ends with 1 when a test failed; any other failure came after the tests (LeakSanitizer's
      // report at exit): the tests that passed go again, each in a process of its own.
      const failedTests = outcomes.some((o) => !o.result);
      if (left.length === 0 && status !== 0 && !(status === 1 && failedTests)) {
        if (!shard.alone) {
          for (const o of outcomes) if (o.result) queue.push({ ...shard, tests: [o.test], alone: true });
          outcomes.splice(0, outcomes.length, ...outcomes.filter((o) => !o.result));
        } else if (!failedTests)
          outcomes[0] = { test: shard.tests[0], why: `the program failed at its exit: ${status}`, output };
      }
      // A crash or a time-out leaves the tests before it without the check at exit: they go again with the
      // rest, in a new process.
      if (current !== null && !shard.alone && outcomes.some((o) => o.result)) {
        left.unshift(...outcomes.filter((o) => o.result).map((o) => o.test));
        outcomes.splice(0, outcomes.length, ...outcomes.filter((o) => !o.result));
      }
      for (const outcome of outcomes) {
        // Under CI a skip fails where it stands (it would only skip again alone).
        if (outcome.result === "SKIPPED" && IN_CI)
          fail(outcome.test.label, "skipped in CI", ended.get(outcome.test.name).output);
        else if (outcome.result === "SKIPPED") skipped.push(outcome.test.label);
        if (outcome.result === "SKIPPED" && IN_CI) continue;
        if (outcome.result) passed += 1;
        else fail(outcome.test.label, outcome.why, outcome.output, outcome.test);
      }
      if (left.length > 0 && shard.alone)
        for (const test of left) fail(test.label, `never ran in ${basename(shard.program)}: ${status}`, output, test);
      // After a test that crashed or ran out of time, the others in a new process; tests the process never
      // started (and no test ended it), each in a process of its own.
      else if (left.length > 0 && current !== null) queue.push({ ...shard, tests: left, alone: false });
      else if (left.length > 0) for (const test of left) queue.push({ ...shard, tests: [test], alone: true });
      resolve();
    });
  });
}

async function worker() {
  while (queue.length > 0) await runShard(queue.shift());
}
const runQueue = () => Promise.all(Array.from({ length: jobs }, worker));

// The shared part: every program's processes of many tests.
let besideFailures = [];
if (part !== "rest") {
  await runQueue();
  if (skipped.length > 0) console.log(`skipped (counted as ctest counts them, passed): ${skipped.join(", ")}`);
  console.log(`unit suites: ${passed + failures.length} GoogleTest tests in ${processes} processes`);
  besideFailures = failures.splice(0);
  if (part === "shared") {
    for (const failure of besideFailures) show(failure, failure.test ? "failed beside the others (it runs again alone)" : "FAILED");
    writeFileSync(resultsFile, JSON.stringify({ passed, failures: besideFailures }));
    process.exit(0);
  }
} else if (existsSync(resultsFile)) {
  ({ passed, failures: besideFailures } = JSON.parse(readFileSync(resultsFile, "utf8")));
} else {
  besideFailures = [{ label: "the unit suites' shared part", why: "it left no results", output: "" }];
}

// The tests that failed beside the others, again, each in a process of its own.
const again = besideFailures.filter((f) => f.test);
failures.push(...besideFailures.filter((f) => !f.test));
queue.splice(0);
for (const { test } of again) queue.push({ program: test.program, cwd: test.cwd, tests: [test], alone: true });
await runQueue();
const failedAgain = new Set(failures.map((f) => f.label));
for (const failure of again)
  if (!failedAgain.has(failure.label)) show(failure, "failed beside the others and passed in a process of its own");
for (const failure of failures) {
  const first = failure.test && besideFailures.find((f) => f.label === failure.label);
  if (first) show(first, "FAILED (beside the others)");
  show(failure);
}

// The rest under ctest, which runs the serial ones alone. A test that draws a page in a window or compiles
// takes one of the resource "cores"' slots, one a core; the others there (windows that draw next to nothing,
// the other script tests) mostly wait and run in as many jobs again beside them.
let alonePassed = 0;
let aloneFailed = 0;
if (alone.length > 0) {
  const escaped = alone.map((n) => n.replace(/[\\^$.|?*+()[\]{}]/g, "\\$&"));
  const ctestLog = join(logDir, "ci-ctest.log");
  const resources = join(logDir, "ctest-resources.json");
  writeFileSync(resources, JSON.stringify({ version: { major: 1, minor: 0 }, local: [{ cores: [{ id: "0", slots: jobs }] }] }));
  const out = openSync(ctestLog, "w");
  spawnSync("ctest", [...ctestArguments, "-j", String(2 * jobs), "--resource-spec-file", resources, "-R", `^(${escaped.join("|")})$`], {
    stdio: ["ignore", out, out],
  });
  closeSync(out);
  const text = readFileSync(ctestLog, "utf8");
  for (const line of text.split("\n"))
    if (/tests passed|\*\*\*|FAILED:|\((Failed|Subprocess aborted|Timeout|Not Run|Skipped)\)$/.test(line)) console.log(line);
  const summary = /(\d+)% tests passed, (\d+) tests failed out of (\d+)/.exec(text);
  // ctest counts a skipped test neither passed nor failed, and lists it among those that did not run.
  const skippedHere = [...text.matchAll(/^\s*\d+ - (\S+) \(Skipped\)$/gm)].map((m) => m[1]);
  if (summary) {
    aloneFailed = Number(summary[2]);
    alonePassed = Number(summary[3]) - aloneFailed;
    if (IN_CI) {
      for (const name of skippedHere) console.log(`FAILED: ${name} (skipped in CI)`);
      alonePassed -= skippedHere.length;
      aloneFailed += skippedHere.length;
    }
  } else {
    console.log(text.split("\n").slice(-30).join("\n"));
    aloneFailed = 1;
  }
}
console.log(`unit suites: ${passed + alonePassed} passed, ${failures.length + aloneFailed} failed`);
process.exit(failures.length + aloneFailed > 0 ? 1 : 0);
