// What a folder holds on disk, in a form two states compare by: every path below it (with "/") to "dir",
// the SHA-256 of a file's bytes, or, for a ZIP, the tree it holds (so an archive compares by what it
// carries, not by its time stamps; a damaged one gives "broken zip").
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, lstatSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const digest = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The members of a ZIP as a tree ("dir" for a listed folder), or null when the archive does not read whole.
export function zipTree(file) {
  // An archive of nothing is its end record alone, which unzip reports as an error.
  const bytes = readFileSync(file);
  if (bytes.length === 22 && bytes.readUInt32LE(0) === 0x06054b50) return {};
  try {
    execFileSync("unzip", ["-tqq", file], { stdio: "pipe" });
    const names = execFileSync("unzip", ["-Z1", file], { stdio: "pipe" }).toString().split("\n").filter(Boolean);
    const tree = {};
    for (const name of names) {
      if (name.endsWith("/")) tree[name.slice(0, -1)] = "dir";
      else tree[name] = digest(execFileSync("unzip", ["-p", file, name], { stdio: "pipe", maxBuffer: 1 << 26 }));
    }
    return tree;
  } catch {
    return null;
  }
}

// Archives read once per version of the file (its inode, size and time), since reading one takes a
// program per member.
const archiveStates = new Map();

function fileState(path, stat) {
  if (!path.toLowerCase().endsWith(".zip")) return digest(readFileSync(path));
  const version = `${path}:${stat.ino}:${stat.size}:${stat.mtimeMs}`;
  if (!archiveStates.has(version)) {
    const tree = zipTree(path);
    archiveStates.set(version, tree ? `zip ${canonical(tree)}` : "broken zip");
  }
  return archiveStates.get(version);
}

// The tree below `root`, only the top-level entries `keep` accepts; links are kept as "link".
export function readTree(root, keep = () => true) {
  const tree = {};
  const walk = (folder, prefix) => {
    for (const name of readdirSync(folder).sort()) {
      if (!prefix && !keep(name)) continue;
      const path = join(folder, name);
      const relative = prefix ? `${prefix}/${name}` : name;
      const stat = lstatSync(path);
      if (stat.isSymbolicLink()) tree[relative] = "link";
      else if (stat.isDirectory()) {
        tree[relative] = "dir";
        walk(path, relative);
      } else tree[relative] = fileState(path, stat);
    }
  };
  if (existsSync(root)) walk(root, "");
  return tree;
}

// A tree as one text, keys in order.
export function canonical(tree) {
  return JSON.stringify(
    Object.keys(tree)
      .sort()
      .map((key) => [key, tree[key]]),
  );
}

// The part of `tree` below `path`, with paths relative to it.
export function subtree(tree, path) {
  const below = {};
  for (const [key, value] of Object.entries(tree))
    if (key.startsWith(`${path}/`)) below[key.slice(path.length + 1)] = value;
  return below;
}

// `tree` without `path` and everything below it.
export function without(tree, path) {
  return Object.fromEntries(Object.entries(tree).filter(([key]) => key !== path && !key.startsWith(`${path}/`)));
}

// `tree` with `path` and everything below it moved to `to`.
export function moved(tree, path, to) {
  const out = without(tree, path);
  out[to] = tree[path];
  for (const [key, value] of Object.entries(subtree(tree, path))) out[`${to}/${key}`] = value;
  return out;
}

// `tree` with `below` placed under `path` (a folder).
export function placed(tree, path, below) {
  const out = { ...tree, [path]: "dir" };
  for (const [key, value] of Object.entries(below)) out[`${path}/${key}`] = value;
  return out;
}

export const parentOf = (path) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");
export const baseName = (path) => path.slice(path.lastIndexOf("/") + 1);

// The top-level-or-deeper entries of `after` that `before` lacks and whose parent `before` has: the roots of
// what was added.
export function addedRoots(before, after) {
  return Object.keys(after).filter((key) => !(key in before) && (parentOf(key) === "" || parentOf(key) in before));
}
