// Two devices on one workspace folder, each with its own data folder: the second opens the first one's
// workspace from its settings card; a light the first device adds to the shown world is published as a
// change file, and the second device's floor plan shows it after its own synchronisation, without a
// reload of the page.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, openWorld, waitFor, workspaceFolder, pageCalls } from "../support/room.js";

let first;
let second;
let browser;
let page;
const consoleErrors = [];

const workspaceCard = () =>
  page.locator('.vt-settings[data-panel="settings"] section[aria-label="Vantarel workspace"]');
const planLights = () => page.locator(".vt-plan-editor svg.vt-plan .vt-plan-light");

// The texts of the change files in one device folder.
function changeFileTexts(folder) {
  return readdirSync(folder)
    .filter((name) => name.endsWith(".json"))
    .map((name) => readFileSync(join(folder, name), "utf8"));
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  first = await startProgram();
  second = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  await page.goto(second.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await second?.stop();
  await first?.stop();
});

describe("a second device on the same workspace folder", () => {
  it("shows a light the first device published, after its own synchronisation", async () => {
    const shared = workspaceFolder(first.documentsDir);
    assert.ok(shared, "the first device's workspace folder exists");

    // The second device opens the first one's workspace as a user would; the program restarts on it.
    await second.scriptDialogs([{ kind: "folder", path: shared }]);
    page.on("dialog", (dialog) => void dialog.accept());
    await page.keyboard.press("KeyI");
    await workspaceCard().waitFor({ timeout: STATE_WAIT_MS });
    await workspaceCard().getByRole("button", { name: "Open existing workspace" }).click();
    await second.followRestart(60000);
    await page.goto(second.url);
    await openWorld(page);

    const shownOnFirst = (await first.ipc("get_bootstrap")).bootstrap.room;
    const shownOnSecond = (await second.ipc("get_bootstrap")).bootstrap.room;
    assert.equal(shownOnSecond.id, shownOnFirst.id, "both devices show the same world");

    await page.keyboard.press("KeyM");
    await page.locator(".vt-plan-editor svg.vt-plan").waitFor({ timeout: STATE_WAIT_MS });
    const before = await planLights().count();

    // The first device's edit, published by its synchronisation as a change file of its own. The first
    // device's background pass (once a minute, and soon after the second device's files appeared) may
    // publish it before this call does, so the change file is what counts, not this pass's figure.
    const light = await first.ipc("add_plan_light", { roomId: shownOnFirst.id, gridX: 3, gridZ: 4 });
    const lightId = String(light.id ?? light.light?.id);
    assert.match(lightId, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/, JSON.stringify(light));
    const published = await first.ipc("synchronize_portable_workspace");
    const changes = join(shared, ".vantarel", "changes");
    assert.ok(
      readdirSync(changes).some((device) =>
        changeFileTexts(join(changes, device)).some((text) => text.includes(lightId)),
      ),
      `a change file in the workspace folder names the new light (this pass: ${JSON.stringify(published)})`,
    );

    // The second device notices the new file, applies it and its interface draws the light.
    await waitFor(
      async () => (await planLights().count()) === before + 1,
      STATE_WAIT_MS,
      "the published light on the second device",
    );
    const onSecond = JSON.stringify((await second.ipc("get_bootstrap")).bootstrap);
    assert.ok(onSecond.includes(lightId), "the light is in the second device's world under the same id");
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "workspace-second-device-light.png"), await page.screenshot());
    assert.deepEqual(
      consoleErrors.filter((e) => !/Failed to fetch|ERR_CONNECTION|net::/.test(e)),
      [],
    );
  });
});
