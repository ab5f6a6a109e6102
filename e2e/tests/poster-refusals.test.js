// A refused poster change names what went wrong, tried as a user would: a poster with a stored
// description is given a file that is no picture from "Choose artwork…", and the notice names the pictures
// the poster takes instead of asking to check the title and target; the poster keeps no artwork.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  drawnFrame,
  openPosterStudioOnInnerWall,
  pageCalls,
  waitFor,
} from "../support/room.js";

const NOT_A_PICTURE = "Choose PNG, JPEG or WebP artwork of at most 8 MiB, 8192 pixels a side and 24 megapixels.";

let program;
let browser;
let page;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const notices = () => page.locator(".vt-notices");
const studio = () => page.locator('[role=dialog][aria-label="Poster Studio"]');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  pageCalls(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("a refused poster change", () => {
  it("a text file chosen as artwork is refused with what the poster takes; nothing is stored", async () => {
    const b = await bootstrap();
    const openStudio = (dz) => openPosterStudioOnInnerWall(page, program, b, { dz });

    // A poster with a description, hung from the wall's own menu.
    await openStudio(0);
    await studio().locator("button[data-preset=hero]").click();
    await studio().locator("input[name=title]").fill("Archive map");
    await studio().locator("input[name=altText]").fill("A map of the archive");
    await studio().getByRole("button", { name: "Save and close" }).click();
    await waitFor(async () => (await studio().count()) === 0, STATE_WAIT_MS, "the studio to close");
    const [poster] = (await bootstrap()).floorPlan.wallPosters;
    assert.equal(poster?.title, "Archive map");

    // A text file behind a picture's name, chosen in the file dialog.
    await openStudio(0.1);
    const notes = join(artifacts, "poster-refusal-notes.png");
    writeFileSync(notes, "not a picture\n");
    await program.scriptDialogs([{ kind: "file", path: notes }]);
    await studio().getByRole("button", { name: "Choose artwork…" }).click();
    await notices().getByText(NOT_A_PICTURE).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(
      await notices().getByText("Check the poster title and shortcut target", { exact: false }).count(),
      0,
      "the notice does not blame the title or target",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-refused-artwork.png"), await page.screenshot());

    const [kept] = (await bootstrap()).floorPlan.wallPosters;
    assert.equal(kept.assetId ?? null, null, "no artwork is stored");
    assert.equal(kept.revision, poster.revision, "the poster is unchanged");
    await page.keyboard.press("Escape");
    await waitFor(async () => (await studio().count()) === 0, STATE_WAIT_MS, "Escape to close the studio");
    await pageCalls(page).answered();
    assert.deepEqual(pageErrors, []);
  });
});
