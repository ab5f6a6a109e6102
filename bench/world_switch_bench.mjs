// A world switch as a user makes it in the browser host, against the `get_world` of the same world alone.
// A Documents folder of 30 files in 10 folders becomes a world through "Choose folder and build world";
// then, round by round, the page switches between it and the first world from the world selector (Enter on
// the world's button, timed from the key press until the room has drawn its first frame of the new world,
// and until it settled: its last frame before it asks for none), and the harness asks the loopback host for `get_world` of the same world with no page open (the anchor).
// Default graphics at the page's full scale, as a user's window draws them.
//   VANTAREL_BINARY=build/release/src/vantarel taskset -c 4-14 node bench/world_switch_bench.mjs
// VANTAREL_SWITCH_ROUNDS (5) changes the number of rounds; VANTAREL_SWITCH_CASES (switch,restore,import) the
// cases run.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../e2e/support/browser.js";
import { startProgram } from "../e2e/support/program.js";
import { gardenWorld } from "../e2e/support/worldPackage.js";
import { STATE_WAIT_MS, firstRoomFrame, openPanelByKey, openWorld, releaseLook, waitFor } from "../e2e/support/room.js";

const ROUNDS = Number(process.env.VANTAREL_SWITCH_ROUNDS ?? 5);
// VANTAREL_SWITCH_PROFILE=<path prefix>: a JavaScript profile of every timed switch, for the browser's tools.
const PROFILE = process.env.VANTAREL_SWITCH_PROFILE;

function writeDocuments(documents) {
  for (let folder = 1; folder <= 10; folder += 1) {
    const dir = join(documents, `Folder ${folder}`);
    mkdirSync(dir, { recursive: true });
    for (let file = 1; file <= 3; file += 1)
      writeFileSync(join(dir, `note ${folder}-${file}.txt`), `Note ${file} of folder ${folder}.\n`.repeat(20));
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function buildFolderWorld(page, program) {
  const chooser = page.locator(".vt-page-chooser");
  const selector = page.locator('.vt-worlds[data-panel="worldSelector"]');
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  await selector.locator("button", { hasText: "Choose folder and build world" }).click();
  await chooser.waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(
    async () => (await chooser.locator(".vt-page-chooser-location").innerText()) === program.documentsDir,
    STATE_WAIT_MS,
    "the chooser at Documents",
  );
  await chooser.locator(".vt-actions button", { hasText: "Choose folder" }).click();
  // The page shows the world once its answer came: a switch asked before would race it.
  await page.locator(".vt-notices", { hasText: "was built and opened" }).waitFor({ timeout: STATE_WAIT_MS });
  return waitFor(
    async () => {
      const { worlds } = await program.ipc("get_startup_index");
      return worlds.length === 2 ? worlds : null;
    },
    STATE_WAIT_MS,
    "the world built from Documents",
  );
}

// Enter on the world's button in the selector, until the room drew a frame of that world: the notice the
// switch sets is in the page and the scene canvas has drawn since.
async function timedSwitch(page, world, { unlessShown = false } = {}) {
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    const took = await timedSwitchOnce(page, world, unlessShown || attempt > 1);
    if (took !== null) return took;
  }
  throw new Error(`no switch to ${world.name}`);
}

async function timedSwitchOnce(page, world, unlessShown) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const button = page.locator(`li[data-world="${world.name}"] button.vt-worlds-open`);
  await button.waitFor({ timeout: STATE_WAIT_MS });
  // The page may still show the world a round starts from (the one built, on the first round).
  if (unlessShown && (await button.innerText()).includes("Current world")) return { took: 0, settled: 0 };
  await waitFor(() => button.isEnabled(), STATE_WAIT_MS, "the world's button to be ready");
  await button.focus();
  const timed = await timedToFrame(page, world.name, "keydown", `You are now in ${world.name}.`, () =>
    page.keyboard.press("Enter"),
  );
  return timed;
}

