// The starter world exported with its folders and files, as a user does it from the world selector:
// the workspace folder it shows travels with the user's content only, so the archive's entry list holds
// no reserved metadata folder and no Trash (deleted files included), and the package imported again
// comes back as a copy on disk without a nested workspace.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, waitFor, drawnFrame, openRoomPage, leaveRoom } from "../support/room.js";

let program;
let browser;
let page;
let work;
let worldName;
let workspace;
const consoleErrors = [];

const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const notices = () => page.locator(".vt-notices");
const exportPanel = () => page.locator(`form[aria-label="Export ${worldName}"]`);
const zipListing = (file) => execFileSync("unzip", ["-Z1", file], { encoding: "utf8" }).trim().split("\n");
const ownFolder = (name) => [".vantarel", "trash", "local-worlds"].includes(name.toLowerCase());

async function openSelector() {
  if ((await selector().count()) === 0) await page.keyboard.press("KeyQ");
  await selector().waitFor({ timeout: STATE_WAIT_MS });
}

// Every path below `top`, relative, folders ending in "/".
function listTree(top, prefix = "") {
  const out = [];
  for (const entry of readdirSync(join(top, prefix), { withFileTypes: true })) {
    const relative = prefix + entry.name;
    out.push(entry.isDirectory() ? `${relative}/` : relative);
    if (entry.isDirectory()) out.push(...listTree(top, `${relative}/`));
  }
  return out.sort();
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "vantarel-workspace-export-"));
  program = await startProgram({ args: ["--test-hooks"] });
  const { bootstrap } = await program.ipc("get_bootstrap");
  worldName = bootstrap.room.name;
  workspace = join(program.documentsDir, "Vantarel");
  ({ browser, page } = await openRoomPage(program, consoleErrors));
});

after(async () => {
  await leaveRoom({ browser, program });
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("exporting the starter world with its folders and files", () => {
  it("carries no metadata folder and no Trash, and imports back without them", async () => {
    // A file of the user's and a deleted one in the workspace's Trash, beside its metadata folder.
    assert.ok(existsSync(join(workspace, ".vantarel")), "the workspace has its metadata folder");
    mkdirSync(join(workspace, "Trash"), { recursive: true });
    writeFileSync(join(workspace, "Trash", "deleted.txt"), "deleted\n");
    const { bootstrap } = await program.ipc("get_bootstrap");
    const rootBox = bootstrap.boxes.find((box) => box.managed && box.sourceKind === "directory");
    assert.ok(rootBox, "the starter world shows a folder of the workspace");

    await openSelector();
    await page.locator(`button[aria-label="Export ${worldName}"]`).click();
    await exportPanel().waitFor({ timeout: STATE_WAIT_MS });
    await exportPanel().locator("label", { hasText: "Include folders and files" }).locator("input").check();
    const file = join(work, "Starter.vantarel");
    await program.scriptDialogs([{ kind: "saveFile", path: file }]);
    await exportPanel().locator("button", { hasText: "Save Vantarel world" }).click();
    await notices()
      .filter({ hasText: `${worldName} was exported as Starter.vantarel.` })
      .waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "workspace-exported.png"), await page.screenshot());

    // content/<source key>/<source name>/<entry>...: no entry of a source is one of the workspace's own.
    const entries = zipListing(file);
    const content = entries.filter((entry) => entry.startsWith("content/"));
    assert.ok(content.length > 0, entries.join(", "));
    const own = content.filter((entry) =>
      entry
        .split("/")
        .slice(3)
        .some((part) => ownFolder(part)),
    );
    assert.deepEqual(own, [], "no metadata folder and no Trash travel");
    assert.ok(!content.some((entry) => entry.endsWith("deleted.txt")), "no deleted file travels");
    assert.ok(
      content.some((entry) => entry.endsWith("/Example note.md")),
      content.join(", "),
    );

    const before = new Set(readdirSync(workspace));
    await openSelector();
    await program.scriptDialogs([{ kind: "file", path: file }]);
    await selector().locator("button", { hasText: "Import .vantarel or world.json" }).click();
    const imported = await waitFor(
      async () => readdirSync(workspace).find((name) => !before.has(name) && !name.startsWith(".")) ?? null,
      STATE_WAIT_MS,
      "the imported world's folder",
    );
    await waitFor(
      async () => (await program.ipc("get_bootstrap")).bootstrap.room.name !== worldName,
      STATE_WAIT_MS,
      "the imported world to open",
    );
    const copy = listTree(join(workspace, imported));
    assert.ok(
      copy.some((path) => path.endsWith("/Example note.md")),
      copy.join(", "),
    );
    assert.deepEqual(
      copy.filter((path) => path.split("/").some((part) => ownFolder(part))),
      [],
      `the copy holds no nested workspace: ${copy.join(", ")}`,
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "workspace-export-imported.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
