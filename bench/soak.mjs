// A long soak of the loopback host: 8 callers, each with its own boxes, run a bounded mix of edits and reads
// through the real commands (wall segments drawn and taken away, boxes moved, posters hung and taken down,
// worlds created, switched to and deleted, world reads) for a fixed time. Every minute it prints the calls
// completed in that minute, the core's resident memory (VmRSS), the database file's size (with its WAL),
// the workspace's metadata folder (".vantarel") and the whole data folder. The mix keeps the data bounded:
// what a caller adds it takes away again, so growth in memory or on disk is the program's own. At the end
// every caller re-reads its worlds at the same moment (the step a user's windows take when they all come
// back at once), and the program is then left idle: the resident memory after the burst and after the idle
// time, against minute 5, says whether the memory the burst took comes back.
//   VANTAREL_BINARY=build/release/src/vantarel taskset -c 10-13 node bench/soak.mjs
// VANTAREL_SOAK_MINUTES (60), VANTAREL_SOAK_CALLERS (8), VANTAREL_SOAK_SAMPLE_SECONDS (60) and
// VANTAREL_SOAK_IDLE_SECONDS (60) change the run; VANTAREL_SOAK_IDLE_POLL_SECONDS (none) makes the idle time
// that of an open page, which asks for the device presence list every 5 s.
// The program's output goes to a log beside its data folder as it comes (VANTAREL_SOAK_LOG names another),
// with its exit status at the end. When the program ends before the soak does, the soak says so at once
// (minute, exit code or signal, its last lines), stops, exits with status 1 and keeps the log and the data
// folder (the diagnostics log with any failure record is in it); after a full run only the log stays.
import {
  appendFileSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startProgram } from "../e2e/support/program.js";
import { posterFields } from "../e2e/support/room.js";

const MINUTES = Number(process.env.VANTAREL_SOAK_MINUTES ?? 60);
const CALLERS = Number(process.env.VANTAREL_SOAK_CALLERS ?? 8);
const SAMPLE_SECONDS = Number(process.env.VANTAREL_SOAK_SAMPLE_SECONDS ?? 60);
const IDLE_SECONDS = Number(process.env.VANTAREL_SOAK_IDLE_SECONDS ?? 60);
const IDLE_POLL_SECONDS = Number(process.env.VANTAREL_SOAK_IDLE_POLL_SECONDS ?? 0);
// The final burst: each caller reads both worlds and the start-up index this many times, all at once.
const BURST_ROUNDS = 4;
const BOXES_PER_CALLER = 4;
const GRID = 48;
const MiB = 1024 * 1024;

// NaN once the process is gone (or a zombie not yet reaped, which has no resident set).
function residentMiB(pid) {
  let status;
  try {
    status = readFileSync(`/proc/${pid}/status`, "utf8");
  } catch {
    return Number.NaN;
  }
  const line = status.split("\n").find((l) => l.startsWith("VmRSS:"));
  return line ? Number(line.split(/\s+/)[1]) / 1024 : Number.NaN;
}

// Bytes below `path` (files only; entries removed while it walks count as nothing).
function folderBytes(path) {
  let stat;
  try {
    stat = statSync(path);
  } catch {
    return 0;
  }
  if (!stat.isDirectory()) return stat.size;
  let total = 0;
  let entries = [];
  try {
    entries = readdirSync(path);
  } catch {
    return 0;
  }
  for (const entry of entries) total += folderBytes(join(path, entry));
  return total;
}

// The SQLite database files below `dataDir` (the main file and its -wal / -shm companions).
function databaseBytes(dataDir) {
  let total = 0;
  const walk = (dir) => {
    let entries = [];
    try {
      entries = readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of entries) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(db|sqlite3?)(-wal|-shm)?$/.test(entry.name)) total += folderBytes(path);
    }
  };
  walk(dataDir);
  return total;
}

