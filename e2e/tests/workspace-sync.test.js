// A light put into the shown world is published into the workspace folder as a change file by the
// synchronisation, the status in step afterwards; and a change file written by another device into the
// workspace folder is refused as corrupt without stopping the synchronisation.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  changeFiles,
  enterRoom,
  leaveRoom,
  waitFor,
  workspaceFolder,
  pageCalls,
} from "../support/room.js";

let room;
let program;
let page;

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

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
      STATE_WAIT_MS,
      "the change file of the new light",
    );
    assert.match(published.name, /^\d{20}-[0-9a-f-]{36}\.json$/);

    // Another device's file that is not a valid envelope is skipped, and the status says so.
    const stranger = join(root, ".vantarel", "changes", "cccccccc-0000-4000-8000-00000000000c");
    mkdirSync(stranger, { recursive: true });
    writeFileSync(join(stranger, "00000000000000000001-dddddddd-0000-4000-8000-00000000000d.json"), "{}");
    const after = await program.ipc("synchronize_portable_workspace");
    assert.equal(after.workspace.status, "workspace_metadata_is_invalid");
    assert.ok(after.skippedRecords >= 1);

    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "workspace-sync-published.png"), await page.screenshot());
  });
});
