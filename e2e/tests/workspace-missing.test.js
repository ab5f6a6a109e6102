// A workspace folder that is not there, as a user meets it: deleted, or on a drive that is not mounted.
// Started without it, the program says it could not open its workspace and serves nothing (no address
// line to open). When it goes away while the program runs, the commands that need it say the workspace is
// unavailable, nothing is made in its place, the rest keeps working (the room in the page included), and
// once the folder is back everything works again.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { firstPageCollectingErrors, openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld } from "../support/room.js";

const START_FAILED =
  "Vantarel could not start: Vantarel could not open or migrate its workspace. Existing files and the previous database were left intact.";
const UNAVAILABLE = "This workspace must be locally available and writable before Vantarel can use it.";

let home;
let program;
let browser;
const consoleErrors = [];
const workspace = () => join(home, "documents", "Vantarel");
const away = () => join(home, "Vantarel (unmounted)");

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  home = mkdtempSync(join(tmpdir(), "vantarel-e2e-missing-workspace-"));
  program = await startProgram({ home });
  await program.stop();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  rmSync(home, { recursive: true, force: true });
});

describe("a missing workspace folder", () => {
  it("at start-up: the start fails with its message and nothing is served or made", async () => {
    renameSync(workspace(), away());
    await assert.rejects(startProgram({ home }), (failure) => {
      assert.match(failure.message, /the program ended \(101\) before serving/);
      assert.ok(failure.message.includes(START_FAILED), failure.message);
      assert.doesNotMatch(failure.message, /Vantarel is serving on/);
      return true;
    });
    assert.ok(!existsSync(workspace()), "no empty folder was made in its place");
    renameSync(away(), workspace());
  });

  it("while running: what needs it says so, nothing is made in its place, the rest goes on", async () => {
    program = await startProgram({ home });
    const { room } = (await program.ipc("get_bootstrap")).bootstrap;
    browser = await openBrowser();
    const page = await firstPageCollectingErrors(browser, consoleErrors);
    await page.goto(program.url);
    await openWorld(page);

    renameSync(workspace(), away());
    const place = { roomId: room.id, gridX: 3, gridY: 0, gridZ: 3 };
    await assert.rejects(program.ipc("create_managed_folder_box", { name: "Made without it", ...place }), (failure) => {
      assert.equal(failure.record?.message, UNAVAILABLE);
      return true;
    });
    for (const [command, args] of [
      ["synchronize_managed_root", { forceRescan: true }],
      ["synchronize_portable_workspace", {}],
      ["get_world", { roomId: room.id, password: null }],
    ]) {
      await assert.rejects(program.ipc(command, args), (failure) => {
        assert.equal(failure.record?.message, UNAVAILABLE, command);
        return true;
      });
    }
    await assert.rejects(program.ipc("update_device_presence", { input: { x: 0, z: 0, yaw: 0, status: "active" } }));
    // What does not need the folder keeps working.
    const { walkSpeed } = await program.ipc("set_walk_speed", { walkSpeed: 6.5 });
    assert.equal(walkSpeed, 6.5);
    assert.ok((await program.ipc("get_startup_index")).worlds.length >= 1);
    await page.keyboard.press("KeyI");
    await page.locator('.vt-settings[data-panel="settings"]').waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "workspace-missing-running.png"), await page.screenshot());
    assert.ok(!existsSync(workspace()), "no empty folder was made in its place");

    // Back again (the drive mounted once more): the same change succeeds.
    renameSync(away(), workspace());
    const box = await program.ipc("create_managed_folder_box", { name: "Made with it", ...place });
    assert.equal(box.name, "Made with it");
    assert.ok(existsSync(join(workspace(), "Made with it")));
  });
});