// The folder holding ".vantarel" below `directory` (the workspace folder lies inside Documents).
function metadataFolder(directory, depth = 4) {
  if (depth === 0 || !existsSync(directory)) return null;
  if (existsSync(join(directory, ".vantarel"))) return join(directory, ".vantarel");
  for (const entry of readdirSync(directory)) {
    const path = join(directory, entry);
    if (!statSync(path).isDirectory()) continue;
    const found = metadataFolder(path, depth - 1);
    if (found) return found;
  }
  return null;
}

// A new file box for `name` on the first free cell of the caller's own band of the grid.
async function placeBox(program, roomId, name, band) {
  for (let cell = 0; cell < GRID * 4; cell += 1) {
    try {
      return await program.ipc("create_managed_file_box", {
        name,
        roomId,
        gridX: cell % GRID,
        gridY: 0,
        gridZ: band * 6 + Math.floor(cell / GRID),
      });
    } catch (failure) {
      if (!failure.record) throw failure;
    }
  }
  throw new Error(`no free cell for ${name}`);
}

const posterInput = (segmentId) =>
  posterFields(segmentId, {
    kind: "website",
    title: "Soak",
    heightMeters: 1.0,
    verticalCenterMeters: 1.6,
    backgroundColor: "#172033",
    textColor: "#f8fafc",
    accentColor: "#E6B84A",
    websiteUrl: "https://example.com/soak",
  });

const stamp = () => new Date().toISOString();
const lastLines = (text, n) =>
  text
    .split("\n")
    .filter((l) => l.length > 0)
    .slice(-n)
    .join("\n");

