// Acknowledged changes survive a kill. The loopback host runs on one data folder while a stream of changes
// goes to it one call at a time, as the interface sends them (create, copy and delete worlds, walk speed,
// walls drawn and taken away, boxes moved, web posters saved on walls, real folders and text files made,
// renamed, moved, copied and moved to the trash, folder boxes copied, zipped and unzipped, world packages
// imported and exported, the workspace synchronised, undo), and it is killed with SIGKILL at a random
// moment. After each kill: every database passes `PRAGMA integrity_check`, the JSON files of the data
// folder read whole, and after the restart every change whose answer came back is there, the one change
// in flight is there whole or not at all (both walls of a drawn pair or neither, a box at its old cell or
// its new one, a removed wall gone with its posters or there with them, the workspace folder as before
// the change or as after it, an archive or a package whole or absent), nothing a killed operation staged
// is left, every world loads, the undo status answers, the synchronisation finds the workspace in step,
// and the next command succeeds. A change the program refuses (a cell already taken) changes nothing.
// Fixed seeds; VANTAREL_KILL_SEEDS ("4,5,6") adds more, VANTAREL_KILL_ROUNDS sets the kills per seed.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { checkDatabases, checkJsonFiles } from "../support/dataFolder.js";
import {
  exportWorld,
  importPackage,
  managedChange,
  newDiskModel,
  readLab,
  synchronize,
  verifyDisk,
} from "../support/killDiskSteps.js";
import { startProgram } from "../support/program.js";
import { posterFields } from "../support/room.js";
import { writeGardenPackage } from "../support/worldPackage.js";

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

// The model of what was acknowledged; `inFlight` is the one call sent whose answer never came. `content`
// holds, by world id, the walls (id to revision), boxes (id to cell and revision) and posters (id to the
// walls they cover) of each world.
function newModel() {
  return {
    worlds: new Map(),
    walkSpeed: null,
    content: new Map(),
    disk: newDiskModel(),
    inFlight: null,
    uncertain: true,
  };
}

// What a world shows, in the model's form.
function contentOf(bootstrap) {
  const plan = bootstrap.floorPlan;
  return {
    width: plan.gridWidth,
    depth: plan.gridDepth,
    walls: new Map(plan.segments.filter((s) => s.kind === "wall").map((s) => [s.id, { ...s }])),
    boxes: new Map(bootstrap.boxes.map((b) => [b.id, { ...b }])),
    posters: new Map(plan.wallPosters.map((p) => [p.id, { covered: p.coveredSegmentIds }])),
  };
}

const cell = (box) => `${box.gridX},${box.gridZ},${box.rotationQuarterTurns}`;

// A world that was acknowledged and is there again holds what was acknowledged in it, give or take the
// one change in flight, whole.
function verifyContent(worldId, known, shown, flight) {
  const here = flight?.worldId === worldId ? flight : null;
  const removedInFlight = here?.command === "remove_plan_segment" ? here.id : null;
  for (const id of known.walls.keys()) {
    if (id !== removedInFlight) assert.ok(shown.walls.has(id), `acknowledged wall ${id} is missing`);
  }
  const added = [...shown.walls.values()].filter((wall) => !known.walls.has(wall.id));
  if (here?.command === "add_wall_segments") {
    assert.ok(added.length === 0 || added.length === here.cells.length, `${added.length} of a pair of walls`);
    for (const wall of added) assert.ok(here.cells.includes(`${wall.gridX},${wall.gridZ}`), "a wall at another cell");
  } else {
    assert.equal(added.length, 0, "walls that were never acknowledged");
  }
  const removed = removedInFlight !== null && !shown.walls.has(removedInFlight);
  for (const [id, poster] of known.posters) {
    if (removed && poster.covered.includes(removedInFlight)) {
      assert.ok(!shown.posters.has(id), `poster ${id} outlived its removed wall`);
    } else {
      assert.ok(shown.posters.has(id), `acknowledged poster ${id} is missing`);
    }
  }
  const newPosters = [...shown.posters.keys()].filter((id) => !known.posters.has(id));
  assert.ok(newPosters.length <= (here?.command === "upsert_wall_poster" ? 1 : 0), "posters never acknowledged");
  // Boxes of the managed folder's own (the workspace folder box) are shown as the managed sync finds
  // them; only the boxes the stream knows are held to their cells.
  for (const [id, box] of known.boxes) {
    const now = shown.boxes.get(id);
    assert.ok(now, `box ${id} is missing`);
    const allowed = [cell(box)];
    if (here?.command === "move_box" && here.id === id) allowed.push(here.cell);
    assert.ok(allowed.includes(cell(now)), `box ${id} at ${cell(now)}, acknowledged ${allowed}`);
  }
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
        flight &&
        (((flight.command === "create_world" || flight.command === "copy_world") && flight.name === name) ||
          flight.command === "choose_and_import_world_package");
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
  // Every world opens whole, with what was acknowledged in it.
  const shown = await readContent(program, index);
  for (const world of index.worlds) {
    const known = model.content.get(world.id);
    if (!model.uncertain && known) verifyContent(world.id, known, shown.get(world.id), model.inFlight);
  }
  await verifyDisk(program, model.disk, index, model.inFlight, !model.uncertain);
  model.disk.worldId ??= (await program.ipc("get_bootstrap")).bootstrap.room.id;
  const undo = await program.ipc("get_undo_status");
  assert.equal(typeof undo.canUndo, "boolean");
  // From here on the model is what the restarted program shows.
  model.worlds = new Map([...present.values()].map((world) => [world.name, { id: world.id }]));
  model.walkSpeed = index.preferences.walkSpeed;
  model.content = shown;
  model.inFlight = null;
  model.uncertain = false;
}

