// The kill test's changes that reach the disk outside the databases: real managed items (folders and
// text files made, renamed, moved, copied, moved to the trash, folders copied, zipped and unzipped), world
// packages imported and exported, and the workspace synchronisation. Each change reads the disk before it
// is sent and says which states may follow; once answered, the disk must show one of them. After a kill
// the disk must show what was acknowledged, or the change in flight whole.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";

import {
  addedRoots,
  baseName,
  canonical,
  moved,
  parentOf,
  placed,
  readTree,
  subtree,
  without,
  zipTree,
} from "./diskTree.js";
import { workspaceFolder } from "./room.js";
import { GARDEN_NOTE } from "./worldPackage.js";

// The stream's own top-level items begin with "K"; the workspace folder's other entries are the program's.
const ownItem = (name) => name.startsWith("K");
const IMPORTED_WORLD = /^Garden room \(imported( \d+)?\)$/;
const IMPORTED_FOLDER = "Imported world - Garden room - ";
// The package an export writes beside its destination before it takes the destination's name.
const EXPORT_PARTIAL = /^\..+\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.partial$/;
const digest = (text) => createHash("sha256").update(text).digest("hex");
const same = (a, b) => canonical(a) === canonical(b);

export function newDiskModel() {
  // `refusals`: the export's error answers, printed at the end.
  return { root: null, worldId: null, lab: {}, imports: 0, exports: new Map(), refusals: [] };
}

export const readLab = (root) => readTree(root, ownItem);

// `after` holds exactly one new entry beside `path` (a sibling, or at the top when `path` is top-level),
// holding what `expected` says, and nothing else changed.
function oneNewSibling(before, after, path, expected) {
  const roots = addedRoots(before, after);
  if (roots.length !== 1 || parentOf(roots[0]) !== parentOf(path)) return false;
  return same(without(after, roots[0]), before) && expected(after, roots[0]);
}

const sameSubtree = (tree, path, source) => tree[path] === source.kind && same(subtree(tree, path), source.below);

// An archive of folder `name` holds its tree, with or without the folder itself at its top.
function archivesFolder(state, name, below) {
  if (!state?.startsWith("zip ")) return false;
  const held = Object.fromEntries(JSON.parse(state.slice(4)));
  return same(held, below) || same(held, placed({}, name, below));
}

// A folder view lists what the folder holds on disk: its folders and its files by name, on one page.
function checkListing(view, tree, folder) {
  const children = Object.entries(subtree(tree, folder)).filter(([key]) => !key.includes("/"));
  const names = (entries) => entries.map((entry) => entry.name).sort();
  const shown = { folders: names(view.folders), files: names(view.files) };
  const held = {
    folders: children
      .filter(([, state]) => state === "dir")
      .map(([name]) => name)
      .sort(),
    files: children
      .filter(([, state]) => state !== "dir")
      .map(([name]) => name)
      .sort(),
  };
  assert.deepEqual(shown, held, `the view of ${folder} lists what it holds`);
  assert.equal(view.pageCount, 1, "a small folder lists on one page");
}

// The view of the folder at `path` below a box's folder, opened from the box as a user does, one folder
// at a time (a view's identifiers replace the previous view's); each view on the way is checked against
// `tree`.
async function navigate(program, box, tree, path) {
  let view = await program.ipc("get_folder_view", { boxId: box.id, directoryId: null, page: null });
  let at = box.name;
  checkListing(view, tree, at);
  for (const name of path ? path.split("/") : []) {
    const folder = view.folders.find((entry) => entry.name === name);
    view = await program.ipc("get_folder_view", { boxId: box.id, directoryId: folder.id, page: null });
    at = `${at}/${name}`;
    checkListing(view, tree, at);
  }
  return view;
}

// Every folder of every folder box opened and checked against what the disk holds.
async function checkViews(program, boxes, tree) {
  for (const box of boxes) {
    if (tree[box.name] !== "dir") continue;
    const below = subtree(tree, box.name);
    for (const path of ["", ...Object.keys(below).filter((key) => below[key] === "dir")])
      await navigate(program, box, tree, path);
  }
}

