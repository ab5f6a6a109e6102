// Acknowledged changes survive a kill. The loopback host runs on one data folder while a stream of changes
// goes to it one call at a time, as the interface sends them (create, copy and delete worlds, walk speed,
// undo), and it is killed with SIGKILL at a random moment. After each kill: every database passes
// `PRAGMA integrity_check`, the JSON files of the data folder read whole, and after the restart every change
// whose answer came back is there, the one change in flight is there whole or not at all, every world
// loads, the undo status answers, and the next command succeeds. Fixed seeds; VANTAREL_KILL_SEEDS
// ("4,5,6") adds more, VANTAREL_KILL_ROUNDS sets the kills per seed.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { checkDatabases, checkJsonFiles } from "../support/dataFolder.js";
import { startProgram } from "../support/program.js";

const seeds = [1, 2, 3, ...(process.env.VANTAREL_KILL_SEEDS ?? "").split(",").filter(Boolean).map(Number)];
const rounds = Number(process.env.VANTAREL_KILL_ROUNDS ?? 4);

// A small seeded generator (mulberry32), so a failing seed repeats exactly.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// What the killed process left on disk, before anything opens it again.
function checkDisk(dataDir) {
  checkDatabases(dataDir);
  checkJsonFiles(dataDir);
}

// The model of what was acknowledged; `inFlight` is the one call sent whose answer never came.
function newModel() {
  return { worlds: new Map(), walkSpeed: null, inFlight: null, uncertain: true };
}

async function verifyAfterRestart(program, model) {
  const index = await program.ipc("get_startup_index");
  const present = new Map(index.worlds.map((world) => [world.name, world]));
  for (const world of index.worlds) assert.ok(world.loadable, `world ${world.name} does not load`);
  if (!model.uncertain) {
    const flight = model.inFlight;
    for (const name of model.worlds.keys()) {
      const deletedInFlight = flight?.command === "delete_world" && flight.name === name;
      if (!deletedInFlight) assert.ok(present.has(name), `acknowledged world ${name} is missing`);
    }
    for (const name of present.keys()) {
      const createdInFlight =
        flight && (flight.command === "create_world" || flight.command === "copy_world") && flight.name === name;
      assert.ok(model.worlds.has(name) || createdInFlight, `world ${name} was never acknowledged`);
    }
    if (model.walkSpeed !== null) {
      const allowed = [model.walkSpeed];
      if (flight?.command === "set_walk_speed") allowed.push(flight.value);
      assert.ok(
        allowed.includes(index.preferences.walkSpeed),
        `walk speed ${index.preferences.walkSpeed}, acknowledged ${allowed}`,
      );
    }
  }
  // Every world opens whole.
  for (const world of index.worlds) {
    const opened = await program.ipc("get_world", { roomId: world.id, password: null });
    assert.equal(opened.bootstrap.room.id, world.id);
  }
  const undo = await program.ipc("get_undo_status");
  assert.equal(typeof undo.canUndo, "boolean");
  // From here on the model is what the restarted program shows.
  model.worlds = new Map([...present.values()].map((world) => [world.name, { id: world.id }]));
  model.walkSpeed = index.preferences.walkSpeed;
  model.inFlight = null;
  model.uncertain = false;
}

// One change chosen by the generator, sent and, once answered, entered in the model.
async function oneChange(program, model, random, label) {
  const choice = random();
  const names = [...model.worlds.keys()];
  if (choice < 0.35 || names.length === 0) {
    const name = `${label} new`;
    model.inFlight = { command: "create_world", name };
    const answer = await program.ipc("create_world", {
      name,
      gridWidth: 12 + Math.floor(random() * 20),
      gridDepth: 12,
    });
    model.worlds.set(name, { id: answer.bootstrap.room.id, revision: answer.bootstrap.room.revision });
  } else if (choice < 0.5) {
    const source = names[Math.floor(random() * names.length)];
    const name = `${label} copy`;
    model.inFlight = { command: "copy_world", name };
    const answer = await program.ipc("copy_world", { roomId: model.worlds.get(source).id, name, password: null });
    model.worlds.set(name, { id: answer.bootstrap.room.id, revision: answer.bootstrap.room.revision });
  } else if (choice < 0.65 && names.length > 1) {
    const name = names[Math.floor(random() * names.length)];
    const { id } = model.worlds.get(name);
    const opened = await program.ipc("get_world", { roomId: id, password: null });
    model.inFlight = { command: "delete_world", name };
    await program.ipc("delete_world", { roomId: id, password: null, revision: opened.bootstrap.room.revision });
    model.worlds.delete(name);
  } else if (choice < 0.9) {
    const value = Math.round((2 + random() * 10) * 10) / 10;
    model.inFlight = { command: "set_walk_speed", value };
    await program.ipc("set_walk_speed", { walkSpeed: value });
    model.walkSpeed = value;
  } else {
    // An undo takes back whatever was last: the model is read afresh once it is answered.
    model.inFlight = { command: "undo_last_action" };
    model.uncertain = true;
    const status = await program.ipc("get_undo_status");
    if (status.canUndo) await program.ipc("undo_last_action");
    const index = await program.ipc("get_startup_index");
    model.worlds = new Map(index.worlds.map((world) => [world.name, { id: world.id }]));
    model.walkSpeed = index.preferences.walkSpeed;
    model.uncertain = false;
  }
  model.inFlight = null;
}

describe("acknowledged changes survive a kill", () => {
  for (const seed of seeds) {
    it(`keeps every acknowledged change over ${rounds} kills (seed ${seed})`, async () => {
      const home = mkdtempSync(join(tmpdir(), "vantarel-kill-"));
      const random = generator(seed);
      const model = newModel();
      let acknowledged = 0;
      try {
        for (let round = 0; round < rounds; round++) {
          const program = await startProgram({ home });
          await verifyAfterRestart(program, model);
          // The kill comes at a random moment of the stream, between or inside calls.
          const killAfterMs = 50 + Math.floor(random() * 700);
          let killed = false;
          const timer = setTimeout(() => {
            killed = true;
            program.kill();
          }, killAfterMs);
          try {
            for (let step = 0; !killed; step++) {
              await oneChange(program, model, random, `s${seed} r${round} c${step}`);
              acknowledged++;
            }
          } catch (error) {
            if (!killed) throw error;
          } finally {
            clearTimeout(timer);
            await program.kill();
          }
          checkDisk(program.dataDir);
        }
        // The last restart: everything checked once more, then a new change succeeds.
        const program = await startProgram({ home });
        try {
          await verifyAfterRestart(program, model);
          const answer = await program.ipc("create_world", { name: `s${seed} after`, gridWidth: 12, gridDepth: 12 });
          assert.ok(answer.bootstrap.room.id);
          const undo = await program.ipc("get_undo_status");
          if (undo.canUndo) await program.ipc("undo_last_action");
        } finally {
          await program.stop();
        }
        assert.ok(acknowledged > 0, "no change was acknowledged before the kills");
      } finally {
        rmSync(home, { recursive: true, force: true });
      }
    });
  }
});