async function main() {
  const home = mkdtempSync(join(tmpdir(), "vantarel-soak-"));
  const log = process.env.VANTAREL_SOAK_LOG ?? `${home}.log`;
  writeFileSync(log, `${stamp()} soak started: ${process.env.VANTAREL_BINARY ?? "(default binary)"}\n`);
  const note = (line) => appendFileSync(log, `${stamp()} ${line}\n`);
  const startedAt = Date.now();
  let program;
  try {
    program = await startProgram({ home, timeoutMs: 60000, fullGraphics: true });
  } catch (failure) {
    note(`the program did not start: ${failure.message}`);
    console.error(`the program did not start; its output: ${log}, its data folder: ${home}`);
    throw failure;
  }
  appendFileSync(log, program.output());
  program.onOutput((chunk) => appendFileSync(log, chunk));
  note(`the program started, pid ${program.pid}`);
  console.log(`program pid ${program.pid}; its output goes to ${log}`);
  // Set once the program has ended while the soak still needed it; the soak's phase then.
  let endedEarly = null;
  let phase = "setting up";
  let finished = false;
  const ended = program.exited.then(({ code, signal }) => {
    const minutes = ((Date.now() - startedAt) / 60000).toFixed(2);
    note(`the program ended: exit code ${code}, signal ${signal}, ${minutes} min after it started, during ${phase}`);
    if (!finished) endedEarly = { code, signal, minutes, phase };
  });
  const onSignal = (name) => {
    note(`the soak received ${name} during ${phase}; the program is ${endedEarly ? "gone" : "still running"}`);
    console.error(`the soak received ${name} during ${phase}; the program's output: ${log}, its data folder: ${home}`);
    void program.kill();
    process.exit(1);
  };
  for (const name of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(name, () => onSignal(name));
  // Waits `ms` or until the program has ended, whichever comes first.
  const pause = (ms) => Promise.race([new Promise((resolve) => setTimeout(resolve, ms)), ended]);
  try {
    const main = await program.ipc("create_world", { name: "Soak", gridWidth: GRID, gridDepth: GRID });
    const other = await program.ipc("create_world", { name: "Soak side", gridWidth: GRID, gridDepth: GRID });
    const roomId = main.bootstrap.room.id;
    const sideId = other.bootstrap.room.id;
    await program.ipc("get_world", { roomId, password: null });
    const owned = [];
    for (let c = 0; c < CALLERS; c += 1) {
      const boxes = [];
      for (let b = 0; b < BOXES_PER_CALLER; b += 1)
        boxes.push(await placeBox(program, roomId, `soak-${c}-${b}.txt`, c));
      owned.push(boxes);
    }

    const counts = { calls: 0, refused: 0, failed: 0 };
    const refusals = new Map();
    const reportEarlyEnd = () => {
      const { code, signal, minutes } = endedEarly;
      console.error(
        `THE PROGRAM ENDED BEFORE THE SOAK DID, during ${endedEarly.phase}, ${minutes} min after it started: ` +
          `exit code ${code}, signal ${signal}; calls ${counts.calls}, refused ${counts.refused}, failed ${counts.failed}. ` +
          `Its last lines:\n${lastLines(program.output(), 40)}`,
      );
      process.exitCode = 1;
    };
    let stopping = false;
    const call = async (command, args) => {
      if (endedEarly) return null;
      try {
        return await program.ipc(command, args);
      } catch (failure) {
        if (!failure.record) {
          counts.failed += 1;
          if (counts.failed <= 5) console.error(`${command}: ${failure.message}`);
          return null;
        }
        counts.refused += 1;
        const key = `${command}: ${failure.record.code}`;
        refusals.set(key, (refusals.get(key) ?? 0) + 1);
        return null;
      } finally {
        counts.calls += 1;
      }
    };

    const caller = async (index) => {
      let seed = 17 + index * 7919;
      const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
      const boxes = owned[index];
      // Each caller draws in its own band of rows, so callers meet only on the shared reads and worlds.
      const row = () => index * 6 + Math.floor(random() * 6);
      while (!stopping && !endedEarly) {
        const choice = random();
        if (choice < 0.25) await call("get_world", { roomId, password: null });
        else if (choice < 0.45) {
          const slot = Math.floor(random() * boxes.length);
          const moved = await call("move_box", {
            id: boxes[slot].id,
            gridX: Math.floor(random() * GRID),
            gridY: 0,
            gridZ: row(),
            rotationQuarterTurns: Math.floor(random() * 4),
            revision: boxes[slot].revision,
          });
          if (moved) boxes[slot] = moved;
          else {
            const seen = await call("get_world", { roomId, password: null });
            for (const b of seen?.bootstrap.boxes ?? []) {
              const at = boxes.findIndex((mine) => mine.id === b.id);
              if (at >= 0) boxes[at] = b;
            }
          }
        } else if (choice < 0.7) {
          const added = await call("add_wall_segments", {
            roomId,
            segments: [{ gridX: Math.floor(random() * (GRID - 1)), gridZ: row(), orientation: "horizontal" }],
          });
          const segment = added?.[0];
          if (segment) await call("remove_plan_segment", { id: segment.id, revision: segment.revision });
        } else if (choice < 0.85) {
          const added = await call("add_wall_segments", {
            roomId,
            segments: [{ gridX: Math.floor(random() * (GRID - 1)), gridZ: row(), orientation: "vertical" }],
          });
          const segment = added?.[0];
          if (!segment) continue;
          const poster = await call("upsert_wall_poster", { input: posterInput(segment.id) });
          if (poster) await call("remove_wall_poster", { id: poster.id, revision: poster.revision });
          if (await call("remove_plan_segment", { id: segment.id, revision: segment.revision })) continue;
          const seen = await call("get_world", { roomId, password: null });
          const current = seen?.bootstrap.floorPlan.segments.find((s) => s.id === segment.id);
          if (current) await call("remove_plan_segment", { id: current.id, revision: current.revision });
        } else if (choice < 0.97) {
          // Switch to the side world and back: opening a world makes it the shown one.
          await call("get_world", { roomId: sideId, password: null });
          await call("get_world", { roomId, password: null });
        } else {
          const made = await call("create_world", {
            name: `Soak ${index}`,
            gridWidth: 12,
            gridDepth: 12,
          });
          if (made) {
            await call("get_world", { roomId, password: null });
            const index2 = await call("get_startup_index", {});
            const listed = index2?.worlds.find((w) => w.id === made.bootstrap.room.id);
            await call("delete_world", {
              roomId: made.bootstrap.room.id,
              password: null,
              revision: listed?.revision ?? made.bootstrap.room.revision,
            });
          }
        }
      }
    };

    const dataDir = program.dataDir;
    const sample = (minute, callsInMinute) => {
      const metadata = metadataFolder(program.documentsDir);
      return {
        minute,
        calls: callsInMinute,
        rssMiB: Number(residentMiB(program.pid).toFixed(1)),
        databaseMiB: Number((databaseBytes(dataDir) / MiB).toFixed(2)),
        metadataMiB: Number(((metadata ? folderBytes(metadata) : 0) / MiB).toFixed(2)),
        dataMiB: Number((folderBytes(dataDir) / MiB).toFixed(2)),
      };
    };
    console.log(JSON.stringify({ start: sample(0, 0), callers: CALLERS, minutes: MINUTES }));
    phase = "minute 1";
    const running = Array.from({ length: CALLERS }, (_, i) => caller(i));
    let before = 0;
    const rows = [];
    for (let minute = 1; minute <= MINUTES; minute += 1) {
      phase = `minute ${minute}`;
      await pause(SAMPLE_SECONDS * 1000);
      if (endedEarly) break;
      const row = sample(minute, counts.calls - before);
      before = counts.calls;
      rows.push(row);
      console.log(JSON.stringify(row));
      note(JSON.stringify(row));
    }
    stopping = true;
    await Promise.all(running);
    if (endedEarly) return reportEarlyEnd();
    phase = "the re-read burst";
    const burstStart = counts.calls;
    await Promise.all(
      Array.from({ length: CALLERS }, async () => {
        for (let round = 0; round < BURST_ROUNDS; round += 1) {
          await Promise.all([
            call("get_world", { roomId, password: null }),
            call("get_world", { roomId: sideId, password: null }),
            call("get_startup_index", {}),
          ]);
        }
      }),
    );
    if (endedEarly) return reportEarlyEnd();
    const end = { ...sample(MINUTES, counts.calls - burstStart), phase: "after the re-read burst" };
    console.log(JSON.stringify(end));
    note(JSON.stringify(end));
    phase = "the idle time";
    const idleStart = counts.calls;
    const poll =
      IDLE_POLL_SECONDS > 0 && setInterval(() => void call("list_device_presence", {}), IDLE_POLL_SECONDS * 1000);
    await pause(IDLE_SECONDS * 1000);
    if (poll) clearInterval(poll);
    if (endedEarly) return reportEarlyEnd();
    const quiet = IDLE_POLL_SECONDS > 0 ? `, a call every ${IDLE_POLL_SECONDS} s` : "";
    const idle = { ...sample(MINUTES, counts.calls - idleStart), phase: `after ${IDLE_SECONDS} s idle${quiet}` };
    console.log(JSON.stringify(idle));
    note(JSON.stringify(idle));
    const at = (m) => rows.find((r) => r.minute === m) ?? rows.at(-1);
    const fifth = at(Math.min(5, MINUTES));
    const ratio = (row) => (row.rssMiB / fifth.rssMiB).toFixed(2);
    console.log(
      `calls ${counts.calls}, refused ${counts.refused}, failed ${counts.failed}; resident memory ${fifth.rssMiB} MiB at minute ${fifth.minute}, ${end.rssMiB} MiB at minute ${MINUTES} after the re-read burst (${ratio(end)}×), ${idle.rssMiB} MiB after ${IDLE_SECONDS} s idle${quiet} (${ratio(idle)}×)`,
    );
    for (const [key, n] of refusals) console.log(`refused ${key}: ${n}`);
    finished = true;
    phase = "the close";
  } finally {
    await program.stop().catch((failure) => {
      note(failure.message);
      throw failure;
    });
    if (endedEarly || !finished) {
      console.error(`the program's output and exit status: ${log}; its data folder, kept: ${home}`);
    } else {
      rmSync(home, { recursive: true, force: true });
      console.log(`the program's output and exit status: ${log}`);
    }
  }
}

await main();