// Times `act` from the page's first `startEvent` after it until the room drew a frame after one more
// notice holding `notice` than before, and until it settled: { took, settled, command } in ms, `command`
// the end of the page's call of `command` counted from the same start; null when the page did not take the event within 10 s (the
// caller acts again). The listener is in the page before `act` starts: an input event may reach a busy
// page before a script sent ahead of it runs.
async function timedToFrame(page, label, startEvent, notice, act, command = null) {
  await page.evaluate(
    ({ startEvent, notice }) => {
      const count = () => (document.querySelector(".vt-notices")?.textContent ?? "").split(notice).length - 1;
      const timing = (window.__switchTiming = { start: null, before: count(), atNotice: null });
      addEventListener(startEvent, () => (timing.start = performance.now()), { capture: true, once: true });
      // The frame count as the notice enters the document: the world comes in the same change, so none of
      // its frames is drawn yet (the room draws a new world once; an animation frame may draw it before a
      // look at the notice runs).
      const observer = new MutationObserver(() => {
        if (count() <= timing.before) return;
        timing.atNotice = document.getElementById("vantarel-scene")?.drawnFrames ?? 0;
        observer.disconnect();
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    },
    { startEvent, notice },
  );
  const profiler = PROFILE ? await page.context().newCDPSession(page) : null;
  if (profiler) {
    await profiler.send("Profiler.enable");
    await profiler.send("Profiler.setSamplingInterval", { interval: 500 });
    await profiler.send("Profiler.start");
  }
  await act();
  const timed = await page.evaluate(
    ({ command }) =>
      new Promise((resolve, reject) => {
        const timing = window.__switchTiming;
        const given = performance.now();
        let frames = null;
        let first = null;
        let restLooks = 0;
        const look = () => {
          const canvas = document.getElementById("vantarel-scene");
          // A press the busy page did not take: the caller presses again.
          if (timing.start === null) {
            if (performance.now() - given > 10000) return resolve(null);
          } else if (frames === null) {
            if (timing.atNotice !== null && canvas) frames = timing.atNotice;
            else if (performance.now() - timing.start > 120000) return reject(new Error("no notice within 120 s"));
          } else if (first !== null) {
            // Settled: the room has asked for no frame for two looks running; its last frame drawn is
            // the time. The first frame after the notice may draw the new world before its shadow maps,
            // labels and culling window are in.
            if (canvas.drawnFrames > frames) {
              frames = canvas.drawnFrames;
              first.settled = performance.now() - timing.start;
              restLooks = 0;
            } else if (!canvas.drawingActive && ++restLooks >= 2) return resolve(first);
            else if (performance.now() - timing.start > 120000) return reject(new Error("no rest within 120 s"));
          } else if (canvas && canvas.drawnFrames > frames) {
            const calls = performance
              .getEntriesByType("resource")
              .filter((entry) => entry.startTime >= timing.start && entry.name.includes("/ipc/"));
            window.__switchCalls = calls.map(
              (entry) =>
                `${entry.name.split("/ipc/")[1]} ${(entry.startTime - timing.start).toFixed(0)}+${entry.duration.toFixed(0)}`,
            );
            // The command's call may have gone out before the start (an import's, before its dialog).
            const call = performance
              .getEntriesByType("resource")
              .findLast((entry) => command && entry.name.includes(`/ipc/${command}`));
            first = {
              took: performance.now() - timing.start,
              command: call ? call.responseEnd - timing.start : null,
            };
            first.settled = first.took;
            frames = canvas.drawnFrames;
          }
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    { command },
  );
  if (profiler) {
    const { profile } = await profiler.send("Profiler.stop");
    writeFileSync(`${PROFILE}-${label}-${Date.now()}.cpuprofile`, JSON.stringify(profile));
    await profiler.detach();
  }
  if (timed !== null && process.env.VANTAREL_SWITCH_CALLS)
    console.log((await page.evaluate(() => window.__switchCalls)).join("; "));
  return timed;
}

async function timedGetWorld(program, world) {
  const start = performance.now();
  await program.ipc("get_world", { roomId: world.id });
  return performance.now() - start;
}

// "Restore as new world" on the backup's row of the world selector, named `name`, timed from the click on
// "Create and open recovered world" until the room drew the restored world.
async function timedRestore(page, sourceName, name) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const rows = page.locator('.vt-worlds[data-panel="worldSelector"] section[aria-label="Automatic world backups"] li');
  const row = rows.filter({ hasText: `${sourceName} · ` }).first();
  await row.waitFor({ timeout: STATE_WAIT_MS });
  await row.locator("button", { hasText: "Restore as new world" }).click();
  await row.locator("label", { hasText: "Name for the recovered world" }).locator("input").fill(name);
  const create = row.locator("button", {
    hasText: "Create and open recovered world",
  });
  const timed = await timedToFrame(
    page,
    "restore",
    "click",
    `${name} was restored from an automatic backup and opened.`,
    () => create.click(),
    "restore_world_backup",
  );
  if (timed === null) throw new Error(`no restore as ${name}`);
  return timed;
}

// "Import .vantarel or world.json" in the world selector, the package chosen in Documents, timed from the
// click on "Open" until the room drew the imported world.
async function timedImport(page, program, packageName) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const chooser = page.locator(".vt-page-chooser");
  await page
    .locator('.vt-worlds[data-panel="worldSelector"] button', {
      hasText: "Import .vantarel or world.json",
    })
    .click();
  await chooser.waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(
    async () => (await chooser.locator(".vt-page-chooser-location").innerText()) === program.documentsDir,
    STATE_WAIT_MS,
    "the chooser at Documents",
  );
  await chooser.locator(".vt-page-chooser-entry", { hasText: packageName }).click();
  const open = chooser.locator(".vt-actions button", { hasText: "Open" });
  await waitFor(() => open.isEnabled(), STATE_WAIT_MS, "the package chosen");
  const timed = await timedToFrame(
    page,
    "import",
    "click",
    "was imported and opened.",
    () => open.click(),
    "choose_and_import_world_package",
  );
  if (timed === null) throw new Error("no import");
  return timed;
}

// A package of a world of 30 files in 10 folders, each folder shown by a box, zipped as a user receives it.
function writeFoldersPackage(folder, name) {
  const sources = [];
  const objects = [];
  const tree = mkdtempSync(join(tmpdir(), "vantarel-bench-package-"));
  for (let n = 1; n <= 10; n += 1) {
    const archivePath = `content/f${n}/Folder ${n}`;
    mkdirSync(join(tree, archivePath), { recursive: true });
    for (let file = 1; file <= 3; file += 1)
      writeFileSync(join(tree, archivePath, `note ${n}-${file}.txt`), `Note ${file} of folder ${n}.\n`.repeat(20));
    sources.push({
      key: `f${n}`,
      displayName: `Folder ${n}`,
      kind: "directory",
      archivePath,
    });
    objects.push({
      ...gardenWorld().world.objects[0],
      key: `box-${n}`,
      sourceKey: `f${n}`,
      name: `Folder ${n}`,
      gridX: 4 + 4 * ((n - 1) % 5),
      gridZ: 8 + 6 * Math.floor((n - 1) / 5),
    });
  }
  writeFileSync(join(tree, "world.json"), JSON.stringify(gardenWorld({ name, sources, objects }), null, 2));
  const archive = join(folder, `${name}.vantarel`);
  execFileSync("zip", ["-q", "-X", "-r", archive, "world.json", "content"], {
    cwd: tree,
  });
  rmSync(tree, { recursive: true, force: true });
  return archive;
}

function filesNamed(root, ending) {
  return readdirSync(root, { recursive: true })
    .filter((name) => String(name).endsWith(ending))
    .map((name) => join(root, String(name)));
}

const sqlite = (file, sql) => execFileSync("sqlite3", [file, sql], { encoding: "utf8" });
const quoted = (text) => `'${text.replaceAll("'", "''")}'`;

// The plain copy of a backed-up world's rows: the sqlite3 shell attaches a copy of the backup file to a copy
// of the main database and, in one transaction, writes the snapshot room and every row of it in the tables
// that keep a room's rows as a new world (new ids, the same columns), then detaches.
function plainRestore(dataDir, backupId) {
  const dir = mkdtempSync(join(tmpdir(), "vantarel-bench-restore-"));
  const main = join(dir, "main.sqlite3");
  const backup = join(dir, "backups.sqlite3");
  sqlite(filesNamed(dataDir, "vantarel.sqlite3")[0], `.backup ${quoted(main)}`);
  sqlite(filesNamed(dataDir, "world-backups.sqlite3")[0], `.backup ${quoted(backup)}`);
  sqlite(main, "PRAGMA journal_mode = WAL;");
  const snapshotRoom = sqlite(
    backup,
    `SELECT snapshot_room_id FROM vantarel_world_backups WHERE id = ${quoted(backupId)}`,
  ).trim();
  const tables = sqlite(
    backup,
    "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name <> 'rooms' AND EXISTS " +
      "(SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'room_id') ORDER BY m.name",
  )
    .split("\n")
    .filter(Boolean);
  const columns = Object.fromEntries(
    ["rooms", ...tables].map((table) => [
      table,
      sqlite(main, `SELECT name FROM pragma_table_info(${quoted(table)}) ORDER BY cid`)
        .split("\n")
        .filter(Boolean),
    ]),
  );
  let round = 0;
  return {
    tables,
    dir,
    main,
    // The timed copy: one shell, the statements of one restore.
    copy() {
      round += 1;
      const world = `plain-${round}`;
      const select = (table) =>
        columns[table]
          .map((column) => {
            if (table === "rooms" && column === "id") return quoted(world);
            if (table === "rooms" && column === "name") return quoted(`Plain copy ${round}`);
            if (column === "room_id") return quoted(world);
            if (column === "id") return `${quoted(`${world}:`)} || id`;
            return column;
          })
          .join(", ");
      const statements = [
        `ATTACH DATABASE ${quoted(backup)} AS b;`,
        "PRAGMA synchronous = FULL;",
        "BEGIN IMMEDIATE;",
        `INSERT INTO main.rooms SELECT ${select("rooms")} FROM b.rooms WHERE id = ${quoted(snapshotRoom)};`,
        ...tables.map(
          (table) =>
            `INSERT INTO main.${table} SELECT ${select(table)} FROM b.${table} WHERE room_id = ${quoted(snapshotRoom)};`,
        ),
        "COMMIT;",
        "DETACH DATABASE b;",
      ].join(" ");
      const start = performance.now();
      sqlite(main, statements);
      return { took: performance.now() - start, world };
    },
  };
}

// How many rows of world `world` the tables hold in `file`: the restore and its plain copy wrote the same.
const census = (file, tables, world) =>
  tables
    .map((table) => `${table}=${sqlite(file, `SELECT COUNT(*) FROM ${table} WHERE room_id = ${quoted(world)}`).trim()}`)
    .join(" ");

function timedUnzip(archive) {
  const target = mkdtempSync(join(tmpdir(), "vantarel-bench-unzip-"));
  const start = performance.now();
  execFileSync("unzip", ["-q", archive, "-d", target]);
  const took = performance.now() - start;
  rmSync(target, { recursive: true, force: true });
  return took;
}

const range = (values, digits = 0) =>
  `${median(values).toFixed(digits)} ms (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

const CASES = (process.env.VANTAREL_SWITCH_CASES ?? "switch,restore,import").split(",");
const home = mkdtempSync(join(tmpdir(), "vantarel-bench-switch-"));
const options = { home, fullGraphics: true, fullResolution: true };
let program = await startProgram(options);
const browser = await openBrowser({ fullResolution: true });
try {
  writeDocuments(program.documentsDir);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("crash", () => console.log("the page crashed"));
  page.on("pageerror", (error) => console.log(`page error: ${error.message}`));
  const reopen = async () => {
    await page.goto(program.url);
    await openWorld(page);
    await firstRoomFrame(page, STATE_WAIT_MS);
  };
  await reopen();
  const worlds = await buildFolderWorld(page, program);
  const first = worlds.find((world) => !world.name.includes("Documents")) ?? worlds[0];
  const folder = worlds.find((world) => world !== first);
  console.log(`worlds: "${first.name}" and "${folder.name}"; load ${loadavg()[0].toFixed(1)}`);

  if (CASES.includes("switch")) {
    const switches = [];
    const settled = [];
    const anchors = [];
    for (let round = 1; round <= ROUNDS; round += 1) {
      await timedSwitch(page, first, { unlessShown: true });
      const timed = await timedSwitch(page, folder);
      switches.push(timed.took);
      settled.push(timed.settled);
      // The anchor with no page open: the same world's answer alone, from the first world.
      await page.goto("about:blank");
      await program.ipc("get_world", { roomId: first.id });
      anchors.push(await timedGetWorld(program, folder));
      await reopen();
      console.log(
        `round ${round}: switch ${switches.at(-1).toFixed(0)} ms (settled ${settled.at(-1).toFixed(0)}), get_world ${anchors.at(-1).toFixed(1)} ms` +
          ` (load ${loadavg()[0].toFixed(1)})`,
      );
    }
    const ratio = median(switches) / median(anchors);
    console.log(
      `world switch, key press to first frame: median ${median(switches).toFixed(0)} ms; get_world alone ` +
        `median ${median(anchors).toFixed(1)} ms; ratio ${ratio.toFixed(2)} (goal <= 2); settled ${range(settled)}, ` +
        `ratio ${(median(settled) / median(anchors)).toFixed(2)}`,
    );
  }

  if (CASES.includes("restore") || CASES.includes("import")) {
    // A normal close backs up the shown world: the folder world's backup is there when the program starts
    // again.
    await timedSwitch(page, folder, { unlessShown: true });
    await page.goto("about:blank");
    await program.stop();
    program = await startProgram(options);
    const backup = (await program.ipc("list_world_backups")).find((listed) => listed.sourceName === folder.name);
    if (!backup) throw new Error(`no backup of ${folder.name}`);
    const packageName = "Bench folders";
    const archive = writeFoldersPackage(program.documentsDir, packageName);
    const plain = plainRestore(program.dataDir, backup.id);
    const restores = { ours: [], settled: [], command: [], plain: [] };
    const imports = { ours: [], settled: [], command: [], unzip: [], getWorld: [] };
    await reopen();
    for (let round = 1; round <= ROUNDS; round += 1) {
      let restored = null;
      let imported = null;
      if (CASES.includes("restore")) {
        const timed = await timedRestore(page, folder.name, `Restored ${round}`);
        restores.ours.push(timed.took);
        restores.settled.push(timed.settled);
        restores.command.push(timed.command);
        restored = (await program.ipc("get_bootstrap")).bootstrap.room;
      }
      if (CASES.includes("import")) {
        const timed = await timedImport(page, program, packageName);
        imports.ours.push(timed.took);
        imports.settled.push(timed.settled);
        imports.command.push(timed.command);
        imported = (await program.ipc("get_bootstrap")).bootstrap.room;
      }
      // The anchors with no page open.
      await page.goto("about:blank");
      if (restored) {
        const copied = plain.copy();
        restores.plain.push(copied.took);
        if (round === 1) {
          const ours = census(plain.main, plain.tables, copied.world);
          const theirs = census(filesNamed(program.dataDir, "vantarel.sqlite3")[0], plain.tables, restored.id);
          console.log(`rows written: restore ${theirs}; plain copy ${ours}`);
        }
      }
      if (imported) {
        await program.ipc("get_world", { roomId: first.id });
        imports.unzip.push(timedUnzip(archive));
        imports.getWorld.push(await timedGetWorld(program, imported));
      }
      await reopen();
      console.log(
        `round ${round}:` +
          (restored
            ? ` restore ${restores.ours.at(-1).toFixed(0)} ms (settled ${restores.settled.at(-1).toFixed(0)}; its call answered at ${restores.command.at(-1)?.toFixed(0)}),` +
              ` plain copy ${restores.plain.at(-1).toFixed(1)} ms;`
            : "") +
          (imported
            ? ` import ${imports.ours.at(-1).toFixed(0)} ms (settled ${imports.settled.at(-1).toFixed(0)}; its call answered at ${imports.command.at(-1)?.toFixed(0)}),` +
              ` unzip ${imports.unzip.at(-1).toFixed(1)} + get_world ${imports.getWorld.at(-1).toFixed(1)} ms;`
            : "") +
          ` (load ${loadavg()[0].toFixed(1)})`,
      );
    }
    rmSync(plain.dir, { recursive: true, force: true });
    if (restores.ours.length)
      console.log(
        `restore, click to first frame: median ${range(restores.ours)}; its call ${range(restores.command)}; ` +
          `plain copy ${range(restores.plain, 1)}; ratio ${(median(restores.ours) / median(restores.plain)).toFixed(2)}, ` +
          `the call's ${(median(restores.command) / median(restores.plain)).toFixed(2)} (goal <= 2); settled ` +
          `${range(restores.settled)}, ratio ${(median(restores.settled) / median(restores.plain)).toFixed(2)}`,
      );
    if (imports.ours.length) {
      const anchor = median(imports.unzip.map((unzip, i) => unzip + imports.getWorld[i]));
      console.log(
        `import, click to first frame: median ${range(imports.ours)}; its call ${range(imports.command)}; ` +
          `unzip ${range(imports.unzip, 1)} + get_world ${range(imports.getWorld, 1)}; ratio ` +
          `${(median(imports.ours) / anchor).toFixed(2)}, the call's ${(median(imports.command) / anchor).toFixed(2)} (goal <= 2); ` +
          `settled ${range(imports.settled)}, ratio ${(median(imports.settled) / anchor).toFixed(2)}`,
      );
    }
  }
} catch (failure) {
  console.log(failure);
  process.exitCode = 1;
} finally {
  await browser.close();
  await program.stop();
  rmSync(home, { recursive: true, force: true });
}
