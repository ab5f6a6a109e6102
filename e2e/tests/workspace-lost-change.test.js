// Another device's change file names a change of a third device ("Laptop") whose file is not in the
// workspace folder: the synchronisation waits for it and says so, and after ten minutes the workspace
// card in the settings says in words what it waits for and since when.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { sealEnvelope } from "../support/changeEnvelopes.js";
import { STATE_WAIT_MS, artifacts, enterRoom, leaveRoom, openPanelByKey, workspaceFolder } from "../support/room.js";

let room;
let program;
let page;

const workspaceCard = () =>
  page.locator('.vt-settings[data-panel="settings"] section[aria-label="Vantarel workspace"]');

before(async () => {
  room = await enterRoom();
  ({ program, page } = room);
});

after(() => leaveRoom(room));

describe("a change file that names a change whose file is gone", () => {
  it("is waited for, and the workspace card says what for and since when after ten minutes", async () => {
    const root = workspaceFolder(program.documentsDir);
    assert.ok(root, "the workspace folder exists");
    const metadata = join(root, ".vantarel");
    const workspaceId = JSON.parse(readFileSync(join(metadata, "workspace.json"), "utf8")).workspaceId;
    const state = await program.ipc("get_bootstrap");
    await program.ipc("add_plan_light", {
      roomId: state.bootstrap.room.id,
      gridX: 2,
      gridZ: 2,
    });
    await program.ipc("synchronize_portable_workspace");
    const changes = join(metadata, "changes");
    const published = readdirSync(changes)
      .flatMap((device) =>
        readdirSync(join(changes, device)).map((name) => JSON.parse(readFileSync(join(changes, device, name), "utf8"))),
      )
      .sort((a, b) => b.lamportClock - a.lamportClock)[0];
    assert.ok(published, "this device published its light");

    // The laptop tells its name in its device folder; its change file is gone.
    const laptop = randomUUID();
    mkdirSync(join(metadata, "device-state", laptop), { recursive: true });
    writeFileSync(
      join(metadata, "device-state", laptop, "device.json"),
      JSON.stringify({
        format: "vantarel.device-profile",
        formatVersion: 1,
        workspaceId,
        deviceId: laptop,
        deviceName: "Laptop",
        appVersion: "1.0.0",
        avatarColor: "#336699",
        updatedAt: new Date().toISOString(),
      }),
    );
    // A third device's change that had taken in the laptop's first change.
    const other = randomUUID();
    const envelope = sealEnvelope({
      ...published,
      operationId: randomUUID(),
      deviceId: other,
      sequence: 1,
      lamportClock: published.lamportClock + 2,
      vectorClock: { ...published.vectorClock, [laptop]: 1, [other]: 1 },
      createdAt: new Date().toISOString(),
    });
    mkdirSync(join(changes, other), { recursive: true });
    writeFileSync(
      join(changes, other, `00000000000000000001-${envelope.operationId}.json`),
      JSON.stringify(envelope, null, 2),
    );

    const waiting = await program.ipc("synchronize_portable_workspace");
    assert.equal(waiting.workspace.status, "applying_changes");
    assert.equal(waiting.workspace.waitingFor?.deviceId, laptop);
    assert.equal(waiting.workspace.waitingFor?.deviceName, "Laptop");
    assert.equal(waiting.workspace.waitingFor?.sequence, 1);
    const since = waiting.workspace.waitingFor.since;
    assert.ok(Math.abs(since - Date.now()) < 120_000, `the wait began now (${since})`);

    // Within the first ten minutes the card shows the state only.
    await openPanelByKey(page, "KeyI", "settings");
    await workspaceCard().waitFor({ timeout: STATE_WAIT_MS });
    await workspaceCard().getByRole("button", { name: "Synchronize now" }).click();
    await workspaceCard().getByText("Applying changes").waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await page.getByTestId("workspace-waiting-for").count(), 0);

    // Eleven minutes later (the page's clock moved on; its timers run as they do) the card says it.
    await page.clock.setFixedTime(since + 11 * 60 * 1000);
    await workspaceCard().getByRole("button", { name: "Synchronize now" }).click();
    const said = page.getByTestId("workspace-waiting-for");
    await said.waitFor({ timeout: STATE_WAIT_MS });
    const text = (await said.textContent()).trim();
    assert.match(text, /^Waiting for a change from “Laptop” since \d{1,2}:\d{2}( [AP]M)?; /);
    assert.match(text, /it may have been removed from the workspace folder\.$/);
    writeFileSync(join(artifacts, "workspace-lost-change.png"), await workspaceCard().screenshot());
  });
});
