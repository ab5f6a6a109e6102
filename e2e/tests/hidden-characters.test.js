// Names that would show as something they are not, tried as a user meets them in the world selector: a
// new world named with a right-to-left override is refused with the name rule's notice and nothing is
// made, while a world whose name arrives that way in a package is imported, and its notice and its row in
// the list show the hidden character as a marker instead of obeying it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts, waitFor, drawnFrame, openRoomPage, leaveRoom } from "../support/room.js";
import { writeGardenPackage } from "../support/worldPackage.js";

const OVERRIDE = "\u202E";
const NAME_REFUSED = "Give the world a name containing between 1 and 80 visible characters.";

let program;
let browser;
let page;
let work;
const consoleErrors = [];

const selector = () => page.locator('.vt-worlds[data-panel="worldSelector"]');
const newWorldForm = () => page.locator('form[aria-label="New world"]');
const field = (scope, label) => scope.locator("label", { hasText: label }).locator("input");

async function openSelector() {
  if ((await selector().count()) === 0) await page.keyboard.press("KeyQ");
  await selector().waitFor({ timeout: STATE_WAIT_MS });
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "vantarel-hidden-characters-"));
  program = await startProgram({ args: ["--test-hooks"] });
  ({ browser, page } = await openRoomPage(program, consoleErrors));
});

after(async () => {
  await leaveRoom({ browser, program });
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("names with hidden characters", () => {
  it("a new world named with a right-to-left override is refused and nothing is made", async () => {
    const before = (await program.ipc("get_startup_index")).worlds.length;
    await openSelector();
    const form = newWorldForm();
    await field(form, "World name").fill(`Garden${OVERRIDE}moor`);
    await form.locator("button", { hasText: /^Create$/ }).click();
    await page.locator(".vt-notices", { hasText: NAME_REFUSED }).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal((await program.ipc("get_startup_index")).worlds.length, before, "no world was made");
    writeFileSync(join(artifacts, "hidden-characters-refused.png"), await page.screenshot());
  });

  it("a world named so in a package is listed with a marker in place of the override", async () => {
    const archive = writeGardenPackage(work, `Garden${OVERRIDE}room`);
    await openSelector();
    await program.scriptDialogs([{ kind: "file", path: archive }]);
    await selector().locator("button", { hasText: "Import .vantarel or world.json" }).click();
    const imported = await waitFor(
      async () => (await program.ipc("get_startup_index")).worlds.find((w) => w.name.includes(OVERRIDE)) ?? null,
      STATE_WAIT_MS,
      "the imported world",
    );
    // The notice names the world with the marker too: its text never runs backwards.
    const notice = page.locator(".vt-notices", { hasText: "Garden[U+202E]room" });
    await notice.waitFor({ timeout: STATE_WAIT_MS });
    assert.ok(!(await notice.innerText()).includes(OVERRIDE));
    await openSelector();
    const row = selector().locator(`li[data-world="${imported.name}"]`);
    await row.waitFor({ timeout: STATE_WAIT_MS });
    const shown = await row.locator(".vt-worlds-open span").innerText();
    assert.ok(shown.includes("Garden[U+202E]room"), shown);
    assert.ok(!shown.includes(OVERRIDE), "the override itself is not shown");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "hidden-characters-listed.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});
