// Closing the window as a user does, on the loopback host: the host's close request reaches the page
// (the test hook sends what the desktop window sends when its close button is pressed), the page saves
// and publishes its session and asks the core to close the window; the core synchronises, checkpoints
// and marks the device offline, answers, and the host stops serving, which ends the program. A light put
// into the world just before is then in a change file of the workspace folder.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, waitFor, workspaceFolder } from "../support/room.js";

let home;
let program;
let browser;
let page;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  home = mkdtempSync(join(tmpdir(), "vantarel-e2e-close-"));
  program = await startProgram({ args: ["--test-hooks"], home });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

// The JSON files of this device's folder of one kind ("changes", "checkpoints") in the workspace folder.
function deviceDocuments(root, kind) {
  const folder = join(root, ".vantarel", kind);
  if (!existsSync(folder)) return [];
  const out = [];
  for (const device of readdirSync(folder)) {
    for (const name of readdirSync(join(folder, device))) {
      if (name.endsWith(".json")) out.push({ device, name, text: readFileSync(join(folder, device, name), "utf8") });
    }
  }
  return out;
}

function ended(pid) {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
}

describe("closing the window", () => {
  it("publishes the world's last change, checkpoints, marks the device offline and ends the program", async () => {
    const root = workspaceFolder(program.documentsDir);
    assert.ok(root, "the workspace folder exists");
    const state = await program.ipc("get_bootstrap");
    const world = state.bootstrap.room.id;
    // What the floor plan's light tool asks. The background synchronisation's first pass after the start
    // (on a loaded machine it can come after the world opened) publishes what was changed before it ran;
    // after it, nothing runs before the close for a minute. A light seen unpublished is the close's to
    // publish: lights are added until one is.
    let light = null;
    for (let k = 0; k < 10 && !light; k += 1) {
      await program.ipc("add_plan_light", { roomId: world, gridX: 2 + 2 * k, gridZ: 2 });
      const lights = (await program.ipc("get_bootstrap")).bootstrap.floorPlan.lights;
      const added = lights.find((l) => l.gridX === 2 + 2 * k && l.gridZ === 2);
      assert.ok(added, JSON.stringify(lights));
      if (!deviceDocuments(root, "changes").some((file) => file.text.includes(added.id))) light = added;
    }
    assert.ok(light, "a light stays unpublished until the close");
    const checkpointsBefore = deviceDocuments(root, "checkpoints").length;
    writeFileSync(join(artifacts, "window-close-before.png"), await page.screenshot());

    // The user closes the window.
    const requested = await fetch(`${program.origin}/test/close-request`, {
      method: "POST",
      headers: { "X-Vantarel-Token": program.token },
    });
    assert.equal(requested.status, 200);
    await waitFor(async () => ended(program.pid), STATE_WAIT_MS, "the program to end after the window closed");
    writeFileSync(join(artifacts, "window-close-after.png"), await page.screenshot());

    const published = deviceDocuments(root, "changes").find((file) => file.text.includes(light.id));
    assert.ok(published, "a change file of this device names the new light");
    const device = published.device;
    assert.equal(deviceDocuments(root, "checkpoints").length, checkpointsBefore + 1);
    const presence = JSON.parse(readFileSync(join(root, ".vantarel", "device-state", device, "presence.json"), "utf8"));
    assert.equal(presence.status, "offline");
    // The page's flush and the close published the shown world's session.
    assert.ok(existsSync(join(root, ".vantarel", "device-state", device, "sessions", `${world}.json`)));
    assert.doesNotMatch(program.output(), /portable_workspace\.application_close_sync_and_checkpoint/);
  });
});
