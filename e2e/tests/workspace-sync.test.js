// A light put into the shown world is published into the workspace folder as a change file by the
// synchronisation, the status in step afterwards; a change file written by another device into the
// workspace folder is refused as corrupt without stopping the synchronisation; and a publication the
// workspace folder cannot take is told with its error until the background synchronisation gets it out.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, enterRoom, leaveRoom, SETTLE_MS, waitFor, workspaceFolder } from "../support/room.js";

let room;
let program;
let page;
let ownDevice;

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

// Every change file of every device folder, read as JSON.
function changeFiles(root) {
  const changes = join(root, ".vantarel", "changes");
  const out = [];
  for (const device of readdirSync(changes)) {
    for (const name of readdirSync(join(changes, device))) {
      if (name.endsWith(".json")) out.push({ device, name, text: readFileSync(join(changes, device, name), "utf8") });
    }
  }
  return out;
}

describe("the portable workspace synchronisation", () => {
  it("publishes a new light and reports the workspace in step", async () => {
    const root = workspaceFolder(program.documentsDir);
    assert.ok(root, "the workspace folder exists");
    const state = await program.ipc("get_bootstrap");
    const light = await program.ipc("add_plan_light", { roomId: state.bootstrap.room.id, gridX: 1, gridZ: 1 });
    const lightId = light.id ?? light.light?.id ?? JSON.stringify(light);

    const result = await program.ipc("synchronize_portable_workspace");
    assert.equal(typeof result.publishedOperations, "number");
    assert.equal(result.workspace.status, "up_to_date");
    const published = await waitFor(
      async () => changeFiles(root).find((file) => file.text.includes(String(lightId).slice(0, 36))) ?? null,
      20000,
      "the change file of the new light",
    );
    assert.match(published.name, /^\d{20}-[0-9a-f-]{36}\.json$/);
    ownDevice = published.device;

    // Another device's file that is not a valid envelope is skipped, and the status says so.
    const stranger = join(root, ".vantarel", "changes", "cccccccc-0000-4000-8000-00000000000c");
    mkdirSync(stranger, { recursive: true });
    writeFileSync(join(stranger, "00000000000000000001-dddddddd-0000-4000-8000-00000000000d.json"), "{}");
    const after = await program.ipc("synchronize_portable_workspace");
    assert.equal(after.workspace.status, "workspace_metadata_is_invalid");
    assert.ok(after.skippedRecords >= 1);

    await page.waitForTimeout(SETTLE_MS);
    writeFileSync(join(artifacts, "workspace-sync-published.png"), await page.screenshot());
  });

  it("tells a publication that fails in the background and sends it once the folder takes it", async () => {
    assert.ok(ownDevice, "the first test found this device's folder");
    const root = workspaceFolder(program.documentsDir);
    const own = join(root, ".vantarel", "changes", ownDevice);
    // The other device's damaged file of the first test is gone: its notice leaves the stage.
    rmSync(join(root, ".vantarel", "changes", "cccccccc-0000-4000-8000-00000000000c"), { recursive: true });
    const invalid = "Invalid workspace metadata was skipped. The last valid local world remains intact.";
    // A file where this device's change folder belongs: no change file can be written there.
    renameSync(own, `${own}.aside`);
    writeFileSync(own, "not a folder");
    const state = await program.ipc("get_bootstrap");
    const light = await program.ipc("add_plan_light", { roomId: state.bootstrap.room.id, gridX: 2, gridZ: 1 });
    const lightId = String(light.id ?? light.light?.id).slice(0, 36);
    // The change in the folder starts a background pass, which fails: the status it left and its error.
    const notice = await waitFor(
      async () => {
        const text = (
          await page
            .locator(".vt-notices")
            .innerText()
            .catch(() => "")
        ).trim();
        return text.length > 0 && !text.includes(invalid) ? text : null;
      },
      30000,
      "the notice of the failed publication",
    );
    writeFileSync(join(artifacts, "workspace-sync-failed.png"), await page.screenshot());
    // The error of a folder that is not there as it must be.
    assert.equal(notice, "The registered source is currently unavailable.");

    // The folder can take it again: the next pass publishes the light and the notice goes.
    rmSync(own);
    renameSync(`${own}.aside`, own);
    writeFileSync(join(root, ".vantarel", "nudge.txt"), "a change in the folder");
    await waitFor(
      async () => changeFiles(root).find((file) => file.device === ownDevice && file.text.includes(lightId)) ?? null,
      90000,
      "the change file of the light once the folder takes it",
    );
    await waitFor(
      async () =>
        (
          await page
            .locator(".vt-notices")
            .innerText()
            .catch(() => "")
        ).includes(notice)
          ? null
          : true,
      30000,
      "the failure notice gone",
    );
    writeFileSync(join(artifacts, "workspace-sync-recovered.png"), await page.screenshot());
  });
});
