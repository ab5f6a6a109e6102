// A failure's notice a person can read in time: the desktop's opener refuses a picture (xdg-open exits
// with status 3, as where no program is found), and the notice that says so is announced as an alert,
// still stands well past eight seconds with its text on full lines above its buttons, and goes when the
// user closes it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { encodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  entriesNamed,
  letLookGo,
  openBySearch,
  openRoomPage,
  leaveRoom,
} from "../support/room.js";

const PICTURE = "harbour.png";
const REFUSAL = "No program on this system opens .png files.";
// The least time a failure's notice stands, and the margin the check waits beyond it.
const FAILURE_SHOWN_MS = 8000;

let program;
let browser;
let page;
let stubs;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  stubs = mkdtempSync(join(tmpdir(), "vantarel-e2e-failing-opener-"));
  writeFileSync(
    join(stubs, "xdg-open"),
    "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
  );
  chmodSync(join(stubs, "xdg-open"), 0o755);
  program = await startProgram({ args: ["--test-hooks"], env: { PATH: `${stubs}:${process.env.PATH}` } });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  assert.ok(await createFileBoxOnFreeCell(program, PICTURE, room.id, 2, 2), "the picture's box was placed");
  const [picture] = entriesNamed(program.documentsDir, PICTURE);
  writeFileSync(
    picture,
    encodePng(16, 16, () => [200, 120, 40]),
  );
  ({ browser, page } = await openRoomPage(program));
});

after(async () => {
  await leaveRoom({ browser, program });
  if (stubs) rmSync(stubs, { recursive: true, force: true });
});

describe("a failure's notice", () => {
  it("is an alert that stays past eight seconds until it is closed", async () => {
    await openBySearch(page, "harbour", PICTURE);
    const alert = page.locator('.vt-notices [role="alert"]', { hasText: REFUSAL });
    await alert.waitFor({ timeout: STATE_WAIT_MS });
    // The notice's life is what is checked: either it goes (a failure) or it has stood past the least time.
    const stood = await page.waitForFunction(
      ([text, since]) => {
        const shown = [...document.querySelectorAll('.vt-notices [role="alert"]')].some((node) =>
          node.textContent.includes(text),
        );
        if (!shown) return "gone";
        return performance.now() - since > 9000 ? "stood" : false;
      },
      [REFUSAL, await page.evaluate(() => performance.now())],
      { polling: 250, timeout: FAILURE_SHOWN_MS + STATE_WAIT_MS },
    );
    assert.equal(await stood.jsonValue(), "stood", "the failure's notice stands past eight seconds");
    writeFileSync(join(artifacts, "failure-notice-stands.png"), await page.screenshot());
    // The line boxes a node's text takes.
    const lines = (node) => {
      const range = document.createRange();
      range.selectNodeContents(node);
      return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    };
    // The Close button's word stands on one line, not broken as "Clo" over "se"; the text reads on full
    // lines above the buttons, not in a column of a word or two beside them.
    assert.equal(await alert.getByRole("button", { name: "Close" }).evaluate(lines), 1, "Close is whole on one line");
    assert.ok((await alert.locator("span").evaluate(lines)) <= 2, "the notice's text takes at most two lines");
    // Quick search gave the room its look back as it closed; the user lets it go to use the mouse.
    await letLookGo(page);
    await alert.getByRole("button", { name: "Close" }).click();
    await alert.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });
});
