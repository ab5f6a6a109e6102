// Refused calls through the loopback host, as the interface makes them (one caller, keep-alive), against
// an accepted call in the same run: `get_undo_status` accepted; `set_walk_speed` and
// `get_managed_box_properties` refused while their arguments are read; `get_managed_box_properties` of a
// box that does not exist, refused by the body. Every refusal writes its error record. Prints, per kind,
// the median over the rounds of the mean time per call and its ratio to the accepted call; then the
// diagnostics log's size. Run with the program to measure (a Release build for figures):
//   VANTAREL_BINARY=build/release/src/vantarel node bench/refused_calls_host_bench.mjs [rounds (5)] [calls (300)]
import { statSync } from "node:fs";
import { join } from "node:path";

import { startProgram } from "../e2e/support/program.js";

const ROUNDS = Number(process.argv[2] ?? 5);
const CALLS = Number(process.argv[3] ?? 300);

const kinds = [
  { name: "get_undo_status, accepted", command: "get_undo_status", args: {}, accepted: true },
  { name: "set_walk_speed, argument refused", command: "set_walk_speed", args: { walkSpeed: "fast" } },
  { name: "get_managed_box_properties, argument refused", command: "get_managed_box_properties", args: { boxId: 5 } },
  {
    name: "get_managed_box_properties, no such box",
    command: "get_managed_box_properties",
    args: { boxId: "missing" },
  },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const program = await startProgram({});
try {
  const call = async (kind) => {
    try {
      await program.ipc(kind.command, kind.args);
      if (!kind.accepted) throw new Error(`${kind.name}: accepted`);
    } catch (failure) {
      if (kind.accepted || !failure.record) throw failure;
    }
  };
  for (const kind of kinds) {
    kind.micros = [];
    await call(kind);
  }
  for (let round = 0; round < ROUNDS; round += 1) {
    for (let k = 0; k < kinds.length; k += 1) {
      const kind = kinds[(k + round) % kinds.length];
      const started = performance.now();
      for (let i = 0; i < CALLS; i += 1) await call(kind);
      kind.micros.push(((performance.now() - started) * 1000) / CALLS);
    }
  }
  const accepted = median(kinds[0].micros);
  console.log(`loopback host, one caller, median of ${ROUNDS} rounds of ${CALLS} calls`);
  for (const kind of kinds) {
    const each = median(kind.micros);
    const goal = kind.accepted ? "" : "  (goal <= 2.00)";
    console.log(`  ${kind.name.padEnd(46)} ${each.toFixed(1).padStart(8)} us  ${(each / accepted).toFixed(2)} x${goal}`);
  }
  const log = join(program.dataDir, "diagnostics", "vantarel-errors.jsonl");
  console.log(`  diagnostics log: ${statSync(log).size} bytes`);
} finally {
  await program.stop();
}