// Every world of the index opened, in the model's form.
async function readContent(program, index) {
  const content = new Map();
  for (const world of index.worlds) {
    const opened = await program.ipc("get_world", { roomId: world.id, password: null });
    assert.equal(opened.bootstrap.room.id, world.id);
    content.set(world.id, contentOf(opened.bootstrap));
  }
  return content;
}

// One change to a world's content. A refusal (an error answer, not a dropped connection) changes nothing.
async function contentChange(program, model, random, worldId) {
  const known = model.content.get(worldId);
  const pick = (items) => items[Math.floor(random() * items.length)];
  const choice = random();
  try {
    if (choice < 0.35) {
      const x = 1 + Math.floor(random() * (known.width - 3));
      const z = 1 + Math.floor(random() * (known.depth - 2));
      const cells = [`${x},${z}`, `${x + 1},${z}`];
      model.inFlight = { command: "add_wall_segments", worldId, cells };
      const segments = cells.map((c) => {
        const [gridX, gridZ] = c.split(",").map(Number);
        return { gridX, gridZ, orientation: "horizontal" };
      });
      const walls = await program.ipc("add_wall_segments", { roomId: worldId, segments });
      for (const wall of walls) known.walls.set(wall.id, wall);
    } else if (choice < 0.55 && known.walls.size > 0) {
      const wall = pick([...known.walls.values()]);
      model.inFlight = { command: "remove_plan_segment", worldId, id: wall.id };
      await program.ipc("remove_plan_segment", { id: wall.id, revision: wall.revision });
      known.walls.delete(wall.id);
      for (const [id, poster] of known.posters) if (poster.covered.includes(wall.id)) known.posters.delete(id);
    } else if (choice < 0.8 && known.boxes.size > 0) {
      const box = pick([...known.boxes.values()]);
      const target = {
        gridX: Math.floor(random() * known.width),
        gridZ: Math.floor(random() * known.depth),
        rotationQuarterTurns: Math.floor(random() * 4),
      };
      model.inFlight = { command: "move_box", worldId, id: box.id, cell: cell(target) };
      const moved = await program.ipc("move_box", { id: box.id, gridY: 0, revision: box.revision, ...target });
      known.boxes.set(box.id, { ...moved });
    } else if (known.walls.size > 0) {
      const wall = pick([...known.walls.values()]);
      model.inFlight = { command: "upsert_wall_poster", worldId };
      const poster = await program.ipc("upsert_wall_poster", {
        input: posterFields(wall.id, {
          side: random() < 0.5 ? "positive" : "negative",
          kind: "website",
          title: "Kill test",
          heightMeters: 1.0,
          verticalCenterMeters: 1.6,
          backgroundColor: "#172033",
          textColor: "#f8fafc",
          accentColor: "#E6B84A",
          websiteUrl: "https://example.com/kill-test",
        }),
      });
      known.posters.set(poster.id, { covered: poster.coveredSegmentIds });
    }
  } catch (error) {
    if (!error.record) throw error;
    model.inFlight = null;
  }
}