// The stream's boxes in its world whose item is on disk: folders and ZIP files, by name.
async function labBoxes(program, disk, lab) {
  const opened = await program.ipc("get_world", { roomId: disk.worldId, password: null });
  return opened.bootstrap.boxes.filter((box) => box.managed && ownItem(box.name) && box.name in lab);
}

// One change below the workspace folder. Sets `flight` (the command and the states it may leave) before
// sending it; gives nothing when there was nothing to do it on.
export async function managedChange(program, disk, random, tag, setFlight) {
  const pick = (items) => items[Math.floor(random() * items.length)];
  const before = readLab(disk.root);
  const boxes = await labBoxes(program, disk, before);
  const folders = boxes.filter((box) => box.sourceKind === "directory" && before[box.name] === "dir");
  const archives = boxes.filter((box) => box.sourceKind === "file" && before[box.name]?.startsWith("zip "));
  const choice = random();
  // A refusal (an error answer, not a dropped connection) changes nothing.
  const send = async (command, args, accept) => {
    setFlight({ command, accept });
    let answer;
    try {
      answer = await program.ipc(command, args);
    } catch (error) {
      if (!error.record) throw error;
      assert.ok(same(readLab(disk.root), before), `the refused ${command} (${error.message}) changed the disk`);
      return null;
    }
    const after = readLab(disk.root);
    assert.ok(accept(after), `${command} ${JSON.stringify(args)} left ${canonical(after)} from ${canonical(before)}`);
    disk.lab = after;
    return answer;
  };
  if (choice < 0.12 || folders.length === 0) {
    const name = `K${tag}`;
    const cell = { gridX: 1 + Math.floor(random() * 10), gridY: 0, gridZ: 1 + Math.floor(random() * 10) };
    const expected = { ...before, [name]: "dir" };
    return send("create_managed_folder_box", { name, roomId: disk.worldId, ...cell }, (t) => same(t, expected));
  }
  if (choice < 0.22) {
    const box = pick(folders);
    return send("copy_managed_box", { id: box.id, revision: box.revision }, (t) =>
      oneNewSibling(before, t, box.name, (after, r) =>
        sameSubtree(after, r, { kind: "dir", below: subtree(before, box.name) }),
      ),
    );
  }
  if (choice < 0.32) {
    const box = pick(folders);
    const below = subtree(before, box.name);
    return send("create_zip_from_managed_box", { id: box.id, revision: box.revision }, (t) =>
      oneNewSibling(before, t, box.name, (after, r) => r.endsWith(".zip") && archivesFolder(after[r], box.name, below)),
    );
  }
  if (choice < 0.4 && archives.length > 0) {
    const box = pick(archives);
    return send("extract_zip_to_managed_box", { id: box.id, revision: box.revision }, (t) =>
      oneNewSibling(before, t, box.name, (after, r) => {
        if (after[r] !== "dir") return false;
        const made = `zip ${canonical(subtree(after, r))}`;
        return made === before[box.name] || archivesFolder(before[box.name], baseName(r), subtree(after, r));
      }),
    );
  }
  // Inside one folder box, acting on what the view of one of its folders lists.
  const box = pick(folders);
  const below = subtree(before, box.name);
  const directories = ["", ...Object.keys(below).filter((key) => below[key] === "dir")];
  const items = Object.keys(below);
  const inBox = (relative) => (relative ? `${box.name}/${relative}` : box.name);
  if (choice < 0.52 || items.length === 0) {
    const folder = inBox(pick(directories));
    const view = await navigate(program, box, before, folder.slice(box.name.length + 1));
    if (random() < 0.5) {
      const name = `d${tag}`;
      const expected = { ...before, [`${folder}/${name}`]: "dir" };
      return send("create_managed_folder", { boxId: box.id, directoryId: view.directoryId, name }, (t) =>
        same(t, expected),
      );
    }
    const name = `t${tag}.txt`;
    const content = `Written by the kill test (${tag}).\n`.repeat(1 + Math.floor(random() * 200));
    const expected = { ...before, [`${folder}/${name}`]: digest(content) };
    return send("create_managed_file", { boxId: box.id, directoryId: view.directoryId, name, content }, (t) =>
      same(t, expected),
    );
  }
  const item = pick(items);
  const path = inBox(item);
  const view = await navigate(program, box, before, parentOf(item));
  const kind = before[path] === "dir" ? "directory" : "file";
  const entry = (kind === "directory" ? view.folders : view.files).find((listed) => listed.name === baseName(item));
  const at = { id: entry.id, kind };
  if (choice < 0.64) {
    const newName = kind === "file" ? `r${tag}.txt` : `r${tag}`;
    const expected = moved(before, path, `${parentOf(path)}/${newName}`);
    return send("rename_managed_entry", { boxId: box.id, entryId: entry.id, kind, newName }, (t) => same(t, expected));
  }
  if (choice < 0.76) {
    // Into a folder beside it, or up into a folder on the way to it (the view's breadcrumbs).
    const targets = view.folders
      .filter((folder) => folder.name !== baseName(item))
      .map((folder) => ({ id: folder.id, path: `${parentOf(path)}/${folder.name}` }));
    const above = parentOf(item) ? parentOf(item).split("/") : [];
    if (view.breadcrumbs.length === above.length + 1) {
      for (let depth = 0; depth < above.length; depth++)
        targets.push({ id: view.breadcrumbs[depth].id, path: inBox(above.slice(0, depth).join("/")) });
    }
    const free = targets.filter((target) => !(`${target.path}/${baseName(path)}` in before));
    if (free.length === 0) return null;
    const target = pick(free);
    const expected = moved(before, path, `${target.path}/${baseName(path)}`);
    return send(
      "move_managed_entry",
      { boxId: box.id, entryId: entry.id, kind, destinationDirectoryId: target.id },
      (t) => same(t, expected),
    );
  }
  if (choice < 0.88) {
    const source = { kind: before[path], below: subtree(before, path) };
    return send("copy_managed_entries", { boxId: box.id, selections: [at] }, (t) =>
      oneNewSibling(before, t, path, (after, r) => sameSubtree(after, r, source)),
    );
  }
  const expected = without(before, path);
  return send("delete_managed_entries", { boxId: box.id, selections: [at] }, (t) => same(t, expected));
}

