// What a stopped or killed program left in its data folder, checked before anything opens it again.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

export function filesBelow(directory, test) {
  const found = [];
  for (const entry of readdirSync(directory)) {
    const path = join(directory, entry);
    if (statSync(path).isDirectory()) found.push(...filesBelow(path, test));
    else if (test(entry)) found.push(path);
  }
  return found;
}

// Every database passes `PRAGMA integrity_check`.
export function checkDatabases(dataDir) {
  const databases = filesBelow(dataDir, (name) => name.endsWith(".sqlite3"));
  assert.ok(databases.length > 0, "no database in the data folder");
  for (const database of databases) {
    const answer = execFileSync("sqlite3", ["-readonly", database, "PRAGMA integrity_check;"]).toString().trim();
    assert.equal(answer, "ok", `integrity_check of ${database}`);
  }
}

// Every JSON file reads whole.
export function checkJsonFiles(dataDir) {
  for (const file of filesBelow(dataDir, (name) => name.endsWith(".json"))) {
    assert.doesNotThrow(() => JSON.parse(readFileSync(file, "utf8")), `${file} is not whole`);
  }
}

// Every line of every JSON-lines log below `directory` reads whole: a record that could not be written
// whole leaves nothing, so the next one starts on a line of its own.
export function checkLogLines(directory) {
  for (const file of filesBelow(directory, (name) => name.endsWith(".jsonl"))) {
    const lines = readFileSync(file, "utf8").split("\n");
    assert.equal(lines.pop(), "", `${file} ends with a whole line`);
    lines.forEach((line, at) => assert.doesNotThrow(() => JSON.parse(line), `line ${at + 1} of ${file} is not whole`));
  }
}