// One change chosen by the generator, sent and, once answered, entered in the model.
async function oneChange(program, model, random, label, stream) {
  const choice = random();
  const names = [...model.worlds.keys()];
  const setFlight = (flight) => (model.inFlight = flight);
  const tag = label.replaceAll(" ", "");
  if (choice < 0.15 || names.length === 0) {
    const name = `${label} new`;
    model.inFlight = { command: "create_world", name };
    const answer = await program.ipc("create_world", {
      name,
      gridWidth: 12 + Math.floor(random() * 20),
      gridDepth: 12,
    });
    model.worlds.set(name, { id: answer.bootstrap.room.id, revision: answer.bootstrap.room.revision });
    model.content.set(answer.bootstrap.room.id, contentOf(answer.bootstrap));
  } else if (choice < 0.23) {
    // Copies of copies too: their ids keep one world prefix, so synchronisation still carries them.
    const source = names[Math.floor(random() * names.length)];
    const name = `${label} copy`;
    model.inFlight = { command: "copy_world", name };
    const answer = await program.ipc("copy_world", { roomId: model.worlds.get(source).id, name, password: null });
    model.worlds.set(name, { id: answer.bootstrap.room.id, revision: answer.bootstrap.room.revision });
    model.content.set(answer.bootstrap.room.id, contentOf(answer.bootstrap));
  } else if (choice < 0.28 && deletable(model).length > 0) {
    const candidates = deletable(model);
    const name = candidates[Math.floor(random() * candidates.length)];
    const { id } = model.worlds.get(name);
    const opened = await program.ipc("get_world", { roomId: id, password: null });
    model.inFlight = { command: "delete_world", name };
    await program.ipc("delete_world", { roomId: id, password: null, revision: opened.bootstrap.room.revision });
    model.worlds.delete(name);
    model.content.delete(id);
  } else if (choice < 0.36) {
    const value = Math.round((2 + random() * 10) * 10) / 10;
    model.inFlight = { command: "set_walk_speed", value };
    await program.ipc("set_walk_speed", { walkSpeed: value });
    model.walkSpeed = value;
  } else if (choice < 0.6) {
    const { id } = model.worlds.get(names[Math.floor(random() * names.length)]);
    await contentChange(program, model, random, id);
  } else if (choice < 0.88) {
    await managedChange(program, model.disk, random, tag, setFlight);
  } else if (choice < 0.91) {
    setFlight({ command: "synchronize_portable_workspace" });
    await synchronize(program, "between changes");
  } else if (choice < 0.93) {
    const answer = await importPackage(program, model.disk, stream.packagePath, setFlight);
    const world = answer.bootstrap.room;
    model.worlds.set(world.name, { id: world.id, revision: world.revision });
    model.content.set(world.id, contentOf(answer.bootstrap));
  } else if (choice < 0.95) {
    const { id } = model.worlds.get(names[Math.floor(random() * names.length)]);
    await exportWorld(program, model.disk, stream.exportFolder, id, random, tag, setFlight);
  } else {
    // An undo takes back whatever was last: the model is read afresh once it is answered.
    model.inFlight = { command: "undo_last_action" };
    model.uncertain = true;
    const status = await program.ipc("get_undo_status");
    if (status.canUndo) await undoUnlessGivenUp(program);
    const index = await program.ipc("get_startup_index");
    model.worlds = new Map(index.worlds.map((world) => [world.name, { id: world.id }]));
    model.walkSpeed = index.preferences.walkSpeed;
    model.content = await readContent(program, index);
    model.disk.lab = readLab(model.disk.root);
    model.uncertain = false;
  }
  model.answered = model.inFlight?.command ?? null;
  model.inFlight = null;
}

// A background pass between the status and the undo (the workspace's scan finding what the killed run
// left on disk, a synchronisation applying a change file) may give the entry up; the status then says so.
async function undoUnlessGivenUp(program) {
  try {
    await program.ipc("undo_last_action");
  } catch (error) {
    if (error.record?.message !== "There is no completed Vantarel action to undo.") throw error;
    const after = await program.ipc("get_undo_status");
    if (after.canUndo) throw error;
  }
}

// The worlds the stream may delete: neither the one holding its managed folders nor an imported one,
// whose folders stay behind them.
function deletable(model) {
  return [...model.worlds.entries()]
    .filter(([name, world]) => world.id !== model.disk.worldId && !name.startsWith("Garden room"))
    .map(([name]) => name);
}

describe("acknowledged changes survive a kill", () => {
  for (const seed of seeds) {
    it(`keeps every acknowledged change over ${rounds} kills (seed ${seed})`, async () => {
      const home = mkdtempSync(join(tmpdir(), "vantarel-kill-"));
      const stream = { packagePath: writeGardenPackage(home), exportFolder: join(home, "exports") };
      const random = generator(seed);
      const model = newModel();
      let acknowledged = 0;
      // What the stream did, printed at the end: answered changes by command, and the calls the kills cut.
      const answered = {};
      const cut = [];
      try {
        for (let round = 0; round < rounds; round++) {
          const program = await startProgram({ home, args: ["--test-hooks"] });
          try {
            await verifyAfterRestart(program, model);
          } catch (error) {
            await program.kill();
            throw error;
          }
          // The kill comes at a random moment of the stream, between or inside calls.
          const killAfterMs = 50 + Math.floor(random() * 1500);
          let killed = false;
          const timer = setTimeout(() => {
            killed = true;
            program.kill();
          }, killAfterMs);
          try {
            for (let step = 0; !killed; step++) {
              await oneChange(program, model, random, `s${seed} r${round} c${step}`, stream);
              acknowledged++;
              if (model.answered) answered[model.answered] = (answered[model.answered] ?? 0) + 1;
            }
          } catch (error) {
            if (!killed) throw error;
            cut.push(model.inFlight?.command ?? "between calls");
          } finally {
            clearTimeout(timer);
            await program.kill();
          }
          checkDisk(program.dataDir);
        }
        // The last restart: everything checked once more, then a new change succeeds.
        const program = await startProgram({ home, args: ["--test-hooks"] });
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
        console.log(`seed ${seed}: answered ${JSON.stringify(answered)}; the kills cut ${cut.join(", ")}`);
        if (model.disk.refusals.length) console.log(`seed ${seed}: refused ${model.disk.refusals.join("; ")}`);
      } finally {
        rmSync(home, { recursive: true, force: true });
      }
    });
  }
});