// A world package imported through the (scripted) file dialog; its world is entered by the caller.
export async function importPackage(program, disk, packagePath, setFlight) {
  setFlight({ command: "choose_and_import_world_package" });
  await program.scriptDialogs([{ kind: "file", path: packagePath }]);
  const answer = await program.ipc("choose_and_import_world_package");
  assert.match(answer.bootstrap.room.name, IMPORTED_WORLD);
  disk.imports += 1;
  return answer;
}

// A world exported through the (scripted) save dialog into `folder`.
export async function exportWorld(program, disk, folder, roomId, random, tag, setFlight) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `e${tag}.vantarel`);
  setFlight({ command: "choose_and_export_world_package", path });
  await program.scriptDialogs([{ kind: "saveFile", path }]);
  let summary;
  try {
    summary = await program.ipc("choose_and_export_world_package", {
      roomId,
      password: null,
      includeSources: random() < 0.5,
      includeGuide: false,
    });
  } catch (error) {
    // A refusal writes nothing.
    if (!error.record) throw error;
    assert.ok(!existsSync(path), `the refused export left ${path}`);
    disk.refusals.push(`export: ${error.record.message}`);
    return;
  }
  assert.equal(summary.fileName, baseName(path));
  disk.exports.set(path, packageState(path));
  assert.ok(disk.exports.get(path), `the exported ${path} reads whole`);
}

// A package file as it reads: a whole ZIP or world.json, or null.
function packageState(path) {
  if (!existsSync(path)) return null;
  const tree = zipTree(path);
  if (tree) return canonical(tree);
  try {
    return `json ${digest(JSON.stringify(JSON.parse(readFileSync(path, "utf8"))))}`;
  } catch {
    return null;
  }
}

