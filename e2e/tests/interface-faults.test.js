// The screens that only a fault shows, reached as the interface would meet the fault: the core's answer
// to "Open world" is scripted at the page's command route (as internet-viewer.test.js scripts its
// internet answers). An answer without the world's floor plan shows "The local room could not be
// loaded."; an answer whose boxes cannot be drawn stops the interface on its restart screen, which logs
// the failure in the diagnostics log and whose "Restart Vantarel" starts the interface again.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, drawnFrame, openWorld, waitFor } from "../support/room.js";

let program;
let browser;
let page;

// The answers that carry a whole world: "Open world"'s, and the store's read of the world again when the
// folders' scan at start-up changed it while "Open world" was asked.
const WHOLE_WORLD = /\/ipc\/get_(world|bootstrap)(\?|$)/;

// Answers the world with the core's own answer, changed by `change`.
async function scriptWorldAnswer(change) {
  await page.route(WHOLE_WORLD, async (route) => {
    const response = await route.fetch();
    const envelope = await response.json();
    if (envelope.ok) change(envelope.ok.bootstrap);
    await route.fulfill({ response, body: JSON.stringify(envelope) });
  });
}

// Ends the scripting once the answers it is still changing have gone out: a world read still being
// scripted when its route went away was handed on to the core meanwhile, and the script's own answer to
// it then failed the file ("Route is already handled!").
async function stopScripting() {
  await page.unrouteAll({ behavior: "wait" });
}

// The diagnostics log's lines below `folder` (the data folder and the workspace's device folder).
function logLines(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return logLines(path);
    return name === "vantarel-errors.jsonl" ? readFileSync(path, "utf8").split("\n").filter(Boolean) : [];
  });
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram();
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("the screens a fault shows", () => {
  it('a world answered without its floor plan shows "The local room could not be loaded."', async () => {
    await page.goto(program.url);
    await scriptWorldAnswer((bootstrap) => {
      bootstrap.floorPlan = null;
    });
    await page.locator(".vt-picker button.vt-primary").click({ timeout: STATE_WAIT_MS });
    await page
      .locator("main.vt-screen", { hasText: "The local room could not be loaded." })
      .waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await page.locator("canvas").count(), 0, "no room is drawn");
    // The core holds the world all the same.
    const state = await program.ipc("get_bootstrap");
    assert.ok(state.bootstrap.floorPlan.segments.length > 0);
    writeFileSync(join(artifacts, "fault-room-not-loaded.png"), await page.screenshot());
    await stopScripting();
  });

  it("a world whose boxes cannot be drawn stops on the restart screen, logged; Restart brings the interface back", async () => {
    await page.goto(program.url);
    await scriptWorldAnswer((bootstrap) => {
      bootstrap.boxes = null;
    });
    await page.locator(".vt-picker button.vt-primary").click({ timeout: STATE_WAIT_MS });
    const screen = page.getByRole("alert").filter({ hasText: "Vantarel could not continue safely" });
    await screen.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await screen.innerText(), /Unexpected interface error/i);
    writeFileSync(join(artifacts, "fault-restart-screen.png"), await page.screenshot());
    const logged = await waitFor(
      () => logLines(program.home).find((line) => line.includes("render_error_boundary")),
      STATE_WAIT_MS,
      "the failure in the diagnostics log",
    );
    const record = JSON.parse(logged);
    assert.match(JSON.stringify(record), /frontend\.react/);
    assert.match(JSON.stringify(record), /component_stack=/);

    await stopScripting();
    await screen.getByRole("button", { name: "Restart Vantarel" }).click();
    await openWorld(page);
    await drawnFrame(page);
    assert.equal(await page.getByRole("alert").filter({ hasText: "Vantarel could not continue safely" }).count(), 0);
    writeFileSync(join(artifacts, "fault-restarted.png"), await page.screenshot());
  });
});
