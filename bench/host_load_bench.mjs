// The loopback host under sustained load: 64 callers at once, for 60 s, mixing the reads the interface
// makes most (the start-up index, the world view) with writes (box moves, wall sections drawn and taken
// away) against one world of 10,000 boxes. Prints calls per second, p50/p99 latency per kind, resident
// memory at the start and the end, and whether a new caller is served while 1,000 idle connections stay
// open. Run with the program to measure (a Release build for figures):
//   VANTAREL_BINARY=build/release/src/vantarel node bench/host_load_bench.mjs
// VANTAREL_LOAD_SECONDS, VANTAREL_LOAD_CALLERS and VANTAREL_LOAD_BOXES change the run's size.
import { readFileSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";

import { startProgram } from "../e2e/support/program.js";
import { entriesNamed } from "../e2e/support/room.js";

const SECONDS = Number(process.env.VANTAREL_LOAD_SECONDS ?? 60);
const CALLERS = Number(process.env.VANTAREL_LOAD_CALLERS ?? 64);
const BOXES = Number(process.env.VANTAREL_LOAD_BOXES ?? 10000);
const IDLE_CONNECTIONS = 1000;
const GRID = 120;

function residentMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// A world of BOXES boxes: one managed folder of that many files, unpacked into boxes of their own.
async function populate(program) {
  const created = await program.ipc("create_world", { name: "Load", gridWidth: GRID, gridDepth: GRID });
  const roomId = created.bootstrap.room.id;
  const box = await program.ipc("create_managed_folder_box", { name: "Load", roomId, gridX: 1, gridY: 0, gridZ: 1 });
  const [folder] = entriesNamed(program.documentsDir, "Load", { foldersOnly: true });
  for (let i = 0; i < BOXES; i += 1) writeFileSync(join(folder, `f-${String(i).padStart(5, "0")}.txt`), `${i}\n`);
  const started = performance.now();
  await program.ipc("unpack_box_permanently", { id: box.id, revision: box.revision });
  const unpackMs = performance.now() - started;
  const { bootstrap } = await program.ipc("get_world", { roomId, password: null });
  return { roomId, boxes: bootstrap.boxes, unpackMs };
}

// Opens connections that send nothing and keeps them open.
async function idleConnections(origin, count) {
  const { hostname, port } = new URL(origin);
  const sockets = [];
  for (let i = 0; i < count; i += 1) {
    sockets.push(
      await new Promise((resolve, reject) => {
        const socket = connect({ host: hostname, port: Number(port) }, () => resolve(socket));
        socket.once("error", reject);
      }),
    );
  }
  return sockets;
}

async function main() {
  const program = await startProgram({ timeoutMs: 60000 });
  try {
    const { roomId, boxes, unpackMs } = await populate(program);
    console.log(`world: ${boxes.length} boxes on ${GRID} × ${GRID} (unpacked in ${unpackMs.toFixed(0)} ms)`);
    const revisions = new Map(boxes.map((b) => [b.id, b]));
    const ids = [...revisions.keys()];
    const rssStart = residentMiB(program.pid);

    const latencies = { index: [], view: [], move: [], wall: [] };
    let refused = 0;
    let busy = 0;
    let failed = 0;
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const timed = async (kind, command, args) => {
      const t = performance.now();
      try {
        return await program.ipc(command, args);
      } catch (failure) {
        // A move onto a taken cell or a stale revision is a refusal the interface also meets; "busy" (the
        // pooled connection not free in time) is the retryable answer under load.
        if (failure.record?.code === "busy") busy += 1;
        else if (failure.record) refused += 1;
        else failed += 1;
        return null;
      } finally {
        latencies[kind].push(performance.now() - t);
      }
    };

    const deadline = performance.now() + SECONDS * 1000;
    const caller = async () => {
      while (performance.now() < deadline) {
        const choice = random();
        if (choice < 0.4) await timed("index", "get_startup_index", {});
        else if (choice < 0.7) await timed("view", "get_world", { roomId, password: null });
        else if (choice < 0.9) {
          const id = ids[Math.floor(random() * ids.length)];
          const box = revisions.get(id);
          const moved = await timed("move", "move_box", {
            id,
            gridX: Math.floor(random() * GRID),
            gridY: 0,
            gridZ: Math.floor(random() * GRID),
            rotationQuarterTurns: 0,
            revision: box.revision,
          });
          if (moved) revisions.set(id, moved);
          else {
            const current = await timed("view", "get_world", { roomId, password: null });
            for (const b of current?.bootstrap.boxes ?? []) revisions.set(b.id, b);
          }
        } else {
          const gridX = Math.floor(random() * GRID);
          const gridZ = Math.floor(random() * GRID);
          const added = await timed("wall", "add_wall_segments", {
            roomId,
            segments: [{ gridX, gridZ, orientation: "horizontal" }],
          });
          const segment = added?.[0];
          if (segment)
            await timed("wall", "remove_plan_segment", { id: segment.id, revision: segment.revision });
        }
      }
    };
    const started = performance.now();
    await Promise.all(Array.from({ length: CALLERS }, caller));
    const elapsed = (performance.now() - started) / 1000;
    const rssEnd = residentMiB(program.pid);

    const total = Object.values(latencies).reduce((n, list) => n + list.length, 0);
    console.log(`${CALLERS} callers for ${elapsed.toFixed(1)} s: ${(total / elapsed).toFixed(0)} calls/s`);
    console.log(`refused (taken cell, stale revision): ${refused}; busy (retryable): ${busy}; failed: ${failed}`);
    for (const [kind, list] of Object.entries(latencies)) {
      const sorted = list.sort((a, b) => a - b);
      console.log(
        `${kind.padEnd(6)} ${String(sorted.length).padStart(7)} calls  p50 ${percentile(sorted, 50).toFixed(1)} ms  p99 ${percentile(sorted, 99).toFixed(1)} ms`,
      );
    }
    console.log(`resident memory: ${rssStart.toFixed(0)} MiB at the start, ${rssEnd.toFixed(0)} MiB at the end (${(rssEnd / rssStart).toFixed(2)}×)`);

    const sockets = await idleConnections(program.origin, IDLE_CONNECTIONS);
    const t = performance.now();
    const index = await program.ipc("get_startup_index");
    console.log(
      `with ${sockets.length} idle connections open a new caller was served in ${(performance.now() - t).toFixed(1)} ms (${index.worlds.length} worlds)`,
    );
    for (const socket of sockets) socket.destroy();
  } finally {
    await program.stop();
  }
}

await main();