// What the killed program left outside the databases, read once it runs again (its start-up clean-up done).
// `certain` is false when the model was not known (the first start, or a kill during an undo).
export async function verifyDisk(program, disk, index, flight, certain) {
  disk.root ??= workspaceFolder(program.documentsDir);
  assert.ok(disk.root, "the workspace folder exists");
  const staging = join(disk.root, ".vantarel", "staging");
  if (existsSync(staging)) {
    const left = readdirSync(staging).filter((name) => name.startsWith("op-"));
    assert.deepEqual(left, [], "the start-up removed what the killed operations staged");
  }
  const lab = readLab(disk.root);
  if (certain) {
    const here = flight?.accept && !same(lab, disk.lab) ? flight.accept(lab) : same(lab, disk.lab);
    assert.ok(here, `the workspace folder holds ${canonical(lab)}, acknowledged ${canonical(disk.lab)}`);
  }
  disk.lab = lab;
  if (disk.worldId) await checkViews(program, await labBoxes(program, disk, lab), lab);

  // Each imported world stands whole beside its folder of files; a world without its folder or the
  // reverse would be half an import.
  const imported = index.worlds.filter((world) => IMPORTED_WORLD.test(world.name));
  const folders = readdirSync(disk.root).filter((name) => name.startsWith(IMPORTED_FOLDER));
  for (const folder of folders) {
    assert.equal(
      readFileSync(join(disk.root, folder, GARDEN_NOTE.path), "utf8"),
      GARDEN_NOTE.text,
      `${folder} is whole`,
    );
  }
  assert.equal(folders.length, imported.length, `imported worlds ${imported.length}, their folders ${folders.length}`);
  if (certain) {
    const inFlight = flight?.command === "choose_and_import_world_package" ? 1 : 0;
    assert.ok(
      imported.length === disk.imports || imported.length === disk.imports + inFlight,
      `${imported.length} imported worlds, ${disk.imports} acknowledged`,
    );
  }
  disk.imports = imported.length;
  for (const world of imported) {
    const opened = await program.ipc("get_world", { roomId: world.id, password: null });
    // Its walls are the stream's to change; its box stays.
    assert.ok(
      opened.bootstrap.boxes.some((box) => box.name === "Garden notes"),
      `${world.name} has its box`,
    );
  }

  // Every acknowledged export reads as it did; the one in flight is whole or absent, and no package a
  // killed export was writing is left beside them.
  for (const [path, state] of disk.exports) assert.equal(packageState(path), state, `${path} after the kill`);
  if (flight?.command === "choose_and_export_world_package" && existsSync(flight.path))
    assert.ok(packageState(flight.path), `${flight.path} is whole or absent`);
  const exportFolders = new Set([...disk.exports.keys(), ...(flight?.path ? [flight.path] : [])].map(dirname));
  for (const folder of exportFolders) {
    const partials = existsSync(folder) ? readdirSync(folder).filter((name) => EXPORT_PARTIAL.test(name)) : [];
    assert.deepEqual(partials, [], `the start-up removed the partial packages in ${folder}`);
  }

  // The change, checkpoint and asset folders hold only whole files under their final names (temporary
  // files live in the device's own temporary folder, which the program sweeps).
  const metadata = join(disk.root, ".vantarel");
  const filesIn = (folder) => (existsSync(folder) ? readdirSync(folder).map((name) => join(folder, name)) : []);
  const perDevice = (kind) => filesIn(join(metadata, kind)).flatMap(filesIn);
  for (const file of [...perDevice("changes"), ...perDevice("checkpoints")]) {
    assert.ok(file.endsWith(".json"), `${file} is a document under its final name`);
    assert.doesNotThrow(() => JSON.parse(readFileSync(file, "utf8")), `${file} is whole`);
  }
  for (const file of filesIn(join(metadata, "assets", "sha256")))
    assert.equal(createHash("sha256").update(readFileSync(file)).digest("hex"), baseName(file), `${file} is whole`);
  await synchronize(program, "after a restart");
}

// The workspace synchronised and found in step.
export async function synchronize(program, when) {
  const synchronized = await program.ipc("synchronize_portable_workspace");
  assert.equal(typeof synchronized.publishedOperations, "number");
  assert.equal(
    synchronized.workspace.status,
    "up_to_date",
    `the synchronisation ${when}: ${JSON.stringify(synchronized.workspace)}`,
  );
}
